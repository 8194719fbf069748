#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the web client's tests: it records every
// request as it arrived on the wire and answers each with the configured reply, or
// not at all. With a certificate and key it speaks TLS.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // The body decoded as a form: name/value pairs in order ("+" is a blank).
    QList<QPair<QString, QString>> formItems() const;
};

struct CannedReply {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
    bool silent = false;  // read the request, never answer
};

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    // Plain HTTP.
    LoopbackHttpServer();
    // TLS with the PEM certificate and key files.
    LoopbackHttpServer(const QString &certFile, const QString &keyFile);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString hostPort() const;  // "127.0.0.1:<port>"

    void setReply(const CannedReply &reply) { reply_ = reply; }
    const QList<RecordedRequest> &requests() const { return requests_; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> server_;
    CannedReply reply_;
    QList<RecordedRequest> requests_;
    QMap<QTcpSocket *, QByteArray> pending_;
};

// A free loopback port nobody listens on (bound, then released).
quint16 unusedLoopbackPort();
