// Every misbehaviour switch of the control interface, once.

#include "support/sim_harness.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Path of the load handler that every web-fault request below is sent to.
const QString kLoad2 = QStringLiteral("/appdata/quenbypc/quenbypcload2.php");

// Form items of a deliveryload request for the demo store and centre gn01, with param3, param11
// and param12 left empty. key2 comes from TodayKey(), so the sim takes the request key as valid
// and any failure comes from the fault under test.
Items ListItems() {
    return {{QStringLiteral("key1"), QStringLiteral("deliveryload")}, {QStringLiteral("key2"), TodayKey()},
            {QStringLiteral("param1"), QStringLiteral("demo")}, {QStringLiteral("param3"), QString()},
            {QStringLiteral("param4"), QStringLiteral("gn01")}, {QStringLiteral("param11"), QString()},
            {QStringLiteral("param12"), QString()}};
}

// Same login sequence as the other fixtures, but it has no TearDown, so whether the sim stops
// cleanly is not checked here.
class Misbehaviour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(client.connectTo(sim.dispatchPort));
        client.send(QStringLiteral("CONN|demo|demo-pc"));
        ASSERT_FALSE(client.waitFor(QStringLiteral("TD3011")).isEmpty());
    }
    // Sends one fixed TD1000 precheck line and returns the fields of the TD1000 answer, or an
    // empty list if none arrives in time.
    QStringList precheck() {
        client.send(QStringLiteral("TD1000|demo| |서울 강남구 역삼동|600|x|315100|544500"));
        return client.waitFor(QStringLiteral("TD1000"));
    }
    SimProcess sim;
    LineClient client;
};

// Each precheck mode is switched on in turn and answered by the next precheck on the same
// connection.
TEST_F(Misbehaviour, PrecheckRefusals) {
    struct Case {
        const char *mode;
        QStringList expected; // leading fields of the answer
    };
    // Refusing modes answer "N" and a reason letter. The others answer "Y" with the balance 150000
    // and a letter, which is "0" for accept. Only that many leading fields are compared, through
    // mid(0, size), so fields after them may vary.
    const QList<Case> cases{{"closed", {"TD1000", "N", "D"}},
                            {"unregistered", {"TD1000", "N", "X"}},
                            {"self", {"TD1000", "Y", "150000", "C"}},
                            {"busy", {"TD1000", "Y", "150000", "P"}},
                            {"accept", {"TD1000", "Y", "150000", "0"}}};
    // Modes are set one after another without a reset, so each case also shows that a new mode
    // replaces the one before.
    for (const Case &c : cases) {
        ASSERT_TRUE(sim.control(QStringLiteral("/_sim/precheck"), {{QStringLiteral("mode"), QLatin1String(c.mode)}}));
        const QStringList answer = precheck();
        EXPECT_EQ(answer.mid(0, c.expected.size()), c.expected) << c.mode;
    }
    // An unknown mode name is refused by the control.
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/precheck"), {{QStringLiteral("mode"), QStringLiteral("maybe")}}));

    // With a prepaid store, field 2 of the answer echoes the balance set for the store, zero
    // included, and field 7 reads "1".
    for (const char *balance : {"0", "19999"}) {
        ASSERT_TRUE(sim.control(QStringLiteral("/_sim/store"), {{QStringLiteral("prepaid"), QStringLiteral("1")},
                                                                {QStringLiteral("balance"), QLatin1String(balance)}}));
        const QStringList answer = precheck();
        EXPECT_EQ(answer.value(2), QLatin1String(balance));
        EXPECT_EQ(answer.value(7), QStringLiteral("1"));
    }
}

// A store position of "0" makes the login row report both coordinates as "0" while keeping the
// address. Setting it back to "1" brings coordinates above 1000 again.
TEST_F(Misbehaviour, StoreWithoutAPositionOnRecord) {
    // Logs in with the demo credentials and returns the first row. If rows is empty, at(0) yields
    // an undefined value and the row is an empty object, so a failed login shows up as failed
    // expectations rather than a crash.
    const auto login = [this] {
        const HttpResult r = HttpPost(sim.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcload.asp"),
                                      {{QStringLiteral("key1"), QStringLiteral("companyload")},
                                       {QStringLiteral("key2"), TodayKey()},
                                       {QStringLiteral("param1"), QStringLiteral("demo")},
                                       {QStringLiteral("param2"), QStringLiteral("demo1234!")},
                                       {QStringLiteral("param6"), QString()}});
        return r.json().value(QStringLiteral("rows")).toArray().at(0).toObject();
    };
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/store"), {{QStringLiteral("position"), QStringLiteral("0")}}));
    QJsonObject row = login();
    EXPECT_EQ(row.value(QStringLiteral("comktmx")).toString(), QStringLiteral("0"));
    EXPECT_EQ(row.value(QStringLiteral("comktmy")).toString(), QStringLiteral("0"));
    EXPECT_FALSE(row.value(QStringLiteral("addr1")).toString().isEmpty()) << "the address is still there to geocode";

    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/store"), {{QStringLiteral("position"), QStringLiteral("1")}}));
    row = login();
    EXPECT_GT(row.value(QStringLiteral("comktmx")).toString().toDouble(), 1000);
    EXPECT_GT(row.value(QStringLiteral("comktmy")).toString().toDouble(), 1000);
}

TEST_F(Misbehaviour, DispatchSilenceDelayCloseAndRawLines) {
    // A silent TD1006 gets no answer within one second.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{QStringLiteral("code"), QStringLiteral("TD1006")},
                                                                    {QStringLiteral("silent"), QStringLiteral("1")}}));
    client.send(QStringLiteral("TD1006|demo|demo-pc|서울 강남구 역삼동|600|x|quenby"));
    EXPECT_TRUE(client.waitFor(QStringLiteral("TD1006"), 1000).isEmpty());

    // A delay of 1500 ms is checked from both sides: nothing arrives within 700 ms, and the answer
    // arrives within the next 3000 ms. Field 1 of that answer is the balance 150000.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{QStringLiteral("code"), QStringLiteral("TD1090")},
                                                                    {QStringLiteral("delay_ms"), QStringLiteral("1500")}}));
    client.send(QStringLiteral("TD1090|demo"));
    EXPECT_TRUE(client.waitFor(QStringLiteral("TD1090"), 700).isEmpty());
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1090"), 3000).value(1), QStringLiteral("150000"));

    // clear removes the TD1006 override, so the same request is answered again within two seconds.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{QStringLiteral("code"), QStringLiteral("TD1006")},
                                                                    {QStringLiteral("clear"), QStringLiteral("1")}}));
    client.send(QStringLiteral("TD1006|demo|demo-pc|서울 강남구 역삼동|600|x|quenby"));
    EXPECT_FALSE(client.waitFor(QStringLiteral("TD1006"), 2000).isEmpty());

    // Raw lines go out exactly as given, as one field or as several fields joined by '|'.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/send"), {{QStringLiteral("line"), QStringLiteral("TD9999")}}));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD9999")), QStringList{QStringLiteral("TD9999")});
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/send"),
                            {{QStringLiteral("line"), QStringLiteral("TD2100|15|1")}}));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD2100")), (QStringList{"TD2100", "15", "1"}));

    // The close control drops the dispatch connection from the sim's side, and waitClosed confirms
    // that the client sees it close.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/close")));
    EXPECT_TRUE(client.waitClosed());
}

TEST_F(Misbehaviour, WebActionFaults) {
    // Arms one fault on deliveryload with count 1; any extra items are appended after the three
    // fixed ones.
    auto set = [&](const char *fault, const Items &more = {}) {
        return sim.control(QStringLiteral("/_sim/web/fault"),
                           Items{{QStringLiteral("action"), QStringLiteral("deliveryload")},
                                 {QStringLiteral("fault"), QLatin1String(fault)},
                                 {QStringLiteral("count"), QStringLiteral("1")}} + more);
    };
    // With count 1 the fault hits only one request: the first answers with status 500 and the next
    // is served with results "1".
    ASSERT_TRUE(set("http500"));
    EXPECT_EQ(HttpPost(sim.httpPort, kLoad2, ListItems()).status, 500);
    EXPECT_EQ(HttpPost(sim.httpPort, kLoad2, ListItems()).json().value(QStringLiteral("results")).toString(),
              QStringLiteral("1")); // count=1: the next request is served again

    // The html fault still answers with status 200, but the body is a page starting with "<html"
    // instead of JSON.
    ASSERT_TRUE(set("html"));
    const HttpResult html = HttpPost(sim.httpPort, kLoad2, ListItems());
    EXPECT_EQ(html.status, 200);
    EXPECT_TRUE(html.body.startsWith("<html"));

    // badjson returns a body that QJsonDocument cannot parse; only the parse error is checked.
    ASSERT_TRUE(set("badjson"));
    QJsonParseError error;
    QJsonDocument::fromJson(HttpPost(sim.httpPort, kLoad2, ListItems()).body, &error);
    EXPECT_NE(error.error, QJsonParseError::NoError);

    // results0 answers with results "0" and still includes a records key.
    ASSERT_TRUE(set("results0"));
    const QJsonObject refused = HttpPost(sim.httpPort, kLoad2, ListItems()).json();
    EXPECT_EQ(refused.value(QStringLiteral("results")).toString(), QStringLiteral("0"));
    EXPECT_TRUE(refused.contains(QStringLiteral("records")));

    // A late reply of 1500 ms times out against a 600 ms client limit. A late reply of 300 ms
    // arrives with status 200 inside a 5000 ms limit.
    ASSERT_TRUE(set("late", {{QStringLiteral("delay_ms"), QStringLiteral("1500")}}));
    EXPECT_TRUE(HttpPost(sim.httpPort, kLoad2, ListItems(), false, {}, 600).timedOut);
    ASSERT_TRUE(set("late", {{QStringLiteral("delay_ms"), QStringLiteral("300")}}));
    EXPECT_EQ(HttpPost(sim.httpPort, kLoad2, ListItems(), false, {}, 5000).status, 200);

    // silent leaves one request unanswered until the one-second client timeout. Because count is
    // 1, the following request is served.
    ASSERT_TRUE(set("silent"));
    EXPECT_TRUE(HttpPost(sim.httpPort, kLoad2, ListItems(), false, {}, 1000).timedOut);
    EXPECT_EQ(HttpPost(sim.httpPort, kLoad2, ListItems()).status, 200);

    // Faults of the public services are switched the same way.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"), {{QStringLiteral("action"), QStringLiteral("update")},
                                                                {QStringLiteral("fault"), QStringLiteral("http500")}}));
    // The update fault is set without a count and stays on for both requests, until fault "none"
    // switches it off.
    EXPECT_EQ(HttpGet(sim.httpPort, QStringLiteral("/velmora/quenbypc/quenbypc.inf")).status, 500);
    EXPECT_EQ(HttpGet(sim.httpPort, QStringLiteral("/velmora/quenbypc/quenbypc.inf")).status, 500);
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"), {{QStringLiteral("action"), QStringLiteral("update")},
                                                                {QStringLiteral("fault"), QStringLiteral("none")}}));
    EXPECT_EQ(HttpGet(sim.httpPort, QStringLiteral("/velmora/quenbypc/quenbypc.inf")).status, 200);

    // An unknown fault name is refused by the control.
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/web/fault"), {{QStringLiteral("action"), QStringLiteral("deliveryload")},
                                                                 {QStringLiteral("fault"), QStringLiteral("explode")}}));
}

} // namespace
