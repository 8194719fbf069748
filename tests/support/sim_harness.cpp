/*
 * Starts an external simulator process for tests and talks to it. SimProcess runs it with a
 * temporary state folder, journal and client config, reads its single ready line to learn three
 * ports, and reads the journal back as JSON objects. HttpPost and HttpGet send one request to a
 * loopback port, optionally over TLS with a given CA, and wait for it in a local event loop up to
 * a timeout. LineClient speaks a line protocol over a blocking socket: newline-ended,
 * CP949-encoded and '|'-separated, with a buffer kept across calls.
 */
#include "support/sim_harness.h"

#include <csignal>
#include <sys/prctl.h>

#include "core/clock.h"
#include "core/cp949.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace {

// When QUENBYPC_BUILD_DIR is set it names the build folder; otherwise the simulator is looked for
// two folders above the test program, under sim/.
QString Executable() {
    const QByteArray build = qgetenv("QUENBYPC_BUILD_DIR");
    if (!build.isEmpty())
        return QString::fromLocal8Bit(build) + QStringLiteral("/sim/agency-sim");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../sim/agency-sim");
}

// A non-empty caFile replaces the trusted CAs with those in that file, so only certificates they
// signed are accepted.
HttpResult Run(QNetworkRequest request, const QByteArray *body, const QString &caFile, int timeoutMs) {
    if (!caFile.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(caFile));
        request.setSslConfiguration(ssl);
    }
    QNetworkAccessManager nam;
    // A body means POST and no body means GET.
    QNetworkReply *reply = body ? nam.post(request, *body) : nam.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // Blocks in a nested event loop until the reply finishes or the timer fires, whichever comes
    // first.
    loop.exec();
    HttpResult r;
    // An unfinished reply means the timer fired first: the reply is aborted, timedOut is set, and
    // status and body stay as the result's defaults.
    if (!reply->isFinished()) {
        r.timedOut = true;
        reply->abort();
    } else {
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = reply->readAll();
        // failed is set only when no HTTP status came back at all, as with a refused connection; a
        // 404 or 500 counts as a reply, not a failure.
        r.failed = reply->error() != QNetworkReply::NoError && r.status == 0;
    }
    delete reply;
    return r;
}

} // namespace

SimProcess::SimProcess() = default;

// A simulator that is still running is killed rather than asked to stop, and gets up to three
// seconds to exit.
SimProcess::~SimProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool SimProcess::start(const QString &state) {
    // An empty argument puts the state inside the temporary folder; a test can pass a folder of
    // its own instead.
    stateDir = state.isEmpty() ? dir_.filePath(QStringLiteral("state")) : state;
    journalFile = dir_.filePath(QStringLiteral("journal.jsonl"));
    configFile = dir_.filePath(QStringLiteral("quenbypc.conf"));
    process_.setProgram(Executable());
    process_.setArguments({QStringLiteral("--state"), stateDir, QStringLiteral("--journal"), journalFile,
                           QStringLiteral("--write-client-config"), configFile});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its complaints show in the test log
    // A test that crashes must not leave the simulator running behind it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start();
    if (!process_.waitForStarted(5000))
        return false;
    // The simulator has 30 seconds to print its first line; if it exits meanwhile, start fails at
    // once instead of waiting out the deadline.
    QDeadlineTimer deadline(30000);
    while (!process_.canReadLine() && !deadline.hasExpired())
        if (!process_.waitForReadyRead(500) && process_.state() == QProcess::NotRunning)
            return false;
    readyLine = QString::fromUtf8(process_.readLine()).trimmed();
    const QStringList parts = readyLine.split(QLatin1Char(' '));
    // The ready line must have exactly five space-separated words, the first two 'agency-sim
    // ready'. The next three are read in a fixed order, taking only the text after '=', so
    // 'a=41000' yields 41000.
    if (parts.size() != 5 || parts.value(0) != QLatin1String("agency-sim") || parts.value(1) != QLatin1String("ready"))
        return false;
    dispatchPort = static_cast<quint16>(parts.value(2).section(QLatin1Char('='), 1).toUInt());
    httpPort = static_cast<quint16>(parts.value(3).section(QLatin1Char('='), 1).toUInt());
    httpsPort = static_cast<quint16>(parts.value(4).section(QLatin1Char('='), 1).toUInt());
    // A port that fails to parse comes out 0, so start fails if any of the three is 0.
    return dispatchPort && httpPort && httpsPort;
}

bool SimProcess::stop() {
    // terminate sends SIGTERM; stop succeeds only if the simulator then exits by itself with code
    // 0 within ten seconds.
    process_.terminate();
    return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit
        && process_.exitCode() == 0;
}

// Each journal line is parsed on its own and lines that are not JSON objects are skipped; a
// missing file gives an empty list.
QList<QJsonObject> SimProcess::journal() const {
    QList<QJsonObject> out;
    QFile f(journalFile);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QJsonDocument doc = QJsonDocument::fromJson(f.readLine());
        if (doc.isObject())
            out << doc.object();
    }
    return out;
}

// A control call counts as done only with HTTP 200 and a JSON body whose 'ok' is true.
bool SimProcess::control(const QString &path, const Items &items) {
    const HttpResult r = HttpPost(httpPort, path, items);
    return r.status == 200 && r.json().value(QStringLiteral("ok")).toBool();
}

// A body that is not a JSON object gives an empty object.
QJsonObject HttpResult::json() const { return QJsonDocument::fromJson(body).object(); }

QByteArray FormBody(const Items &items) {
    QByteArrayList pairs;
    for (const auto &i : items) {
        // Spaces are left unencoded and then turned into '+', '*' is kept, and other characters
        // outside the unreserved set are percent-encoded, so 'a b*c&' gives 'a+b*c%26'.
        auto enc = [](const QString &s) {
            return QUrl::toPercentEncoding(s, QByteArrayLiteral(" *")).replace(' ', '+');
        };
        pairs << enc(i.first) + '=' + enc(i.second);
    }
    // Pairs keep the given order and are joined by '&'; an empty list gives an empty body.
    return pairs.join('&');
}

HttpResult HttpPost(quint16 port, const QString &path, const Items &items, bool tls, const QString &caFile,
                    int timeoutMs) {
    // The path is appended right after the port, so it must begin with '/'.
    QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                                     .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                                     .arg(port)
                                     .arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = FormBody(items);
    return Run(request, &body, caFile, timeoutMs);
}

HttpResult HttpGet(quint16 port, const QString &pathAndQuery, bool tls, const QString &caFile, int timeoutMs) {
    // fromEncoded takes the text as already encoded, so percent escapes in the query are sent as
    // written and not encoded again.
    QNetworkRequest request(QUrl::fromEncoded(QStringLiteral("%1://127.0.0.1:%2%3")
                                                  .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                                                  .arg(port)
                                                  .arg(pathAndQuery)
                                                  .toUtf8()));
    return Run(request, nullptr, caFile, timeoutMs);
}

QDateTime KoreanNow() { return Clock().now(); }

QString TodayKey() {
    const QDate d = Clock().today();
    // The date's digits as one decimal number (year*10000 + month*100 + day) plus a fixed offset;
    // the 10000LL keeps the product in 64 bits.
    return QString::number(d.year() * 10000LL + d.month() * 100 + d.day() + 13579);
}

bool LineClient::connectTo(quint16 port) {
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket_.waitForConnected(3000);
}

// Each line is encoded as CP949 and ended with a single '\n'.
void LineClient::send(const QString &line) { sendBytes(cp949::Encode(line) + '\n'); }

void LineClient::sendBytes(const QByteArray &bytes) {
    socket_.write(bytes);
    // Blocks up to two seconds so the bytes are sent before the caller waits for an answer.
    socket_.waitForBytesWritten(2000);
}

QStringList LineClient::next(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!buffer_.contains('\n')) {
        // Data may already wait in the socket, read while a request's event loop ran.
        if (socket_.bytesAvailable() > 0) {
            buffer_ += socket_.readAll();
            continue;
        }
        // Returns an empty list on timeout or once the connection is gone, and leaves any partial
        // line in the buffer for a later call.
        if (deadline.hasExpired() || socket_.state() != QAbstractSocket::ConnectedState)
            return {};
        // Waits only for the time left, but at least 1 ms, which also covers a remaining time of
        // -1 or 0.
        if (socket_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            buffer_ += socket_.readAll();
    }
    const int nl = buffer_.indexOf('\n');
    const QString line = cp949::Decode(buffer_.left(nl));
    buffer_.remove(0, nl + 1);
    // Every line read is added to seen, including the lines waitFor skips, so a test can look over
    // the whole exchange.
    seen << line;
    // Fields are split on '|', so 'OK|12|x' gives three fields; the first is the code that waitFor
    // matches.
    return line.split(QLatin1Char('|'));
}

// Reads and discards lines until one whose first field equals code; an empty list means the
// deadline passed first.
QStringList LineClient::waitFor(const QString &code, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList f = next(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        if (f.value(0) == code)
            return f;
    }
    return {};
}

// Returns true at once if the socket is not connected. Otherwise it keeps reading until the peer
// closes or the deadline passes, and any data read stays buffered for next().
bool LineClient::waitClosed(int timeoutMs) {
    if (socket_.state() == QAbstractSocket::UnconnectedState)
        return true;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && socket_.state() == QAbstractSocket::ConnectedState) {
        if (socket_.waitForReadyRead(100))
            buffer_ += socket_.readAll();
    }
    return socket_.state() != QAbstractSocket::ConnectedState;
}
