// agency-sim's message controls: the agency's message, the delay and a time change go out as
// their lines; a rider's message expects "TPHONE002_2" for its phone, and the journal flags
// one that stays unanswered; a stored message comes back in the history.

#include "support/sim_harness.h"

#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Fixture shared by the message tests: each test gets its own sim process and one dispatch
// connection that has already logged in, so every control sent afterwards has a connected store to
// deliver its line to.
class MessageControls : public ::testing::Test {
protected:
    // The steps run in this order because the controls need a logged-in client. The sim is
    // started, the client connects to its dispatch port and sends CONN, and then the fixture waits
    // for TD3011. An empty result from waitFor means that line never came, and the ASSERT then
    // aborts the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(client.connectTo(sim.dispatchPort));
        client.send(QStringLiteral("CONN|demo|demo-pc"));
        ASSERT_FALSE(client.waitFor(QStringLiteral("TD3011")).isEmpty());
    }
    // Stopping is checked in TearDown, so a sim that does not exit cleanly fails whichever test
    // was running.
    void TearDown() override { EXPECT_TRUE(sim.stop()); }
    // Flattens the journal into one list of violation strings, taken from the "violations" array
    // of every record. A record without that key adds nothing, because toArray() on a missing
    // value is an empty array.
    QStringList violations() {
        QStringList out;
        for (const QJsonObject &o : sim.journal())
            for (const QJsonValue &v : o.value(QStringLiteral("violations")).toArray())
                out << v.toString();
        return out;
    }
    SimProcess sim;
    LineClient client;
};

// Each case holds a control path, its form items and the whole line expected back. waitFor is
// keyed by the expected line's first field, so the comparison covers every field of the answer in
// order.
TEST_F(MessageControls, ControlsSendTheirLines) {
    struct Case {
        const char *path;
        Items items;
        QStringList expected;
    };
    // A delay of "0" minutes is accepted and sent on as "0", so zero is not read as a missing
    // value. The time-change line carries the text first, then the sale number and the time.
    const QList<Case> cases{
        {"/_sim/message/agency", {{"text", "오늘 휴무"}}, {"TD2001", "오늘 휴무"}},
        {"/_sim/message/delay", {{"minutes", "15"}}, {"TD2100", "15"}},
        {"/_sim/message/delay", {{"minutes", "0"}}, {"TD2100", "0"}},
        {"/_sim/message/timechange",
         {{"saleno", "S1"}, {"time", "2026-03-07 12:00:00"}, {"text", "늦어요"}},
         {"TD1200", "늦어요", "S1", "2026-03-07 12:00:00"}},
    };
    // The path is streamed into each assertion so a failure names the case it belongs to.
    for (const Case &c : cases) {
        ASSERT_TRUE(sim.control(QLatin1String(c.path), c.items)) << c.path;
        EXPECT_EQ(client.waitFor(c.expected.first()), c.expected) << c.path;
    }
    // A non-numeric minutes value is refused, and so is an agency message sent without its text
    // item.
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/message/delay"), {{"minutes", "x"}}));
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/message/agency")));
}

// The first rider message is acknowledged with its phone and the second is left unanswered. Only
// the second may appear in the journal's violations.
TEST_F(MessageControls, ARiderMessageExpectsItsAcknowledgement) {
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/rider"),
                            {{"phone", "01011112222"}, {"text", "도착"}, {"ack_ms", "300"}}));
    EXPECT_EQ(client.waitFor(QStringLiteral("TPHONE002_1")), (QStringList{"TPHONE002_1", "01011112222", "도착"}));
    // The acknowledgement repeats the phone of the message it answers, so the sim can match it to
    // the first message only.
    client.send(QStringLiteral("TPHONE002_2|demo|01011112222"));
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/rider"),
                            {{"phone", "01033334444"}, {"text", "문 앞"}, {"ack_ms", "300"}}));
    // Only the arrival of the second message is checked; no TPHONE002_2 is sent for it on purpose.
    EXPECT_FALSE(client.waitFor(QStringLiteral("TPHONE002_1")).isEmpty());
    // Unanswered: flagged once its bound has passed (the sim checks each tick).
    QStringList flagged;
    // Polls the journal every 100 ms, up to 50 times or about five seconds, well past the 300 ms
    // bound. The loop stops at the first poll that finds a "never acknowledged" entry.
    for (int i = 0; i < 50 && flagged.isEmpty(); ++i) {
        QThread::msleep(100);
        for (const QString &v : violations())
            if (v.contains(QStringLiteral("never acknowledged")))
                flagged << v;
    }
    // Exactly one entry must be flagged; a second one would mean the acknowledged message was
    // flagged as well. On failure all violations are printed.
    ASSERT_EQ(flagged.size(), 1) << violations().join('\n').toStdString();
    EXPECT_TRUE(flagged[0].contains(QStringLiteral("01033334444")));
}

// Types 1 and 4 are stored and type 7 is refused. The deliverymsg2 load then returns the type-1
// text in rows_delivery and the type-4 message in rows_sawon, one row each.
TEST_F(MessageControls, StoredMessagesComeBackInTheHistory) {
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/message/history"), {{"type", "1"}, {"text", "공지 하나"}}));
    ASSERT_TRUE(
        sim.control(QStringLiteral("/_sim/message/history"), {{"type", "4"}, {"text", "기사님께"}, {"rider", "010"}}));
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/message/history"), {{"type", "7"}, {"text", "x"}}));
    const HttpResult r =
        HttpPost(sim.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcload2.php"),
                 {{"key1", "deliverymsg2"}, {"key2", TodayKey()}, {"param1", "demo"}, {"param4", "gn01"}});
    const QJsonObject o = r.json();
    EXPECT_EQ(o.value("results").toVariant().toString(), QStringLiteral("1"));
    ASSERT_EQ(o.value("rows_delivery").toArray().size(), 1);
    EXPECT_EQ(o.value("rows_delivery").toArray()[0].toObject().value("msg").toString(), QStringLiteral("공지 하나"));
    ASSERT_EQ(o.value("rows_sawon").toArray().size(), 1);
    EXPECT_EQ(o.value("rows_sawon").toArray()[0].toObject().value("msgtype").toString(), QStringLiteral("4"));
}

} // namespace
