#pragma once
// A dispatch server on loopback (port chosen by the system) for the link's tests.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

// A dispatch server on loopback: keeps every connection and the lines each one sent.
class FakeDispatchServer {
public:
    FakeDispatchServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                peers_.append(s);
                lines_.append(QStringList());
                const int index = peers_.size() - 1;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s, index] {
                    while (s->canReadLine())
                        lines_[index] << QString::fromLatin1(s->readLine());
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return peers_.size(); }
    QStringList lines(int connection) const { return lines_.value(connection); }
    QTcpSocket *peer(int connection) const { return peers_.value(connection); }
    void send(int connection, const QByteArray &bytes) {
        peers_[connection]->write(bytes);
        peers_[connection]->flush();
    }
    void drop(int connection) { peers_[connection]->disconnectFromHost(); }

private:
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> peers_;
    QList<QStringList> lines_;
};
