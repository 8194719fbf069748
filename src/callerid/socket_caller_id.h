#pragma once
// A local (Unix-domain) socket through which a PBX or other phone software reports calls:
// one text line per call, "<block> <line> <number>", the block (0-32767) and line (0-9)
// counted from 0, the number at most 20 characters of ASCII digits and the signs + - ( ) .
// The number is handed on as its digits alone, a leading "+82" (Korea) written as "0";
// a number with any other sign, a "+" anywhere else or without a digit is refused.
// The socket is the owner's alone (0600). Malformed or over-long lines are written to the
// information log and ignored; every read is asynchronous, so a slow or stuck writer never
// holds up the window. The number of writers and the length of a line are bounded, each
// writer may report only so many calls in a row (a burst, then a steady rate; the rest is
// dropped and logged), and a writer that sends nothing for the idle time is disconnected.
//
// Only one program may own the socket: when a live socket already answers at the path (a
// second copy of the program, or other phone software), the source does not take it over;
// it says so in its status and tries again now and then, and it only ever removes the
// socket it bound itself.

#include "callerid/caller_id_source.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <optional>
#include <sys/types.h>

class QLocalSocket;
class QSocketNotifier;

class SocketCallerId : public CallerIdSource {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLine = 256;
    static constexpr int kMaxWriters = 16;

    struct Limits {
        int burstCalls = 20;      // calls a writer may report at once
        int refillMs = 500;       // after the burst, one more call per this many ms
        int idleMs = 5 * 60000;   // a writer silent this long is disconnected
        int retryMs = 10000;      // while another program owns the socket, try again after this
    };

    struct Call {
        qint16 block = 0;
        int line = 0;
        QString number; // ASCII digits only
    };
    // The call of one line (without its line end); nothing, with the reason, when malformed.
    static std::optional<Call> parseLine(const QByteArray &line, QString *why = nullptr);
    // The number as digits: separators dropped, a leading "+82" becomes "0"; nothing when
    // it holds anything else (another country's "+", a non-ASCII digit, a letter) or no digit.
    static std::optional<QString> normaliseNumber(const QString &number);

    explicit SocketCallerId(QString path, QObject *parent = nullptr);
    SocketCallerId(QString path, Limits limits, QObject *parent = nullptr);
    ~SocketCallerId() override;

    void start() override;
    QString path() const { return path_; }
    bool isListening() const;
    // Writers connected now.
    int writerCount() const { return int(readers_.size()); }

private:
    struct Reader {
        QByteArray buffer;
        bool discarding = false; // inside a line that grew past the bound
        double tokens = 0;       // calls this writer may report now
        QElapsedTimer refilled;  // since the tokens were last topped up
        qint64 dropped = 0;      // calls dropped for the rate
        QTimer *idle = nullptr;  // owned by the socket
    };
    void accept();
    void read(QLocalSocket *socket);
    void handleLine(QLocalSocket *socket, const QByteArray &line);
    void closeWriter(QLocalSocket *socket, bool lastLineCounts);
    bool takeToken(Reader &reader);
    bool listen();
    // What the status says while another program owns the socket.
    static QString inUseText();

    QString path_;
    Limits limits_;
    int listenFd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QHash<QLocalSocket *, Reader> readers_;
    QTimer retryTimer_;
    // The socket file this source bound (device and inode), so it never removes another's.
    dev_t boundDev_ = 0;
    ino_t boundIno_ = 0;
    bool bound_ = false;
};
