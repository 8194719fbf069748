/*
 * Runs a plain or TLS HTTP server on the loopback address. It buffers each connection's bytes
 * until a whole request is present, records that request, and writes back the canned reply for its
 * exact path or the default one, then closes the connection. Requests are parsed from raw lines,
 * so header values stay as they came while header names are lowered. TlsFiles runs openssl in a
 * temporary folder to make a CA and a server certificate that the TLS constructor loads from
 * files.
 */
#include "support/loopback_http_server.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The '+' becomes a blank before percent-decoding, so an encoded %2B still comes out as a literal
// plus.
QString DecodeFormPart(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Only the statuses listed here get their usual phrase; any other status is sent with the word
// Status as its phrase.
QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// An unreadable file yields empty bytes, which then give a null certificate or key instead of an
// error here.
QByteArray ReadFile(const QString &name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QList<QPair<QString, QString>> RecordedRequest::formItems() const {
    QList<QPair<QString, QString>> items;
    if (body.isEmpty())
        return items;
    // Empty pairs are kept, so that a stray "&" in a body shows up in the items.
    for (const QByteArray &pair : body.split('&')) {
        // A pair with no '=' becomes a name with an empty value; only the first '=' splits, so
        // 'a=b=c' gives name 'a' and value 'b=c'.
        const int eq = pair.indexOf('=');
        if (eq < 0)
            items.append({DecodeFormPart(pair), QString()});
        else
            items.append({DecodeFormPart(pair.left(eq)), DecodeFormPart(pair.mid(eq + 1))});
    }
    return items;
}

QString RecordedRequest::item(const QString &name) const {
    for (const auto &[itemName, value] : formItems())
        if (itemName == name)
            return value;
    return {};
}

TlsFiles::TlsFiles() {
    QFile ext(dir_.filePath(QStringLiteral("server.ext")));
    // If the extension file cannot be written, ok_ stays false and no openssl step runs.
    if (!ext.open(QIODevice::WriteOnly))
        return;
    ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    ext.close();
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Three steps, each run only if the one before succeeded: a self-signed CA, then a server key
    // and signing request, then that request signed by the CA with the extensions above. ok_ is
    // true only if all three exit with 0.
    ok_ = run(QStringList{"req", "-x509"} + ec +
              QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Test CA",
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
    // A process that cannot start, runs past 30 seconds, crashes or exits non-zero counts as a
    // failure.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<QTcpServer>()) { listen(); }

LoopbackHttpServer::LoopbackHttpServer(const QString &certFile, const QString &keyFile) {
    auto tls = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(ReadFile(certFile), QSsl::Pem));
    // The key is read as an EC key, the kind TlsFiles makes; VerifyNone means connecting clients
    // are not asked for certificates.
    config.setPrivateKey(QSslKey(ReadFile(keyFile), QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls->setSslConfiguration(config);
    server_ = std::move(tls);
    listen();
}

LoopbackHttpServer::LoopbackHttpServer(const TlsFiles &tls) : LoopbackHttpServer(tls.certFile(), tls.keyFile()) {}

// Sockets accepted earlier are children of this object and are deleted along with it.
LoopbackHttpServer::~LoopbackHttpServer() { server_->close(); }

void LoopbackHttpServer::listen() {
    // With TLS a connection is handed over only once its handshake has finished.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free port, which port() and hostPort() then report; a failed
    // listen leaves isListening() false.
    server_->listen(QHostAddress::LocalHost, 0);
}

bool LoopbackHttpServer::isListening() const { return server_->isListening(); }

quint16 LoopbackHttpServer::port() const { return server_->serverPort(); }

QString LoopbackHttpServer::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

QList<RecordedRequest> LoopbackHttpServer::requestsTo(const QString &path) const {
    const QByteArray wanted = path.toUtf8();
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : requests_)
        if (r.path == wanted)
            out.append(r);
    return out;
}

void LoopbackHttpServer::accept() {
    // Drains every waiting connection; each socket is parented to the server so it lives until it
    // disconnects or the server goes.
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before the readyRead connection existed raise no signal of their own,
        // so they are read now.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket) {
    // Bytes collect per socket across readyRead calls until the blank line that ends the headers
    // is present.
    QByteArray &buffer = pending_[socket];
    buffer.append(socket->readAll());
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    RecordedRequest request;
    // Lines are split on '\n' and trimmed, so CRLF endings parse. The path keeps any query string,
    // so 'GET /a?x=1 HTTP/1.1' only matches a reply set for '/a?x=1'.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Header lines with no colon, or with the colon first, are skipped; a repeated header
        // keeps its last value.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing Content-Length means no body. Otherwise the request waits for the whole body: if
    // the blank line begins at offset 100 and the length is 20, 124 bytes are needed.
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    // Consumed bytes are dropped, so the buffer keeps only what follows this request.
    buffer.remove(0, headerEnd + 4 + length);
    requests_.append(request);

    const CannedReply reply = pathReplies_.value(request.path, defaultReply_);
    // A silent reply records the request but writes nothing and leaves the connection open, so the
    // client keeps waiting.
    if (reply.silent)
        return;
    // Content-Length comes from the body, and Connection: close is always sent before the socket
    // is closed, so each connection serves one reply.
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) +
                        "\r\nContent-Type: " + reply.contentType +
                        "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                        "\r\nConnection: close\r\n";
    for (const auto &[name, value] : reply.extraHeaders)
        answer += name + ": " + value + "\r\n";
    answer += "\r\n" + reply.body;
    socket->write(answer);
    socket->disconnectFromHost();
}

// Binds port 0 to learn a port the system hands out, then closes it, so nothing listens there when
// the port is returned.
quint16 UnusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
