#pragma once
// A small HTTP server on 127.0.0.1 for the login tests, plain or TLS: it answers each
// path with the reply set for it (or stays silent) and records what it received.
// TlsFiles makes a throw-away CA and a server certificate for 127.0.0.1 with openssl.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QTcpServer;
class QTcpSocket;

struct ReceivedRequest {
    QByteArray path;
    QByteArray body;
    // The form items in order, decoded ("+" is a blank).
    QList<QPair<QString, QString>> items() const;
    QString item(const QString &name) const;
};

struct PathReply {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json; charset=utf-8";
    bool silent = false;
};

class TlsFiles {
public:
    TlsFiles();
    bool ok() const { return ok_; }
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    QString certFile() const { return dir_.filePath(QStringLiteral("server.pem")); }
    QString keyFile() const { return dir_.filePath(QStringLiteral("server.key")); }

private:
    bool run(const QStringList &args);
    QTemporaryDir dir_;
    bool ok_ = false;
};

class LoginTestServer : public QObject {
    Q_OBJECT
public:
    LoginTestServer();                         // plain HTTP
    explicit LoginTestServer(const TlsFiles &tls); // TLS
    ~LoginTestServer() override;

    bool isListening() const;
    QString hostPort() const;
    void setReply(const QString &path, const PathReply &reply) { replies_.insert(path.toUtf8(), reply); }
    const QList<ReceivedRequest> &requests() const { return requests_; }
    QList<ReceivedRequest> requestsTo(const QString &path) const;

private:
    void takeConnections();
    void readFrom(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> server_;
    QMap<QByteArray, PathReply> replies_;
    QList<ReceivedRequest> requests_;
    QMap<QTcpSocket *, QByteArray> pending_;
};
