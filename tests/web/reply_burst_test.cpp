// A burst of requests on one host whose answers and time-outs fall due together: every
// request ends exactly once, as an answer or a time-out, and nothing is read from a reply
// that was already closed. (Awaiting a reply with a time-out of the awaiting side crashed
// here: the time-out resumed the caller while the reply's end was already queued for the
// awaiter that had just gone.)

#include "core/clock.h"
#include "core/config.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "web/web_client.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace web;

namespace {

// Answers every HTTP request at once with "{}", from a thread of its own, so that answers
// keep coming while the test holds the client's event loop.
class ThreadedAnswerer : public QObject {
public:
    ThreadedAnswerer() {
        moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~ThreadedAnswerer() override {
        QMetaObject::invokeMethod(this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

private:
    void listen() {
        server_ = new QTcpServer;
        server_->listen(QHostAddress::LocalHost);
        port_ = server_->serverPort();
        connect(server_, &QTcpServer::newConnection, server_, [this] {
            while (QTcpSocket *s = server_->nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [s] { answer(s); });
        });
    }
    static void answer(QTcpSocket *s) {
        QByteArray pending = s->property("pending").toByteArray() + s->readAll();
        for (;;) {
            const qsizetype head = pending.indexOf("\r\n\r\n");
            if (head < 0)
                break;
            qsizetype length = 0;
            const qsizetype at = pending.left(head).toLower().indexOf("content-length:");
            if (at >= 0)
                length = pending.mid(at + 15, pending.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (pending.size() < head + 4 + length)
                break;
            pending.remove(0, head + 4 + length);
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
        }
        s->setProperty("pending", pending);
    }

    QThread thread_;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
};

// Collects the warnings Qt writes while the test runs.
QMutex warningsLock;
QStringList *warnings = nullptr;
QtMessageHandler previousHandler = nullptr;
void CollectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    {
        QMutexLocker lock(&warningsLock);
        if (warnings && type >= QtWarningMsg)
            *warnings << text;
    }
    previousHandler(type, context, text);
}

TEST(ReplyBurst, AnswersAndTimeOutsFallingDueTogetherEndEveryRequestOnce) {
    TempHome home;
    ThreadedAnswerer server;
    const ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Clock::korea()));
    Config config;
    config.setEndpoint(QStringLiteral("order"), 80, server.hostPort());
    WebClient client(config, clock);
    WebAction action = web::ActionOf(Action::MsgSave);
    action.timeoutMs = 100;

    QStringList seen;
    warnings = &seen;
    previousHandler = qInstallMessageHandler(CollectWarnings);
    int ended = 0, answered = 0, timedOut = 0, started = 0;
    for (int round = 0; round < 6; ++round) {
        for (const int n : {6, 30}) {
            for (int i = 0; i < n; ++i, ++started)
                QCoro::connect(client.post({action, {{QStringLiteral("param31"), QString(2000, QLatin1Char('x'))}}, {}, {}}),
                               &client, [&](const WebResult &r) {
                                   ++ended;
                                   answered += r.ok ? 1 : 0;
                                   timedOut += r.failure == WebFailure::Timeout ? 1 : 0;
                               });
            // The answers arrive while the loop is held past the time-outs: both are due at once.
            QTimer::singleShot(20, [] { QThread::msleep(150); });
            ASSERT_TRUE(WaitUntil([&] { return ended == started; }, 20000)) << ended << " of " << started;
        }
    }
    qInstallMessageHandler(previousHandler);
    warnings = nullptr;
    EXPECT_EQ(ended, started);
    EXPECT_EQ(answered + timedOut, started);
    EXPECT_GT(timedOut, 0);
    for (const QString &w : seen) {
        EXPECT_FALSE(w.contains(QLatin1String("device not open"))) << w.toStdString();
        EXPECT_FALSE(w.contains(QLatin1String("killTimer"))) << w.toStdString();
    }
}

} // namespace
