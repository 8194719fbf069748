#include "callerid/socket_caller_id.h"

#include "core/logs.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsSeparator(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('.');
}

// Whether something that is not a socket sits at the path (a socket left by an earlier run
// may be replaced; any other file is not ours to remove).
bool OtherFileAt(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return !S_ISSOCK(st.st_mode);
}

bool FillAddress(const QString &path, sockaddr_un &addr) {
    const QByteArray name = QFile::encodeName(path);
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Whether a program listens on the socket at the path. A socket file left by a run that
// ended refuses the connection; a live one takes it (or is too busy to, which still means
// somebody owns it).
bool SocketAnswers(const QString &path) {
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int rc = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    const bool live = rc == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return live;
}

// The start of a line for the log, its control characters made visible.
QString ShownLine(const QByteArray &line) {
    QString shown = QString::fromUtf8(line.left(80));
    for (QChar &c : shown)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return shown;
}

} // namespace

std::optional<QString> SocketCallerId::normaliseNumber(const QString &number) {
    QString rest = number;
    QString digits;
    if (rest.startsWith(QLatin1Char('+'))) {
        // Only a Korean number written internationally is taken: +82 10 ... is 010 ...
        qsizetype i = 1;
        QString code;
        for (; i < rest.size() && code.size() < 2; ++i) {
            if (IsAsciiDigit(rest[i]))
                code += rest[i];
            else if (!IsSeparator(rest[i]))
                return std::nullopt;
        }
        if (code != QLatin1String("82"))
            return std::nullopt;
        digits = QStringLiteral("0");
        rest = rest.mid(i);
        // "+82(0)10..." writes the leading zero that "+82" already stands for.
        if (rest.startsWith(QLatin1String("(0)")))
            rest = rest.mid(3);
    }
    bool any = false;
    for (const QChar c : rest) {
        if (IsAsciiDigit(c)) {
            digits += c;
            any = true;
        } else if (!IsSeparator(c)) {
            return std::nullopt;
        }
    }
    if (!any)
        return std::nullopt;
    return digits;
}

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
    if (!ok || block < 0 || block > 32767 || !IsAsciiDigit(parts[0].front()))
        return fail(QStringLiteral("block is not a number from 0 to 32767"));
    const int line = parts[1].toInt(&ok);
    if (!ok || line < 0 || line > 9 || parts[1].size() != 1 || !IsAsciiDigit(parts[1].front()))
        return fail(QStringLiteral("line is not a digit"));
    const QString &number = parts[2];
    if (number.size() > kNumberWidth)
        return fail(QStringLiteral("number longer than 20 characters"));
    const std::optional<QString> digits = normaliseNumber(number);
    if (!digits)
        return fail(QStringLiteral("number is not ASCII digits with - ( ) . and an optional leading +82"));
    return Call{static_cast<qint16>(block), line, *digits};
}

SocketCallerId::SocketCallerId(QString path, QObject *parent) : SocketCallerId(std::move(path), Limits{}, parent) {}

SocketCallerId::SocketCallerId(QString path, Limits limits, QObject *parent)
    : CallerIdSource(parent), path_(std::move(path)), limits_(limits) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &SocketCallerId::start);
}

SocketCallerId::~SocketCallerId() {
    for (auto it = readers_.begin(); it != readers_.end(); ++it) {
        it.key()->disconnect(this);
        it.key()->abort();
        delete it.key();
    }
    readers_.clear();
    delete notifier_;
    if (listenFd_ >= 0)
        ::close(listenFd_);
    // Only the socket this source bound is removed: one that another program put in its
    // place is that program's.
    struct stat st {};
    if (bound_ && ::lstat(QFile::encodeName(path_).constData(), &st) == 0 && st.st_dev == boundDev_ &&
        st.st_ino == boundIno_)
        QFile::remove(path_);
}

bool SocketCallerId::isListening() const { return listenFd_ >= 0; }

void SocketCallerId::start() {
    if (isListening())
        return;
    const QString name = QFileInfo(path_).fileName();
    if (OtherFileAt(path_)) {
        setStatus(QStringLiteral("발신자 표시 소켓을 열 수 없습니다: %1 자리에 다른 파일이 있습니다.").arg(name));
        WriteInfoLog(QStringLiteral("CallerId: %1 exists and is not a socket").arg(path_));
        return;
    }
    if (SocketAnswers(path_)) {
        // Another copy of the program (or other phone software) takes the calls there.
        if (!retryTimer_.isActive() && statusText() != inUseText())
            WriteInfoLog(QStringLiteral("CallerId: %1 is in use by another program; not taken over").arg(path_));
        setStatus(inUseText());
        retryTimer_.start(limits_.retryMs);
        return;
    }
    // A socket left behind by a run that ended: nobody answers on it.
    QFile::remove(path_);
    if (!listen()) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        setStatus(QStringLiteral("발신자 표시 소켓을 열 수 없습니다: %1").arg(why));
        WriteInfoLog(QStringLiteral("CallerId: cannot listen on %1: %2").arg(path_, why));
        return;
    }
    setStatus(QStringLiteral("발신자 표시 소켓 대기 중"));
}

QString SocketCallerId::inUseText() {
    return QStringLiteral("발신자 표시 소켓을 다른 프로그램이 쓰고 있어 이 창에는 전화가 표시되지 않습니다.");
}

bool SocketCallerId::listen() {
    sockaddr_un addr;
    if (!FillAddress(path_, addr)) {
        errno = ENAMETOOLONG;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Owner-only from the moment it exists: nobody else may report calls or see the
    // socket's use.
    const mode_t old = ::umask(0077);
    const int rc = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::umask(old);
    struct stat st {};
    if (rc != 0 || ::listen(fd, kMaxWriters) != 0 || ::lstat(addr.sun_path, &st) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    ::chmod(addr.sun_path, S_IRUSR | S_IWUSR);
    boundDev_ = st.st_dev;
    boundIno_ = st.st_ino;
    bound_ = true;
    listenFd_ = fd;
    notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SocketCallerId::accept);
    return true;
}

void SocketCallerId::accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (int(readers_.size()) >= kMaxWriters) {
            WriteInfoLog(QStringLiteral("CallerId: too many writers on the socket; one refused"));
            ::close(fd);
            continue;
        }
        auto *socket = new QLocalSocket;
        if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete socket;
            continue;
        }
        Reader reader;
        reader.tokens = limits_.burstCalls;
        reader.refilled.start();
        reader.idle = new QTimer(socket);
        reader.idle->setSingleShot(true);
        reader.idle->start(limits_.idleMs);
        connect(reader.idle, &QTimer::timeout, this, [this, socket] {
            WriteInfoLog(QStringLiteral("CallerId: a writer sent nothing for %1 ms; disconnected").arg(limits_.idleMs));
            closeWriter(socket, false);
        });
        readers_.insert(socket, reader);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            read(socket);
            closeWriter(socket, true);
        });
        // Bytes that came with the connection.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SocketCallerId::closeWriter(QLocalSocket *socket, bool lastLineCounts) {
    auto it = readers_.find(socket);
    if (it == readers_.end())
        return;
    // A last line without its line end still counts when the writer closes; not when the
    // writer was cut off for silence.
    if (lastLineCounts && !it->discarding && !it->buffer.trimmed().isEmpty())
        handleLine(socket, it->buffer);
    it = readers_.find(socket);
    if (it == readers_.end())
        return;
    if (it->dropped > 0)
        WriteInfoLog(QStringLiteral("CallerId: %1 socket lines of one writer dropped for the call rate").arg(it->dropped));
    readers_.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SocketCallerId::read(QLocalSocket *socket) {
    QList<QByteArray> lines;
    {
        auto it = readers_.find(socket);
        if (it == readers_.end())
            return;
        Reader &r = *it;
        r.idle->start(limits_.idleMs);
        while (socket->bytesAvailable() > 0) {
            // Read no more than one line's bound at a time, so a flood never piles up here.
            const QByteArray chunk = socket->read(kMaxLine + 1);
            if (chunk.isEmpty())
                break;
            for (char c : chunk) {
                if (c == '\n') {
                    if (!r.discarding && !r.buffer.trimmed().isEmpty())
                        lines << r.buffer;
                    r.buffer.clear();
                    r.discarding = false;
                } else if (!r.discarding) {
                    r.buffer.append(c);
                    if (r.buffer.size() > kMaxLine) {
                        WriteInfoLog(
                            QStringLiteral("CallerId: a socket line longer than %1 bytes ignored").arg(kMaxLine));
                        r.buffer.clear();
                        r.discarding = true;
                    }
                }
            }
        }
    }
    // The calls are raised once the reading is done: a slot may do anything, even end
    // this writer.
    for (const QByteArray &line : lines)
        handleLine(socket, line);
}

bool SocketCallerId::takeToken(Reader &r) {
    if (limits_.refillMs > 0) {
        const qint64 ms = r.refilled.restart();
        r.tokens = qMin(double(limits_.burstCalls), r.tokens + double(ms) / limits_.refillMs);
    }
    if (r.tokens >= 1) {
        r.tokens -= 1;
        return true;
    }
    if (r.dropped++ == 0)
        WriteInfoLog(QStringLiteral("CallerId: a writer reports calls faster than allowed; lines dropped"));
    return false;
}

void SocketCallerId::handleLine(QLocalSocket *socket, const QByteArray &line) {
    if (line.trimmed().isEmpty())
        return;
    auto it = readers_.find(socket);
    if (it == readers_.end() || !takeToken(*it))
        return;
    QString why;
    const auto call = parseLine(line, &why);
    if (!call) {
        WriteInfoLog(QStringLiteral("CallerId: socket line ignored (%1): %2").arg(why, ShownLine(line)));
        return;
    }
    emit cidMsgRx(makeCidMsg(call->line, call->number), call->block);
}
