#include "callerid/socket_caller_id.h"

#include "core/logs.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>

namespace {

bool isNumberSign(QChar c) {
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('(') ||
           c == QLatin1Char(')') || c == QLatin1Char('.');
}

// Whether something that is not a socket sits at the path (a socket left by an earlier run
// may be replaced; any other file is not ours to remove).
bool otherFileAt(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISSOCK(st.st_mode);
}

} // namespace

std::optional<SocketCallerId::Call> SocketCallerId::parseLine(const QByteArray &raw, QString *why) {
    auto fail = [why](const QString &w) {
        if (why)
            *why = w;
        return std::nullopt;
    };
    const QString text = QString::fromUtf8(raw).simplified();
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return fail(QStringLiteral("expected <block> <line> <number>"));
    bool ok = false;
    const int block = parts[0].toInt(&ok);
    if (!ok || block < 0 || block > 32767 || !parts[0].front().isDigit())
        return fail(QStringLiteral("block is not a number from 0 to 32767"));
    const int line = parts[1].toInt(&ok);
    if (!ok || line < 0 || line > 9 || parts[1].size() != 1)
        return fail(QStringLiteral("line is not a digit"));
    const QString &number = parts[2];
    if (number.size() > kNumberWidth)
        return fail(QStringLiteral("number longer than 20 characters"));
    if (!std::all_of(number.begin(), number.end(), isNumberSign))
        return fail(QStringLiteral("number has other signs than digits and + - ( ) ."));
    return Call{static_cast<qint16>(block), line, number};
}

SocketCallerId::SocketCallerId(QString path, QObject *parent) : CallerIdSource(parent), path_(std::move(path)) {}

SocketCallerId::~SocketCallerId() {
    if (server_ && server_->isListening()) {
        server_->close();
        QFile::remove(path_);
    }
}

bool SocketCallerId::isListening() const { return server_ && server_->isListening(); }

void SocketCallerId::start() {
    if (isListening())
        return;
    if (otherFileAt(path_)) {
        setStatus(QStringLiteral("발신자 표시 소켓을 열 수 없습니다: %1 자리에 다른 파일이 있습니다.").arg(QFileInfo(path_).fileName()));
        WriteInfoLog(QStringLiteral("CallerId: %1 exists and is not a socket").arg(path_));
        return;
    }
    // A socket left behind by an earlier run (the single-instance lock says none is running).
    QLocalServer::removeServer(path_);
    delete server_;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMaxWriters);
    connect(server_, &QLocalServer::newConnection, this, &SocketCallerId::accept);
    if (!server_->listen(path_)) {
        setStatus(QStringLiteral("발신자 표시 소켓을 열 수 없습니다: %1").arg(server_->errorString()));
        WriteInfoLog(QStringLiteral("CallerId: cannot listen on %1: %2").arg(path_, server_->errorString()));
        return;
    }
    // Owner-only, read and write: nobody else may report calls or see the socket's use.
    ::chmod(QFile::encodeName(path_).constData(), S_IRUSR | S_IWUSR);
    setStatus(QStringLiteral("발신자 표시 소켓 대기 중"));
}

void SocketCallerId::accept() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        if (readers_.size() >= kMaxWriters) {
            WriteInfoLog(QStringLiteral("CallerId: too many writers on the socket; one refused"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        readers_.insert(socket, Reader{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            read(socket);
            // A last line without its line end still counts.
            auto it = readers_.find(socket);
            if (it != readers_.end() && !it->discarding && !it->buffer.trimmed().isEmpty())
                handleLine(it->buffer);
            readers_.remove(socket);
            socket->deleteLater();
        });
    }
}

void SocketCallerId::read(QLocalSocket *socket) {
    auto it = readers_.find(socket);
    if (it == readers_.end())
        return;
    Reader &r = *it;
    while (socket->bytesAvailable() > 0) {
        // Read no more than one line's bound at a time, so a flood never piles up here.
        const QByteArray chunk = socket->read(kMaxLine + 1);
        if (chunk.isEmpty())
            break;
        for (char c : chunk) {
            if (c == '\n') {
                if (!r.discarding)
                    handleLine(r.buffer);
                r.buffer.clear();
                r.discarding = false;
            } else if (!r.discarding) {
                r.buffer.append(c);
                if (r.buffer.size() > kMaxLine) {
                    WriteInfoLog(QStringLiteral("CallerId: a socket line longer than %1 bytes ignored").arg(kMaxLine));
                    r.buffer.clear();
                    r.discarding = true;
                }
            }
        }
    }
}

void SocketCallerId::handleLine(const QByteArray &line) {
    if (line.trimmed().isEmpty())
        return;
    QString why;
    const auto call = parseLine(line, &why);
    if (!call) {
        // The log shows the start of the line, its control characters made visible.
        QString shown = QString::fromUtf8(line.left(80));
        for (QChar &c : shown)
            if (!c.isPrint())
                c = QLatin1Char('?');
        WriteInfoLog(QStringLiteral("CallerId: socket line ignored (%1): %2").arg(why, shown));
        return;
    }
    emit cidMsgRx(makeCidMsg(call->line, call->number), call->block);
}
