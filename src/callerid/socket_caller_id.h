#pragma once
// A local (Unix-domain) socket through which a PBX or other phone software reports calls:
// one text line per call, "<block> <line> <number>", the block (0-32767) and line (0-9)
// counted from 0, the number at most 20 characters of digits and + - ( ) . signs. The socket
// is the owner's alone (0600). Malformed or over-long lines are written to the information
// log and ignored; every read is asynchronous, so a slow or stuck writer never holds up the
// window, and the number of writers and the length of a line are bounded.

#include "callerid/caller_id_source.h"

#include <QByteArray>
#include <QHash>

#include <optional>

class QLocalServer;
class QLocalSocket;

class SocketCallerId : public CallerIdSource {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxLine = 256;
    static constexpr int kMaxWriters = 16;

    struct Call {
        qint16 block = 0;
        int line = 0;
        QString number;
    };
    // The call of one line (without its line end); nothing, with the reason, when malformed.
    static std::optional<Call> parseLine(const QByteArray &line, QString *why = nullptr);

    explicit SocketCallerId(QString path, QObject *parent = nullptr);
    ~SocketCallerId() override;

    void start() override;
    QString path() const { return path_; }
    bool isListening() const;

private:
    struct Reader {
        QByteArray buffer;
        bool discarding = false; // inside a line that grew past the bound
    };
    void accept();
    void read(QLocalSocket *socket);
    void handleLine(const QByteArray &line);

    QString path_;
    QLocalServer *server_ = nullptr;
    QHash<QLocalSocket *, Reader> readers_;
};
