#pragma once
// Drives agency-sim from the outside, as a peer would: the executable started on
// ephemeral loopback ports, raw dispatch lines over a TCP socket, raw form posts.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

using Items = QList<QPair<QString, QString>>;

class SimProcess {
public:
    SimProcess();
    ~SimProcess();

    // Starts agency-sim with --state, --journal and --write-client-config in a
    // temporary folder (or `stateDir` when given) and reads its ready line.
    bool start(const QString &stateDir = {});
    // SIGTERM, then waits for the process to end; true when it ended cleanly.
    bool stop();

    quint16 dispatchPort = 0;
    quint16 httpPort = 0;
    quint16 httpsPort = 0;
    QString stateDir;
    QString journalFile;
    QString configFile;
    QString readyLine;

    QList<QJsonObject> journal() const;
    // Control request on the plain port; true when the sim said ok.
    bool control(const QString &path, const Items &items = {});

private:
    QTemporaryDir dir_;
    QProcess process_;
};

struct HttpResult {
    int status = 0;
    QByteArray body;
    bool timedOut = false;
    bool failed = false;
    QJsonObject json() const;
};

// The body exactly as a form post encodes it: UTF-8, "+" for blanks, "%XX" for the rest.
QByteArray FormBody(const Items &items);

HttpResult HttpPost(quint16 port, const QString &path, const Items &items, bool tls = false,
                    const QString &caFile = {}, int timeoutMs = 5000);
HttpResult HttpGet(quint16 port, const QString &pathAndQuery, bool tls = false, const QString &caFile = {},
                   int timeoutMs = 5000);

// The request key of today (Korean date) with the sim's addend.
QString TodayKey();
// Korean time now, as the sim's servers count it.
QDateTime KoreanNow();

class LineClient {
public:
    bool connectTo(quint16 port);
    void send(const QString &line); // CP949, LF appended
    void sendBytes(const QByteArray &bytes);
    // The next line, or an empty list after the time-out.
    QStringList next(int timeoutMs = 3000);
    // Reads lines until one with this code arrives; empty after the time-out.
    QStringList waitFor(const QString &code, int timeoutMs = 5000);
    bool waitClosed(int timeoutMs = 3000);
    QStringList seen; // every line read so far

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};
