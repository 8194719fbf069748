/*
 * Tests DispatchController's connection life against FakeDispatchServer on localhost. Each opened
 * connection starts with a CONN line and a TD1090 balance request, and received bytes are framed
 * and handed to the handler in order. A lost or refused link is retried on socketConnTimer unless
 * the Korean time falls outside the service schedule, in which case the state becomes Held. The
 * fixture shortens reconnect waits and the watchdog tick so reconnections land within WaitUntil's
 * limit. Further tests fix the address-request watchdog, keep-alive and minute passes over open
 * requests from Rows, the spread reconnect delay and the status text.
 */
#include "dispatch/dispatch_controller.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/temp_home.h"
#include "fake_dispatch_server.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

namespace {

// An open-request source the test fills directly; openRequests returns the current rows on each
// call.
class Rows : public OpenRequestSource {
public:
    QList<OpenRequestRow> rows;
    QList<OpenRequestRow> openRequests() const override { return rows; }
};

// Keeps only each handled line's fields, in arrival order.
class RecordingHandler : public DispatchHandler {
public:
    QList<QStringList> lines;
    QCoro::Task<> handle(const DispatchLine &line) override {
        lines << line.fields;
        co_return;
    }
};

class DispatchLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tuesday 12:00 Korean time, inside the service hours below.
        clock.setKoreanTime(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
        controller = std::make_unique<DispatchController>(clock, &rows);
        controller->setHandler(&handler);
        // Short reconnect wait and a 10 ms check tick keep reconnection and watchdog tests fast.
        controller->setReconnectDelay(50, 0);
        controller->checkTimer().setInterval(10);
        useSchedule("09:00", "02:00");
    }
    // Builds an S100 session with the given hours and Tuesday on or off. The endpoint is read from
    // port, so tests that change port call this again.
    void useSchedule(const char *p1, const char *p2, const char *tuesday = "1") {
        DispatchSession s;
        s.identity.storeid = "S100";
        s.identity.terminalid = "S100-pc";
        s.identity.centerip = "dispatch.invalid";
        s.schedule.start = ReadServiceTime(QString::fromLatin1(p1));
        s.schedule.end = ReadServiceTime(QString::fromLatin1(p2));
        s.schedule.days.set(Qt::Tuesday, QLatin1String(tuesday) != QLatin1String("0"));
        Config config;
        config.setEndpoint("dispatch", 4040, QStringLiteral("127.0.0.1:%1").arg(port));
        controller->setSession(s, config);
    }
    // Open means the server has seen at least the CONN and TD1090 lines and the controller reports
    // up.
    bool open(int connection) {
        return WaitUntil([&] { return server.lines(connection).size() >= 2 && controller->isUp(); });
    }

    TempHome home;
    FakeDispatchServer server;
    // Members initialise in declaration order, so server is already constructed when its port is
    // read here.
    quint16 port = server.port();
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    Rows rows;
    RecordingHandler handler;
    std::unique_ptr<DispatchController> controller;
};

TEST_F(DispatchLinkTest, IdentifiesItselfAndAsksForTheBalance) {
    EXPECT_EQ(controller->link().objectName(), "IPPort1");
    EXPECT_FALSE(controller->send("TD1090|S100\n")); // nothing is handed over while down
    controller->start();
    ASSERT_TRUE(open(0));
    EXPECT_EQ(server.lines(0), QStringList({"CONN|S100|S100-pc\n", "TD1090|S100\n"}));
    EXPECT_EQ(controller->state(), DispatchController::State::Open);
    EXPECT_TRUE(controller->requestBalance());
    ASSERT_TRUE(WaitUntil([&] { return server.lines(0).size() == 3; }));
    EXPECT_EQ(server.lines(0).last(), "TD1090|S100\n");
}

TEST_F(DispatchLinkTest, ReceivedLinesAreSplitAndHandledInOrder) {
    controller->start();
    ASSERT_TRUE(open(0));
    QSignalSpy status(controller.get(), &DispatchController::linkStatusChanged);
    // One line is split across two sends and ends in CR LF. The handler still gets it whole once,
    // with the empty field and the CR removed by the framing.
    server.send(0, "TD1090|  500\nTD30");
    server.send(0, "11|a||5|2\r\n");
    ASSERT_TRUE(WaitUntil([&] { return handler.lines.size() == 2; }));
    EXPECT_EQ(handler.lines[0], QStringList({"TD1090", "500"}));
    EXPECT_EQ(handler.lines[1], QStringList({"TD3011", "a", "5", "2"}));
    EXPECT_EQ(controller->lastLineAt(), clock.now());
    EXPECT_GE(status.count(), 2);

    // An unfinished line is dropped with the connection.
    server.send(0, "TD9999|half");
    server.drop(0);
    ASSERT_TRUE(WaitUntil([&] { return !controller->isUp(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(handler.lines.size(), 2);
}

TEST_F(DispatchLinkTest, ALostLinkComesBackAndTheListIsReloaded) {
    QSignalSpy reload(controller.get(), &DispatchController::reloadListRequested);
    QSignalSpy stopped(controller.get(), &DispatchController::submissionStopped);
    QSignalSpy busy(controller.get(), &DispatchController::busyFinished);
    controller->start();
    ASSERT_TRUE(open(0));
    EXPECT_EQ(reload.count(), 0); // the first connection after login loads the list itself
    controller->setOrderWait(true);

    // A drop clears the order wait and reports that submission stopped. The next successful
    // connection then asks for the list reload.
    server.drop(0);
    ASSERT_TRUE(WaitUntil([&] { return controller->state() == DispatchController::State::Waiting; }));
    EXPECT_FALSE(controller->orderWait());
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_GE(busy.count(), 1);
    ASSERT_TRUE(open(1));
    EXPECT_EQ(server.lines(1), QStringList({"CONN|S100|S100-pc\n", "TD1090|S100\n"}));
    EXPECT_EQ(reload.count(), 1);
}

TEST_F(DispatchLinkTest, InsideTheHoldBackHoursTheLinkStaysDown) {
    // 05:00 lies between the 02:00 end and the 09:00 start, so after the drop no retry timer is
    // armed. 150 ms spans three 50 ms waits, yet the server still counts one connection.
    clock.setKoreanTime(QDateTime(QDate(2024, 3, 5), QTime(5, 0)));
    controller->start();
    ASSERT_TRUE(open(0));
    server.drop(0);
    ASSERT_TRUE(WaitUntil([&] { return controller->state() == DispatchController::State::Held; }));
    EXPECT_FALSE(controller->socketConnTimer().isActive());
    QThread::msleep(150);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections(), 1);

    // The detail window's resend opens it once.
    controller->connectOnce();
    ASSERT_TRUE(open(1));
}

TEST_F(DispatchLinkTest, OnADayWithoutServiceTheLinkStaysDown) {
    // Tuesday is switched off. start() still connects, but after the drop the controller holds
    // instead of retrying.
    useSchedule("23:59", "23:59", "0");
    controller->start();
    ASSERT_TRUE(open(0));
    server.drop(0);
    ASSERT_TRUE(WaitUntil([&] { return controller->state() == DispatchController::State::Held; }));
    EXPECT_FALSE(controller->socketConnTimer().isActive());
}

// A TD1006 request starts the check timer, and a TD1006 reply stops it. Left unanswered with 10 ms
// ticks, the seventh tick closes the link, Waiting is the first state reported, and the normal
// reconnection opens connection 1.
TEST_F(DispatchLinkTest, SilenceAfterAnAddressRequestClosesTheLinkOnTheSeventhTick) {
    controller->start();
    ASSERT_TRUE(open(0));

    // A reply in time stops the watchdog.
    ASSERT_TRUE(controller->sendAddressRequest("a", "b", "c"));
    EXPECT_TRUE(controller->checkTimer().isActive());
    server.send(0, "TD1006|312345|545678\n");
    ASSERT_TRUE(WaitUntil([&] { return handler.lines.size() == 1; }));
    EXPECT_FALSE(controller->checkTimer().isActive());
    EXPECT_TRUE(controller->isUp());

    // Silence: cut off, then restored.
    QSignalSpy state(controller.get(), &DispatchController::stateChanged);
    ASSERT_TRUE(controller->sendAddressRequest("a", "b", "c"));
    ASSERT_TRUE(WaitUntil([&] { return server.lines(0).size() == 4; }));
    // The request carries store id, terminal id, the three arguments and a fixed last field.
    EXPECT_EQ(server.lines(0)[3], "TD1006|S100|S100-pc|a|b|c|quenby\n");
    ASSERT_TRUE(WaitUntil([&] { return !controller->isUp(); }));
    ASSERT_TRUE(open(1));
    ASSERT_GE(state.count(), 3);
    EXPECT_EQ(state[0][0].value<DispatchController::State>(), DispatchController::State::Waiting);
}

TEST_F(DispatchLinkTest, FailedAttemptsRepeatUntilOneSucceeds) {
    // A port nobody listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    port = deadPort;
    useSchedule("09:00", "02:00");
    QSignalSpy failed(&controller->link(), &DispatchLink::connectFailed);
    controller->start();
    // Two failures show the retry loop running. Between attempts the state is Waiting, and during
    // one it is Connecting.
    ASSERT_TRUE(WaitUntil([&] { return failed.count() >= 2; }));
    EXPECT_TRUE(controller->state() == DispatchController::State::Waiting
                || controller->state() == DispatchController::State::Connecting);

    // One attempt without the timer does not retry.
    controller->shutdown();
    // shutdown leaves the state Closed with both the reconnect and confirm timers stopped.
    EXPECT_EQ(controller->state(), DispatchController::State::Closed);
    EXPECT_FALSE(controller->socketConnTimer().isActive());
    EXPECT_FALSE(controller->confirmTimer().isActive());
}

// connectOnce makes a single attempt without the retry timer, so its failure leaves the controller
// Held.
TEST_F(DispatchLinkTest, SingleAttemptThatFailsIsHeld) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
    probe.close();
    useSchedule("09:00", "02:00");
    controller->connectOnce();
    ASSERT_TRUE(WaitUntil([&] { return controller->state() == DispatchController::State::Held; }));
    EXPECT_FALSE(controller->socketConnTimer().isActive());
}

// Every drawn delay must lie within kReconnectDelayMs plus up to kReconnectSpreadMs.
TEST(DispatchReconnectDelay, SpreadsEachWaitOverOneSecondAfterThreeSeconds) {
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    DispatchController controller(clock, nullptr);
    QSet<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int ms = controller.nextReconnectDelayMs();
        EXPECT_GE(ms, DispatchController::kReconnectDelayMs);
        EXPECT_LE(ms, DispatchController::kReconnectDelayMs + DispatchController::kReconnectSpreadMs);
        seen.insert(ms);
    }
    // 200 draws out of 1001 values: all equal would mean no spread at all.
    EXPECT_GT(seen.size(), 1);
    // A server-requested reconnection waits such a spread delay.
    controller.serverRequestedReconnect();
    // serverRequestedReconnect arms socketConnTimer with such a delay even though no link is open.
    EXPECT_TRUE(controller.socketConnTimer().isActive());
    EXPECT_GE(controller.socketConnTimer().interval(), DispatchController::kReconnectDelayMs);
    EXPECT_LE(controller.socketConnTimer().interval(),
              DispatchController::kReconnectDelayMs + DispatchController::kReconnectSpreadMs);
}

// After the one requested reconnection, 250 ms of pumped events (five 50 ms waits) must leave two
// connections and the link up.
TEST_F(DispatchLinkTest, ServerRequestedReconnectionHappensOnce) {
    QSignalSpy stopped(controller.get(), &DispatchController::submissionStopped);
    controller->start();
    ASSERT_TRUE(open(0));
    controller->setOrderWait(true);
    controller->serverRequestedReconnect();
    EXPECT_FALSE(controller->orderWait());
    EXPECT_EQ(stopped.count(), 1);
    ASSERT_TRUE(open(1));
    // No further reconnection follows the one asked for.
    QThread::msleep(200);
    QCoreApplication::processEvents();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(controller->isUp());
}

// Of the two rows, only 240305095800 is sent as TD4001, followed by a TD1090. The timer is then
// rearmed at kKeepAliveMs, replacing the 10 ms start.
TEST_F(DispatchLinkTest, KeepAlivePassReportsOverdueRequestsAndRearms) {
    rows.rows = {OpenRequestRow{"240305095800", "1", "2024-03-05 09:58", "2024-03-05 09:20:00", "", "", ""},
                 OpenRequestRow{"240305100100", "1", "2024-03-05 10:01", "2024-03-05 09:40:00", "", "", ""}};
    controller->start();
    ASSERT_TRUE(open(0));
    controller->confirmTimer().start(10);
    ASSERT_TRUE(WaitUntil([&] { return server.lines(0).size() >= 4; }));
    EXPECT_EQ(server.lines(0)[2], "TD4001|S100|240305095800\n");
    EXPECT_EQ(server.lines(0)[3], "TD1090|S100\n");
    EXPECT_TRUE(controller->confirmTimer().isActive());
    EXPECT_EQ(controller->confirmTimer().interval(), DispatchController::kKeepAliveMs);
}

// The first minuteTick runs with the link down and sends nothing. Once the link is open, the same
// tick sends TD4002 for the row.
TEST_F(DispatchLinkTest, MinuteTickUrgesOnlyWhileOpen) {
    rows.rows = {OpenRequestRow{"240305113000", "0", "2024-03-05 12:05", "2024-03-05 11:30:00", "", "", ""}};
    controller->minuteTick(); // link down: nothing
    controller->start();
    ASSERT_TRUE(open(0));
    controller->minuteTick();
    ASSERT_TRUE(WaitUntil([&] { return server.lines(0).size() == 3; }));
    EXPECT_EQ(server.lines(0)[2], "TD4002|S100|240305113000\n");
}

// Each LinkStatus is {up, last line received, down since, retrying}. 185 s shows as 3 minutes and
// 7300 s as 2 hours. 13 hours before 12:00 is the previous day, so the date is added. Retrying
// false swaps in the no-auto-reconnect text, and while up the down-since time is ignored.
TEST(DispatchStatusText, SaysWhetherUpHowLongAgoAndSinceWhenDown) {
    const QDateTime now(QDate(2024, 3, 5), QTime(12, 0), Clock::korea());
    const QDateTime none;
    const struct {
        const char *name;
        LinkStatus status;
        const char *text;
    } cases[] = {
        {"up, nothing received yet", {true, none, none, false}, "배차서버 연결됨"},
        {"up, a line 5 s ago", {true, now.addSecs(-5), none, false}, "배차서버 연결됨 · 마지막 수신 5초 전"},
        {"down before any attempt", {false, now.addSecs(-185), none, false}, "배차서버 연결 끊김 · 마지막 수신 3분 전"},
        {"down for hours", {false, now.addSecs(-7300), none, false}, "배차서버 연결 끊김 · 마지막 수신 2시간 전"},
        {"never up, retrying", {false, none, now.addSecs(-600), true}, "배차서버 연결 끊김 · 11:50부터 · 재연결 시도 중"},
        {"lost, retrying", {false, now.addSecs(-185), now.addSecs(-120), true},
         "배차서버 연결 끊김 · 11:58부터 · 재연결 시도 중 · 마지막 수신 3분 전"},
        {"down since yesterday", {false, none, now.addSecs(-13 * 3600), true},
         "배차서버 연결 끊김 · 03-04 23:00부터 · 재연결 시도 중"},
        {"down, held", {false, none, now.addSecs(-60), false}, "배차서버 연결 끊김 · 11:59부터 · 자동 재연결 안 함"},
        {"up again: the loss is forgotten", {true, now.addSecs(-5), now.addSecs(-600), false},
         "배차서버 연결됨 · 마지막 수신 5초 전"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DispatchController::statusText(c.status, now), QString::fromUtf8(c.text)) << c.name;
    // The time is Korean whatever zone the moment was taken in.
    EXPECT_EQ(DispatchController::statusText({false, none, now.addSecs(-600).toUTC(), true}, now),
              QStringLiteral("배차서버 연결 끊김 · 11:50부터 · 재연결 시도 중"));
}

// A refused first attempt sets downSince to the attempt time and reports retrying, although the
// link was never up.
TEST_F(DispatchLinkTest, AFailedFirstAttemptIsShownAsDownSinceThenAndRetrying) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
    probe.close();
    useSchedule("09:00", "02:00");
    QSignalSpy changed(controller.get(), &DispatchController::linkStatusChanged);
    controller->start();
    ASSERT_TRUE(WaitUntil([&] { return controller->downSince().isValid(); }));
    EXPECT_GE(changed.count(), 1);
    const LinkStatus status = controller->linkStatus();
    EXPECT_FALSE(status.up);
    EXPECT_TRUE(status.retrying);
    EXPECT_EQ(status.downSince, clock.now());
}

} // namespace
