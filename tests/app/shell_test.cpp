// The main window's cycle: the start sequence after an accepted login, a refused login
// ending the program through the normal close, and the close sequence.

#include "app/main_window.h"
#include "app/minute_clock.h"
#include "core/backups.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "core/paths.h"
#include "orders/delivery_detail_dialog.h"
#include "support/fake_app_context.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Reads the whole file as UTF-8 so the Korean log entries compare as text; a file that cannot be
// opened yields an empty string, so the later contains checks fail instead of the test stopping.
QString ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ShellTest : public ::testing::Test {
protected:
    // The manual clock starts at a fixed UTC instant, so clock.today() names the same security log
    // file and backup stamp on every run.
    ShellTest() : clock(QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC)) {
        // Both web servers are the local test server.
        config.setHost(QStringLiteral("order"), QStringLiteral("127.0.0.1"));
        config.setHost(QStringLiteral("maker"), QStringLiteral("127.0.0.1"));
        // Port 45626 of the order host is sent to the TLS server, and the test CA file lets its
        // certificate verify.
        config.setEndpoint(QStringLiteral("order"), 45626, tlsServer.hostPort());
        config.setCaFile(tls.caFile());
        // Port 0 lets the system pick a free port; serverPort() reads it back for the mapping of
        // dispatch port 4040, so the window still reports 4040 as its dispatch port.
        dispatchServer.listen(QHostAddress::LocalHost, 0);
        config.setEndpoint(QStringLiteral("dispatch"), 4040,
                           QStringLiteral("127.0.0.1:%1").arg(dispatchServer.serverPort()));
        config.setEndpoint(QStringLiteral("maker"), 80, server.hostPort());
        // Built only after every host, endpoint and CA file is set; dm and ctx point into the
        // object services owns and stay valid while it lives.
        services = std::make_unique<FakeAppServices>(clock, config);
        dm = &services->tables;
        ctx = &services->ctx;
        // Paths without a reply of their own are not found.
        server.setReply(CannedReply::notFound());
        tlsServer.setReply(CannedReply::notFound());
        server.setReply(QStringLiteral("/appdata/quenbypc/quenbypcedit.asp"),
                        CannedReply{200, "{\"results\":\"1\",\"records\":1}", "application/json"});
    }

    // A login that accepts the demo store at once.
    static QCoro::Task<LoginOutcome> acceptLogin(MainWindow &w) {
        // Fills the session as a real login would and returns Accepted without suspending. The
        // company becomes the window title prefix, the store id goes into the log line and request
        // items, and the position strings are read back from the store's row.
        StoreSession &s = w.session();
        s.identity.storeid = QStringLiteral("demo");
        s.identity.terminalid = QStringLiteral("demo-pc");
        s.profile.company = QStringLiteral("행복치킨 역삼점");
        s.identity.centerid = QStringLiteral("center01");
        s.identity.centerip = QStringLiteral("127.0.0.1");
        s.profile.position = StorePosition{QStringLiteral("314123.5"), QStringLiteral("544321.25")};
        s.outcome = LoginOutcome::Accepted;
        co_return s.outcome;
    }

    TempHome home;
    LoopbackHttpServer server;
    TlsFiles tls;
    LoopbackHttpServer tlsServer{tls};
    QTcpServer dispatchServer;
    ManualClock clock;
    LogClockScope logClock{clock};
    Config config;
    std::unique_ptr<FakeAppServices> services;
    LocalTables *dm = nullptr;
    AppContext *ctx = nullptr;
};

TEST_F(ShellTest, AcceptedLoginRunsThePostLoginStepsInOrder) {
    MainWindow w(*ctx);
    w.setLoginRunner(&ShellTest::acceptLogin);
    const MainWindow::CycleTimers timers = w.timers();
    for (const QTimer *t :
         {&timers.login, &timers.socketConn, &timers.confirm, &timers.send, &timers.check, &timers.depositWarning})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    // The work buttons wait for the login, "메세지/공지" with the others.
    const char *const workButtons[] = {"btn_member", "btn_delivery_log", "btn_setup", "btn_messageshow"};
    for (const char *name : workButtons) {
        auto *button = w.findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->isEnabled()) << name;
    }
    // The order detail window is made by the start after the login, not before.
    EXPECT_EQ(w.findChild<DeliveryDetailDialog *>(), nullptr);
    // The spy is attached before show(), because the start runs from the event loop that show()
    // sets going, and a signal emitted before the spy exists would be missed.
    QSignalSpy started(&w, &MainWindow::startupFinished);
    w.show();
    // wait() runs the event loop for up to 10 s; the login coroutine and every post-login step run
    // inside it. The signal's first argument tells whether the start succeeded.
    ASSERT_TRUE(started.wait(10000));
    EXPECT_TRUE(started.first().first().toBool());
    for (const char *name : workButtons)
        EXPECT_TRUE(w.findChild<QPushButton *>(QLatin1String(name))->isEnabled()) << name;
    DeliveryDetailDialog *detail = w.findChild<DeliveryDetailDialog *>();
    ASSERT_NE(detail, nullptr);
    // The dialog found among the children is the same object orderDetail() hands out.
    EXPECT_EQ(detail, &w.orderDetail());

    // Must match the trace exactly and in order, so adding, dropping or moving a start step means
    // editing this list.
    const QStringList expected{QStringLiteral("created"),         QStringLiteral("shown"),
                               QStringLiteral("activated"),       QStringLiteral("login"),
                               QStringLiteral("security log"),    QStringLiteral("upgrade tables"),
                               QStringLiteral("main settings"),   QStringLiteral("map panel"),
                               QStringLiteral("address book"),    QStringLiteral("dispatch connect"),
                               QStringLiteral("store position"),  QStringLiteral("center info"),
                               QStringLiteral("order entry"),     QStringLiteral("keep-alive started"),
                               QStringLiteral("map store marked")};
    EXPECT_EQ(w.cycleTrace(), expected);
    // The configured port is reported, not the random port the test listener got.
    EXPECT_EQ(w.dispatchPort(), 4040);
    EXPECT_TRUE(w.timers().confirm.isActive());
    // The first keep-alive tick comes after 1 s; later ticks are a minute apart.
    EXPECT_EQ(w.timers().confirm.interval(), 1000);
    EXPECT_TRUE(w.timers().minuteClock.isActive());
    // The company name is followed by three spaces, then the rest of the title, which includes the
    // version.
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("행복치킨 역삼점   ")));
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral(" VER:")));

    // The start line of the security log, and the store's position kept in its row.
    const QString log = ReadFile(SecurityLogFile(clock.today()));
    // The log file is named by the clock's day; the start entry carries the store id between
    // commas.
    EXPECT_TRUE(log.contains(QStringLiteral(",프로그램 실행,demo,"))) << log.toStdString();
    // The position comes from the local database, where the start saved the session's values as
    // text.
    const auto pos = ReadStorePosition(dm->database());
    ASSERT_TRUE(pos.has_value());
    EXPECT_EQ(pos->x, QStringLiteral("314123.5"));
    // The settings rows read after login exist with their defaults.
    EXPECT_EQ(w.mainSettings().sound.volume, 3);
    // The centre-info load went to the order server with the store's items.
    const auto center = tlsServer.requestsTo(QStringLiteral("/app.quenbypc/app.quenbypc.load.php"));
    // Exactly one centre-info load reached the TLS server, with key1 naming the load and param1
    // the store id.
    ASSERT_EQ(center.size(), 1);
    EXPECT_EQ(center.first().item(QStringLiteral("key1")), QStringLiteral("centerinfo"));
    EXPECT_EQ(center.first().item(QStringLiteral("param1")), QStringLiteral("demo"));

    // The dispatch link went to the store's centre and announced the store.
    ASSERT_TRUE(dispatchServer.hasPendingConnections() || dispatchServer.waitForNewConnection(5000));
    // The connection may already be queued by the time startupFinished fired, hence the check
    // before waiting up to 5 s.
    QTcpSocket *peer = dispatchServer.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    QByteArray received;
    // Polls for up to 50 × 100 ms = 5 s until a newline arrives, so a first message split across
    // several reads is gathered whole.
    for (int i = 0; i < 50 && !received.contains('\n'); ++i) {
        QTest::qWait(100);
        received += peer->readAll();
    }
    EXPECT_TRUE(received.startsWith("CONN")) << received.toStdString();

    // The keep-alive timer re-arms itself for every minute after its first tick.
    QTest::qWait(1300);
    // The 1300 ms wait covers the first 1000 ms tick plus a margin; the tick re-arms the timer at
    // 60000 ms.
    EXPECT_EQ(w.timers().confirm.interval(), 60000);
}

// A login that returns Cancelled closes the window by itself. The close still writes the end line
// to the security log and backs up the member table under today's yyyyMMdd stamp, while no setup
// table backup is made.
TEST_F(ShellTest, RefusedLoginEndsThroughTheNormalCloseWithEndLineAndBackup) {
    MainWindow w(*ctx);
    w.setLoginRunner([](MainWindow &) -> QCoro::Task<LoginOutcome> { co_return LoginOutcome::Cancelled; });
    QSignalSpy closed(&w, &MainWindow::closed);
    w.show();
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_TRUE(w.cycleTrace().contains(QStringLiteral("login refused")));
    EXPECT_EQ(w.cycleTrace().last(), QStringLiteral("closed"));
    EXPECT_TRUE(ReadFile(SecurityLogFile(clock.today())).contains(QStringLiteral(",프로그램 종료,")));
    const QString stamp = clock.today().toString(QStringLiteral("yyyyMMdd"));
    // Backup names are the day's stamp, a space, then the table file name, inside
    // Paths::BackupDir().
    EXPECT_TRUE(QFile::exists(Paths::BackupDir() + QLatin1Char('/') + stamp + QStringLiteral(" SQLMTMember.bin")));
    EXPECT_FALSE(QFile::exists(Paths::BackupDir() + QLatin1Char('/') + stamp + QStringLiteral(" SQLMTSetup.bin")));
}

// After an accepted start, close() stops the keep-alive and minute timers and posts the end notice
// to the maker server's edit page. The end line is written after the start line.
TEST_F(ShellTest, ClosingPostsTheEndNoticeAndWritesTheEndLineWithoutADispatchLink) {
    MainWindow w(*ctx);
    w.setLoginRunner(&ShellTest::acceptLogin);
    QSignalSpy started(&w, &MainWindow::startupFinished);
    w.show();
    ASSERT_TRUE(started.wait(10000));
    QSignalSpy closed(&w, &MainWindow::closed);
    w.close();
    // Checked with no wait, so closed must be emitted inside close() itself.
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(w.timers().confirm.isActive());
    EXPECT_FALSE(w.timers().minuteClock.isActive());
    // The end notice is sent asynchronously; waitFor runs the event loop until that task ends, so
    // the request has reached the server before requestsTo is read.
    QCoro::waitFor(w.waitForEndNotice());
    const auto notices = server.requestsTo(QStringLiteral("/appdata/quenbypc/quenbypcedit.asp"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().item(QStringLiteral("key1")), QStringLiteral("endcompanyedit"));
    EXPECT_EQ(notices.first().item(QStringLiteral("param1")), QStringLiteral("demo"));
    const QString log = ReadFile(SecurityLogFile(clock.today()));
    // Compares the positions of the two entries in the same day's file: the start entry must come
    // before the end entry.
    EXPECT_LT(log.indexOf(QStringLiteral(",프로그램 실행,")), log.indexOf(QStringLiteral(",프로그램 종료,")));
}

} // namespace
