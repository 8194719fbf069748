#include "loopback_http_server.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

// '+' becomes a blank before percent-decoding, so an encoded "%2B" still comes out as a literal
// '+'.
QString decodeFormPart(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Used only in the status line; any unlisted code gets the word "Status", so the line still has
// its three parts.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// An unopenable file yields an empty array rather than an error, leaving the caller to build an
// empty certificate or key from it.
QByteArray readFile(const QString &name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Splits only at the first '=', so "a=b=c" gives ("a", "b=c"), and a part without '=' gives a name
// with an empty value.
QList<QPair<QString, QString>> RecordedRequest::formItems() const {
    QList<QPair<QString, QString>> items;
    // Without this guard an empty body would split into one empty part and give one empty pair
    // instead of none.
    if (body.isEmpty())
        return items;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeFormPart(pair), QString()});
        else
            items.append({decodeFormPart(pair.left(eq)), decodeFormPart(pair.mid(eq + 1))});
    }
    return items;
}

LoopbackHttpServer::LoopbackHttpServer() : server_(std::make_unique<QTcpServer>()) {
    connect(server_.get(), &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free port; port() reports the one actually bound.
    server_->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::LoopbackHttpServer(const QString &certFile, const QString &keyFile) {
    auto tls = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(readFile(certFile), QSsl::Pem));
    // Loaded as an EC key, so only elliptic-curve key files work here.
    config.setPrivateKey(QSslKey(readFile(keyFile), QSsl::Ec, QSsl::Pem));
    // The server asks no certificate of its clients; only the client side checks trust.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls->setSslConfiguration(config);
    // With TLS the connection is handed over once the handshake has finished.
    connect(tls.get(), &QSslServer::pendingConnectionAvailable, this, &LoopbackHttpServer::accept);
    server_ = std::move(tls);
    server_->listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_->close();
}

bool LoopbackHttpServer::isListening() const { return server_->isListening(); }

quint16 LoopbackHttpServer::port() const { return server_->serverPort(); }

QString LoopbackHttpServer::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void LoopbackHttpServer::accept() {
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        // Parenting to this deletes any still-open socket together with the server.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before the readyRead connection was made would not raise that signal
        // again, so they are read here at once.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket) {
    // The reference into pending_ keeps partial data across readyRead calls until a whole request
    // is present.
    QByteArray &buffer = pending_[socket];
    buffer.append(socket->readAll());
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // Lines are split on '\n' and trimmed, which strips the trailing '\r' of each header line.
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    // For example, with headerEnd 100 and a length of 20 this waits for 124 bytes, and the body is
    // bytes 104 to 123.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    requests_.append(request);

    // A silent reply still records the request but leaves the connection open until the client
    // gives up.
    if (reply_.silent)
        return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply_.status) + ' ' + reasonPhrase(reply_.status) +
                        "\r\nContent-Type: " + reply_.contentType +
                        "\r\nContent-Length: " + QByteArray::number(reply_.body.size()) +
                        "\r\nConnection: close\r\n";
    for (const auto &[name, value] : reply_.extraHeaders)
        answer += name + ": " + value + "\r\n";
    answer += "\r\n" + reply_.body;
    socket->write(answer);
    // Closes after the queued reply is written; the disconnected handler then drops the socket's
    // buffer and deletes it.
    socket->disconnectFromHost();
}

// Binds port 0 to learn a free port and releases it at once, so nothing is listening there when
// the caller connects.
quint16 unusedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
