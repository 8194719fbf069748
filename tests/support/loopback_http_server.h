#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, plain or TLS. It records every
// request as it arrived on the wire and answers it with the reply set for its path,
// else with the default reply, or not at all when that reply is silent.
// TlsFiles makes a throw-away CA and a server certificate for 127.0.0.1 with openssl.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    // The value of the first form item with this name; empty when there is none.
    QString item(const QString &name) const;
};

struct CannedReply {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> extraHeaders = {};
    bool silent = false;  // read the request, never answer

    static CannedReply notFound() { return {404, "not found", "text/plain", {}, false}; }
};

// A test CA (ca.pem) and a server certificate for IP 127.0.0.1 signed by it
// (server.pem, server.key), EC keys valid for two days, in a temporary folder.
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

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    // Plain HTTP.
    LoopbackHttpServer();
    // TLS with the PEM certificate and EC key files.
    LoopbackHttpServer(const QString &certFile, const QString &keyFile);
    explicit LoopbackHttpServer(const TlsFiles &tls);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString hostPort() const;  // "127.0.0.1:<port>"

    // The reply for every path without one of its own.
    void setReply(const CannedReply &reply) { defaultReply_ = reply; }
    // The reply for requests to exactly this path.
    void setReply(const QString &path, const CannedReply &reply) { pathReplies_.insert(path.toUtf8(), reply); }

    const QList<RecordedRequest> &requests() const { return requests_; }
    QList<RecordedRequest> requestsTo(const QString &path) const;

private:
    void listen();
    void accept();
    void readFrom(QTcpSocket *socket);

    std::unique_ptr<QTcpServer> server_;
    CannedReply defaultReply_;
    QMap<QByteArray, CannedReply> pathReplies_;
    QList<RecordedRequest> requests_;
    QMap<QTcpSocket *, QByteArray> pending_;
};

// A free loopback port nobody listens on (bound, then released).
quint16 UnusedLoopbackPort();
