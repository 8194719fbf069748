// The dispatch link's life against agency-sim: the controller connects (CONN, then TD1090),
// comes back after the server drops the connection, reconnects once when the server asks
// for it ("TD9999"), and closes and reopens the link when an address request goes
// unanswered for seven watchdog ticks.

#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "fake_windows.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/sim_harness.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The lines agency-sim received from the store, in order.
QStringList Received(const SimProcess &sim) {
    QStringList out;
    for (const QJsonObject &r : sim.journal())
        if (r.value(QStringLiteral("kind")).toString() == QLatin1String("dispatch-in"))
            out << r.value(QStringLiteral("line")).toString();
    return out;
}

qsizetype CountLines(const SimProcess &sim, const QString &code) {
    qsizetype n = 0;
    for (const QString &l : Received(sim))
        if (l.section(QLatin1Char('|'), 0, 0) == code)
            ++n;
    return n;
}

using State = DispatchController::State;

TEST(DispatchLinkAgainstSim, ReconnectsAfterDropServerRequestAndUnansweredAddressRequest) {
    TempHome home;
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();

    const Config config = Config::load(sim.configFile);
    Clock clock;
    FakeWindows windows;
    DispatchController controller(clock, nullptr);
    DispatchLineHandler handler(controller, clock, windows, nullptr, false);
    controller.setHandler(&handler);
    QList<State> states;
    QObject::connect(&controller, &DispatchController::stateChanged, [&](State s) { states << s; });
    const ServiceSchedule allDay{ServiceDays::everyDay(), QTime(0, 0), QTime(0, 0)};
    DispatchSession session;
    session.identity.storeid = QStringLiteral("demo");
    session.identity.terminalid = QStringLiteral("demo-pc");
    session.identity.centerip = QStringLiteral("127.0.0.1");
    session.schedule = allDay;
    controller.setSession(session, config);

    // First connection: the store says who it is, then asks for its balance.
    controller.start();
    ASSERT_TRUE(WaitUntil([&] { return windows.count("balance") > 0; }, 10000)) << "no TD1090 answer";
    const QStringList first = Received(sim);
    ASSERT_GE(first.size(), 2);
    EXPECT_EQ(first.at(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("CONN"));
    EXPECT_EQ(first.at(0), QStringLiteral("CONN|demo|demo-pc"));
    EXPECT_EQ(first.at(1).section(QLatin1Char('|'), 0, 0), QStringLiteral("TD1090"));
    EXPECT_EQ(controller.state(), State::Open);
    EXPECT_TRUE(controller.isUp());

    // The server drops the link: the controller waits and connects again by itself.
    states.clear();
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/close"), {}));
    ASSERT_TRUE(WaitUntil([&] { return CountLines(sim, QStringLiteral("CONN")) == 2; }, 8000)) << "no reconnection";
    ASSERT_TRUE(WaitUntil([&] { return controller.state() == State::Open; }, 3000));
    EXPECT_EQ(states.value(0), State::Waiting);
    EXPECT_TRUE(states.contains(State::Connecting));

    // The server asks for a reconnection: exactly one new connection follows.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/send"), {{"line", "TD9999"}}));
    ASSERT_TRUE(WaitUntil([&] { return CountLines(sim, QStringLiteral("CONN")) == 3; }, 8000)) << "TD9999 ignored";
    ASSERT_TRUE(WaitUntil([&] { return controller.state() == State::Open; }, 3000));
    WaitUntil([] { return false; }, 4500); // a second reconnection would have come by now
    EXPECT_EQ(CountLines(sim, QStringLiteral("CONN")), 3);
    EXPECT_EQ(controller.state(), State::Open);

    // An address request the server leaves unanswered: the watchdog closes the link on its
    // seventh tick and the link comes back.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{"code", "TD1006"}, {"silent", "1"}}));
    states.clear();
    ASSERT_TRUE(controller.sendAddressRequest(QStringLiteral("서울 강남구 역삼동"), QStringLiteral("736-1"),
                                              QStringLiteral("")));
    ASSERT_TRUE(WaitUntil([&] { return CountLines(sim, QStringLiteral("TD1006")) == 1; }, 3000));
    EXPECT_TRUE(controller.checkTimer().isActive());
    ASSERT_TRUE(WaitUntil([&] { return states.contains(State::Waiting); }, 15000)) << "watchdog never closed";
    ASSERT_TRUE(WaitUntil([&] { return CountLines(sim, QStringLiteral("CONN")) == 4; }, 8000)) << "no reconnection";
    ASSERT_TRUE(WaitUntil([&] { return controller.state() == State::Open; }, 3000));
    EXPECT_FALSE(controller.checkTimer().isActive());
    EXPECT_EQ(windows.count("address"), 0);

    controller.shutdown();
    EXPECT_EQ(controller.state(), State::Closed);
}

} // namespace
