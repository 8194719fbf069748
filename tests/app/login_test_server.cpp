/*
 * Runs the login tests' loopback HTTP server. Each accepted socket gets a buffer in pending_ that
 * readFrom fills until a whole request is there; the request is then recorded and answered from
 * replies_ by path, or left unanswered when its reply is silent. ReceivedRequest decodes the
 * recorded form body, and TlsFiles runs openssl in its temporary folder to make the files the TLS
 * constructor loads.
 */
#include "login_test_server.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// Empty pieces, as in "a=1&&b=2", are skipped; a piece without "=" gives its whole text as the
// name, since left(-1) returns everything, and an empty value. "+" becomes a blank before
// percent-decoding, so "%2B" still yields "+".
QList<QPair<QString, QString>> ReceivedRequest::items() const {
    QList<QPair<QString, QString>> out;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        auto decode = [](QByteArray b) {
            b.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
        };
        out.append({decode(pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1))});
    }
    return out;
}

// The first item with that name wins; a missing name and an empty value both give an empty string.
QString ReceivedRequest::item(const QString &name) const {
    for (const auto &p : items())
        if (p.first == name)
            return p.second;
    return {};
}

// ok_ stays false if the extension file can't be written or any openssl step fails, and the &&
// chain skips the steps after a failure. -nodes leaves the keys unencrypted, so QSslKey loads them
// with no pass phrase.
TlsFiles::TlsFiles() {
    QFile ext(dir_.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return;
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    ext.close();
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    ok_ = run(QStringList{"req", "-x509"} + ec +
              QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Login Test CA",
                          "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign"}) &&
          run(QStringList{"req"} + ec + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) &&
          run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
               "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
}

bool TlsFiles::run(const QStringList &args) {
    QProcess p;
    p.setWorkingDirectory(dir_.path());
    p.start(QStringLiteral("openssl"), args);
    // False on a run over 30 seconds, a crash or a nonzero exit; openssl must be on the search
    // path.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

LoginTestServer::LoginTestServer() : server_(std::make_unique<QTcpServer>()) {
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LoginTestServer::takeConnections);
    // Port 0 lets the system pick a free port, which hostPort reports.
    server_->listen(QHostAddress::LocalHost, 0);
}

LoginTestServer::LoginTestServer(const TlsFiles &tls) {
    auto ssl = std::make_unique<QSslServer>();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    QFile cert(tls.certFile());
    QFile key(tls.keyFile());
    // If either file can't be opened, the configuration has no certificate or key, so listening
    // still succeeds but handshakes fail.
    if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        conf.setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
        conf.setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    }
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl->setSslConfiguration(conf);
    server_ = std::move(ssl);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LoginTestServer::takeConnections);
    server_->listen(QHostAddress::LocalHost, 0);
}

LoginTestServer::~LoginTestServer() { server_->close(); }

bool LoginTestServer::isListening() const { return server_->isListening(); }

QString LoginTestServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(server_->serverPort());
}

QList<ReceivedRequest> LoginTestServer::requestsTo(const QString &path) const {
    QList<ReceivedRequest> out;
    for (const auto &r : requests_)
        if (r.path == path.toUtf8())
            out.append(r);
    return out;
}

void LoginTestServer::takeConnections() {
    // Drains every waiting connection; each socket is parented to the server so it goes with it at
    // the latest, and its buffer is dropped when the socket is destroyed.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { pending_.remove(socket); });
        // Bytes that arrived before readyRead was connected raise no new signal, so they are read
        // at once.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LoginTestServer::readFrom(QTcpSocket *socket) {
    QByteArray &buf = pending_[socket];
    buf.append(socket->readAll());
    // Nothing is parsed until the blank line ending the headers has arrived; a partial request
    // waits in the buffer for the next readyRead.
    const int headerEnd = buf.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
    qsizetype length = 0;
    for (const QByteArray &line : lines.mid(1)) {
        const int colon = line.indexOf(':');
        // Header names match in any case and the last Content-Length wins; with none the body
        // length is 0.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // For example, headers ending at offset 100 with Content-Length 20 need 124 bytes: the 4 of
    // "\r\n\r\n" plus the body.
    if (buf.size() < headerEnd + 4 + length)
        return;
    ReceivedRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // The path is the request line's second word, query string included.
    request.path = first.value(1);
    request.body = buf.mid(headerEnd + 4, length);
    requests_.append(request);
    pending_.remove(socket);

    // The request is recorded before the reply is chosen, so silent and unknown paths still show
    // in requests(); unknown paths get 404.
    const PathReply reply = replies_.value(request.path, PathReply{404, "not found", "text/plain", false});
    // A silent reply leaves the connection open with no answer.
    if (reply.silent)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                     "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                     "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(out);
    socket->disconnectFromHost();
}
