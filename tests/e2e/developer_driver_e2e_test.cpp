// The developer driver that long-run checks use: over its socket it logs the assembled
// window in, imports an area, fills the order entry and presses its button, and the request
// goes the real way to agency-sim. Without its switch there is no driver.

#include "app/developer_driver.h"
#include "app/stall_meter.h"
#include "main_session.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Speaks the driver's line protocol: each command is one UTF-8 line, and each answer is one JSON
// object on one line.
class DriverClient {
public:
    bool connectTo(const QString &path) {
        socket_.connectToServer(path);
        return WaitUntil([&] { return socket_.state() == QLocalSocket::ConnectedState; }, 5000);
    }
    // On time-out this returns an empty object, so Flag reads "ok" as false and a silent driver
    // looks like a refusal.
    QJsonObject ask(const QString &line) {
        socket_.write(line.toUtf8() + '\n');
        if (!WaitUntil([&] { return socket_.canReadLine(); }, 10000))
            return {};
        return QJsonDocument::fromJson(socket_.readLine()).object();
    }
    // Asks for the state until `until` holds; the last state either way.
    QJsonObject stateWhen(const std::function<bool(const QJsonObject &)> &until, int ms) {
        QJsonObject s;
        // s is assigned inside the predicate, so the last state polled survives even when the wait
        // times out.
        WaitUntil([&] { return until(s = ask(QStringLiteral("state"))); }, ms);
        return s;
    }

private:
    QLocalSocket socket_;
};

// A missing key reads as false.
bool Flag(const QJsonObject &s, const char *name) {
    return s.value(QLatin1String(name)).toBool();
}

TEST(DeveloperDriver, LogsInAndSendsAnOrderThroughTheWindow) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    // The simulator is set up before the session connects to it.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"), {{"extras", "0"}}));
    MainSession session(sim);
    QTemporaryDir dir;
    // Passing a meter is what puts stall_ms into the state (checked below).
    StallMeter meter(50);
    DeveloperDriver driver(session.window(), &meter);
    ASSERT_TRUE(driver.listen(dir.filePath(QStringLiteral("driver.sock"))));
    DriverClient client;
    ASSERT_TRUE(client.connectTo(dir.filePath(QStringLiteral("driver.sock"))));

    // An unknown command is answered with ok false rather than left unanswered.
    EXPECT_FALSE(Flag(client.ask(QStringLiteral("no-such-command")), "ok"));
    // Nothing to press before the windows are there.
    EXPECT_FALSE(Flag(client.ask(QStringLiteral("login\tdemo1234!\tdemo")), "ok"));
    session.window().show();
    ASSERT_TRUE(
        Flag(client.stateWhen([](const QJsonObject &s) { return Flag(s, "login_ready"); }, 20000), "login_ready"));
    ASSERT_TRUE(Flag(client.ask(QStringLiteral("login\tdemo1234!\tdemo")), "ok"));
    ASSERT_TRUE(
        Flag(client.stateWhen([](const QJsonObject &s) { return Flag(s, "import_ready"); }, 20000), "import_ready"));
    // Importing an area that does not exist is refused.
    EXPECT_FALSE(Flag(client.ask(QStringLiteral("import\t없는동")), "ok"));
    ASSERT_TRUE(Flag(client.ask(QStringLiteral("import\t역삼동")), "ok"));
    // The wait ends only when the window has started, the link is up, the import is no longer
    // offered and the entry is unlocked.
    QJsonObject s = client.stateWhen(
        [](const QJsonObject &s) {
            return Flag(s, "started") && Flag(s, "link_up") && !Flag(s, "import_ready") && !Flag(s, "entry_locked");
        },
        40000);
    ASSERT_TRUE(Flag(s, "started") && Flag(s, "link_up")) << QJsonDocument(s).toJson().toStdString();
    EXPECT_TRUE(Flag(s, "entry_idle"));
    EXPECT_TRUE(s.contains(QStringLiteral("stall_ms")));

    // The entry is filled as the address panels fill it; the fee comes over the link.
    ASSERT_TRUE(Flag(client.ask(QStringLiteral("order\t010-2222-3333\t23000\t서울 강남구 역삼동\t600\t")), "ok"));
    // Sending waits for a non-zero fee with no lookup pending, so the order goes out priced.
    s = client.stateWhen(
        [](const QJsonObject &s) {
            const QString fee = s.value(QStringLiteral("fee")).toString();
            return !fee.isEmpty() && fee != QLatin1String("0") && !Flag(s, "lookup_pending");
        },
        20000);
    EXPECT_EQ(s.value(QStringLiteral("phone")).toString(), QStringLiteral("010-2222-3333"));
    EXPECT_FALSE(Flag(s, "entry_idle"));
    ASSERT_TRUE(Flag(client.ask(QStringLiteral("send")), "ok"));
    ASSERT_TRUE(WaitUntil([&] { return !LinesIn(sim, QStringLiteral("TD1010")).isEmpty(); }, 20000));
    s = client.stateWhen([](const QJsonObject &s) { return Flag(s, "entry_idle") && !Flag(s, "submitting"); }, 15000);
    EXPECT_TRUE(Flag(s, "entry_idle"));
    const QList<QJsonObject> saves = JournalOf(sim, QStringLiteral("deliverysave"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param14")), QStringLiteral("23000"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param20")), QStringLiteral("010-2222-3333"));
    EXPECT_EQ(JournalItem(saves.first(), QStringLiteral("param22")), QStringLiteral("600"));
    // Field 2 of the dispatch line equals the save's param3, which ties the line to the saved
    // order.
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1010")).first().value(2),
              JournalItem(saves.first(), QStringLiteral("param3")));
    EXPECT_FALSE(Flag(client.ask(QStringLiteral("dismiss")), "ok")); // no box is open
    EXPECT_TRUE(JournalViolations(sim).isEmpty()) << JournalViolations(sim).join('\n').toStdString();
}

TEST(DeveloperDriver, NoneWithoutItsSwitch) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    // With the variable unset, fromEnvironment makes no driver at all.
    qunsetenv("QUENBYPC_DRIVER_SOCKET");
    EXPECT_EQ(DeveloperDriver::fromEnvironment(session.window(), nullptr), nullptr);
    QTemporaryDir dir;
    qputenv("QUENBYPC_DRIVER_SOCKET", dir.filePath(QStringLiteral("d.sock")).toUtf8());
    const auto driver = DeveloperDriver::fromEnvironment(session.window(), nullptr);
    // The variable is unset again at once; the driver already created keeps listening on its
    // socket.
    qunsetenv("QUENBYPC_DRIVER_SOCKET");
    ASSERT_NE(driver, nullptr);
    DriverClient client;
    ASSERT_TRUE(client.connectTo(dir.filePath(QStringLiteral("d.sock"))));
    EXPECT_TRUE(Flag(client.ask(QStringLiteral("state")), "ok"));
}

} // namespace
