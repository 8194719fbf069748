// A whole order life against the agency-sim executable, over a raw dispatch socket
// and raw form posts, with the write-backs and acknowledgements a store makes.

#include "agency_state.h"
#include "support/sim_harness.h"

#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Paths of the edit handler, the load handler and the history handler used throughout the order
// tests.
const QString kEdit2 = QStringLiteral("/appdata/quenbypc/quenbypcedit2.php");
const QString kLoad2 = QStringLiteral("/appdata/quenbypc/quenbypcload2.php");
const QString kHistory = QStringLiteral("/app.delivery.tarvex/store/app.store.load.php");

// Puts key1 and key2 (from TodayKey()) in front of the other items. Items keep their order when
// sent, and the journal flags parameters that come out of order, so the keys must come first.
Items ActionItems(const QString &key1, const Items &rest) {
    Items items{{QStringLiteral("key1"), key1}, {QStringLiteral("key2"), TodayKey()}};
    return items + rest;
}

// Form of a write-back for one order: the store in param1, the sale number in param3, the centre
// in param4, then the extra parameters in the order given.
Items WriteBack(const QString &key1, const QString &saleno, const Items &extra = {}) {
    return ActionItems(key1, Items{{QStringLiteral("param1"), QStringLiteral("demo")},
                              {QStringLiteral("param3"), saleno},
                              {QStringLiteral("param4"), QStringLiteral("gn01")}} + extra);
}

// A sale number is the Korean clock formatted as yyMMddHHmmss, which gives 12 digits. Two calls in
// the same second produce the same number, so a second order in one test passes an offset, such as
// NewSaleNo(1).
QString NewSaleNo(int offsetSeconds = 0) {
    return KoreanNow().addSecs(offsetSeconds).toString(QStringLiteral("yyMMddHHmmss"));
}

// deliverysave form for a whole order. The arrival is 1200 seconds, or 20 minutes, after now.
// param33 takes the time part of the arrival through mid(11): in "yyyy-MM-dd HH:mm:ss" the time
// starts at index 11. The memo in param31 contains "&", which the list must later return
// unchanged.
Items SaveItems(const QString &saleno, const QString &cardType) {
    const QString now = KoreanNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString arrival = KoreanNow().addSecs(1200).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Items p{{QStringLiteral("param1"), QStringLiteral("demo")}, {QStringLiteral("param3"), saleno},
            {QStringLiteral("param4"), QStringLiteral("gn01")}, {QStringLiteral("param5"), QStringLiteral("0")},
            {QStringLiteral("param6"), now}, {QStringLiteral("param7"), arrival},
            {QStringLiteral("param8"), QStringLiteral("고향집 역삼점")}, {QStringLiteral("param9"), QStringLiteral("02-555-1234")},
            {QStringLiteral("param10"), QString()}, {QStringLiteral("param11"), QStringLiteral("서울 강남구 역삼동")},
            {QStringLiteral("param12"), QStringLiteral("736-1")}, {QStringLiteral("param13"), QStringLiteral("1층 고향집")},
            {QStringLiteral("param14"), QStringLiteral("23000")}, {QStringLiteral("param15"), QStringLiteral("0")},
            {QStringLiteral("param16"), QStringLiteral("0")}, {QStringLiteral("param17"), cardType},
            {QStringLiteral("param18"), QString()}, {QStringLiteral("param19"), QStringLiteral("05041230001")},
            {QStringLiteral("param20"), QStringLiteral("010-2222-3333")},
            {QStringLiteral("param21"), QStringLiteral("서울 강남구 역삼동")}, {QStringLiteral("param22"), QStringLiteral("600")},
            {QStringLiteral("param23"), QStringLiteral("101동 1203호")}, {QStringLiteral("param24"), QStringLiteral("315100")},
            {QStringLiteral("param25"), QStringLiteral("544500")}, {QStringLiteral("param31"), QStringLiteral("벨 누르지 마세요 & 문 앞")},
            {QStringLiteral("param32"), QStringLiteral("280")}, {QStringLiteral("param33"), arrival.mid(11)},
            {QStringLiteral("param34"), QStringLiteral("5000")}, {QStringLiteral("param35"), QStringLiteral("3000")},
            {QStringLiteral("param36"), QStringLiteral("테헤란로")}, {QStringLiteral("param37"), QStringLiteral("152")}};
    return ActionItems(QStringLiteral("deliverysave"), p);
}

// Builds a TD1010 dispatch line of exactly 31 fields, the count the sim's journal expects. A kind
// of "4" is a cancellation: the memo field is replaced and the fee field becomes "0". The kind is
// written twice, in fields 10 and 11.
QString DispatchLine(const QString &saleno, const QString &kind, const QString &cardType) {
    const bool cancel = kind == QLatin1String("4");
    const QString now = KoreanNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringList{QStringLiteral("TD1010"), QStringLiteral("demo"), saleno, now, QStringLiteral("고향집 역삼점"),
                       QStringLiteral("02-555-1234"), QStringLiteral("서울 강남구 역삼동"), QStringLiteral("736-1"),
                       QStringLiteral("1층 고향집"), QStringLiteral("demo-pc"), kind, kind,
                       cancel ? QStringLiteral(">> 주문취소 <<") : QStringLiteral("벨 누르지 마세요 문 앞"),
                       QStringLiteral("77"), QStringLiteral("3"), QStringLiteral("23000"), cardType,
                       QStringLiteral("벨 누르지 마세요 문 앞"), now, cancel ? QStringLiteral("0") : QStringLiteral("3000"),
                       QStringLiteral("05041230001"), QStringLiteral("서울 강남구 역삼동"), QStringLiteral("600"),
                       QStringLiteral("101동 1203호"), QStringLiteral("280"), QStringLiteral("314987"),
                       QStringLiteral("544750"), QStringLiteral("315100"), QStringLiteral("544500"),
                       QStringLiteral("테헤란로"), QStringLiteral("152")}
        .join(QLatin1Char('|'));
}

// Loads the open list with deliveryload and returns the row whose saleno matches, or an empty
// object if the order is not listed. If records is given it receives the list's record count, or
// -1 when that key is missing or not a number.
QJsonObject ListRow(quint16 port, const QString &saleno, int *records = nullptr) {
    const QJsonObject r = HttpPost(port, kLoad2, ActionItems(QStringLiteral("deliveryload"),
                                                        {{QStringLiteral("param1"), QStringLiteral("demo")},
                                                         {QStringLiteral("param3"), QString()},
                                                         {QStringLiteral("param4"), QStringLiteral("gn01")},
                                                         {QStringLiteral("param11"), QString()},
                                                         {QStringLiteral("param12"), QString()}}))
                              .json();
    if (records)
        *records = r.value(QStringLiteral("records")).toInt(-1);
    for (const QJsonValue &row : r.value(QStringLiteral("rows")).toArray())
        if (row.toObject().value(QStringLiteral("saleno")).toString() == saleno)
            return row.toObject();
    return {};
}

// Accepted requires results to be the string "1" and records to be the number 1. A reply with
// records as a string fails this check.
bool Accepted(const HttpResult &r) {
    return r.json().value(QStringLiteral("results")).toString() == QLatin1String("1")
        && r.json().value(QStringLiteral("records")).toInt() == 1;
}

// Fixture for the order tests: a fresh sim and one dispatch client per test.
class OrderLife : public ::testing::Test {
protected:
    void SetUp() override {
        // The sim's ready line is printed if start fails, which shows what the process reported.
        ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
        ASSERT_TRUE(client.connectTo(sim.dispatchPort));
        client.send(QStringLiteral("CONN|demo|demo-pc"));
        // CONN is answered by TD1002 with three "1" fields, then by a TD3011 line of five fields.
        // Both must arrive before a test runs.
        ASSERT_EQ(client.waitFor(QStringLiteral("TD1002")), (QStringList{"TD1002", "1", "1", "1"}));
        ASSERT_EQ(client.waitFor(QStringLiteral("TD3011")).size(), 5);
    }
    SimProcess sim;
    LineClient client;
};

TEST_F(OrderLife, LoginClockAndCentreOverTheirPorts) {
    // The test CA sits under the sim's state directory. The HTTPS requests below pass it so the
    // sim's certificate is accepted.
    const QString ca = sim.stateDir + QStringLiteral("/tls/ca.crt");
    const HttpResult login = HttpPost(sim.httpsPort, QStringLiteral("/appdata/quenbypc/quenbypcload.asp"),
                                      ActionItems(QStringLiteral("companyload"),
                                             {{QStringLiteral("param1"), QStringLiteral("demo")},
                                              {QStringLiteral("param2"), QStringLiteral("demo1234!")},
                                              {QStringLiteral("param6"), QStringLiteral("WD-123")}}),
                                      true, ca);
    // The body is printed on failure, since a non-200 answer usually says why in its text.
    ASSERT_EQ(login.status, 200) << login.body.toStdString();
    const QJsonObject row = login.json().value(QStringLiteral("rows")).toArray().at(0).toObject();
    EXPECT_EQ(login.json().value(QStringLiteral("results")).toString(), QStringLiteral("1"));
    EXPECT_EQ(row.value(QStringLiteral("centerid")).toString(), QStringLiteral("gn01"));
    // The login row must give the centre gn01, a vanzcode of at least six characters and an X
    // coordinate above 1000. serverdate must be ten characters, the length of yyyy-MM-dd.
    EXPECT_GE(row.value(QStringLiteral("vanzcode")).toString().size(), 6);
    EXPECT_GT(row.value(QStringLiteral("comktmx")).toString().toDouble(), 1000);
    EXPECT_EQ(login.json().value(QStringLiteral("serverdate")).toString().size(), 10);

    // A password that differs from the right one only in letter case is refused with results "0"
    // and a non-empty message.
    const HttpResult wrong = HttpPost(sim.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcload.asp"),
                                      ActionItems(QStringLiteral("companyload"),
                                             {{QStringLiteral("param1"), QStringLiteral("demo")},
                                              {QStringLiteral("param2"), QStringLiteral("DEMO1234!")},
                                              {QStringLiteral("param6"), QStringLiteral("WD-123")}}));
    EXPECT_EQ(wrong.json().value(QStringLiteral("results")).toString(), QStringLiteral("0"));
    EXPECT_FALSE(wrong.json().value(QStringLiteral("msg")).toString().isEmpty());

    // The jibun request also serves as a clock. serverdate must parse as an ISO date equal to
    // today's Korean date, and servertime must have eight characters, the length of HH:mm:ss.
    const HttpResult clock = HttpPost(sim.httpPort, QStringLiteral("/api/naver/jibun.php"),
                                      {{QStringLiteral("key2"), TodayKey()},
                                       {QStringLiteral("param1"), QStringLiteral("서울특별시 중구 태평로1가")},
                                       {QStringLiteral("param2"), QStringLiteral("31")}});
    EXPECT_EQ(QDate::fromString(clock.json().value(QStringLiteral("serverdate")).toString(), Qt::ISODate),
              KoreanNow().date());
    EXPECT_EQ(clock.json().value(QStringLiteral("servertime")).toString().size(), 8);

    const HttpResult centre = HttpPost(sim.httpsPort, QStringLiteral("/app.quenbypc/app.quenbypc.load.php"),
                                       ActionItems(QStringLiteral("centerinfo"), {{QStringLiteral("param1"), QStringLiteral("demo")},
                                                                             {QStringLiteral("param4"), QStringLiteral("gn01")}}),
                                       true, ca);
    // centerinfo reports records as the string "1", unlike the write-backs that Accepted checks,
    // and its row names a centre web server.
    EXPECT_EQ(centre.json().value(QStringLiteral("records")).toString(), QStringLiteral("1"));
    EXPECT_FALSE(centre.json().value(QStringLiteral("rows")).toArray().at(0).toObject()
                     .value(QStringLiteral("center_webserver")).toString().isEmpty());

    // Without the test CA the TLS port is not trusted.
    EXPECT_TRUE(HttpPost(sim.httpsPort, QStringLiteral("/appdata/quenbypc/quenbypcload.asp"), {}, true).failed);
}

TEST_F(OrderLife, FromPrecheckToHistory) {
    // Short rider steps of 100 ms each, a 5000 ms acknowledgement bound, extras off, and door
    // payment "C" so the order is later paid by card at the door.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                            {{QStringLiteral("assign_ms"), QStringLiteral("100")}, {QStringLiteral("start_ms"), QStringLiteral("100")},
                             {QStringLiteral("deliver_ms"), QStringLiteral("100")}, {QStringLiteral("ack_ms"), QStringLiteral("5000")},
                             {QStringLiteral("extras"), QStringLiteral("0")}, {QStringLiteral("door_payment"), QStringLiteral("C")}}));
    client.send(QStringLiteral("TD1090|demo"));
    // The balance is kept to compare with the precheck answer and with the final charge.
    const qint64 balance = client.waitFor(QStringLiteral("TD1090")).value(1).toLongLong();
    EXPECT_GT(balance, 0);

    client.send(QStringLiteral("TD3000|demo"));
    const QStringList time = client.waitFor(QStringLiteral("TD3000"));
    // The time must arrive as one 19-character field in the form yyyy-MM-dd:HH:mm:ss. Had it been
    // split at '|', the join would insert separators and the format check would fail.
    EXPECT_EQ(time.mid(1).join(QLatin1Char('|')).size(), 19);
    EXPECT_TRUE(QDateTime::fromString(time.mid(1).join(QLatin1Char('|')), QStringLiteral("yyyy-MM-dd:HH:mm:ss")).isValid());

    // A known address is placed at coordinates above 1000. An unknown one is answered with "0" and
    // "0".
    client.send(QStringLiteral("TD1006|demo|demo-pc|서울 강남구 역삼동|600|101동|quenby"));
    const QStringList pos = client.waitFor(QStringLiteral("TD1006"));
    EXPECT_GT(pos.value(1).toDouble(), 1000);
    EXPECT_GT(pos.value(2).toDouble(), 1000);
    client.send(QStringLiteral("TD1006|demo|demo-pc|서울 강남구 없는동|1|x|quenby"));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1006")), (QStringList{"TD1006", "0", "0"}));

    const QString saleno = NewSaleNo();
    // The fee request is answered by TD7005: field 2 is 3000 for the first request, and field 3
    // must exceed the 280 sent. A longer second request to another address must cost more than
    // 3000.
    client.send(QStringLiteral("TD7004|demo|%1|23000|280|12:20|서울 강남구 역삼동|600|x|315100|544500|demo-pc").arg(saleno));
    const QStringList fee = client.waitFor(QStringLiteral("TD7005"));
    EXPECT_EQ(fee.value(2), QStringLiteral("3000"));
    EXPECT_GT(fee.value(3).toInt(), 280);
    client.send(QStringLiteral("TD7004|demo|%1|23000|2600.5|12:20|서울 강남구 대치동|300|x|315100|544500|demo-pc").arg(saleno));
    EXPECT_GT(client.waitFor(QStringLiteral("TD7005")).value(2).toInt(), 3000);

    // The precheck accepts with "Y" and reports the same balance that TD1090 gave.
    client.send(QStringLiteral("TD1000|demo| |서울 강남구 역삼동|600|101동|315100|544500"));
    const QStringList pre = client.waitFor(QStringLiteral("TD1000"));
    EXPECT_EQ(pre.value(1), QStringLiteral("Y"));
    EXPECT_EQ(pre.value(2).toLongLong(), balance);

    // The saved order is listed with status "0", and its memo keeps the "&" through form encoding.
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, SaveItems(saleno, QStringLiteral("01")))));
    EXPECT_EQ(ListRow(sim.httpPort, saleno).value(QStringLiteral("status")).toString(), QStringLiteral("0"));
    EXPECT_EQ(ListRow(sim.httpPort, saleno).value(QStringLiteral("note1")).toString(), QStringLiteral("벨 누르지 마세요 & 문 앞"));

    // The dispatch is answered by TD1020 "ok". The sendsuccess write-back with param5 "1" then
    // moves the listed status to "1".
    client.send(DispatchLine(saleno, QStringLiteral("1"), QStringLiteral("01")));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", saleno, "ok"}));
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, WriteBack(QStringLiteral("sendsuccess"), saleno,
                                                                   {{QStringLiteral("param5"), QStringLiteral("1")}}))));
    EXPECT_EQ(ListRow(sim.httpPort, saleno).value(QStringLiteral("status")).toString(), QStringLiteral("1"));

    // The TD2200 assignment carries the sale number, the rider's phone (starting with 010) and
    // field 3. Those values go back in sawonsave as param21 and param22, which sets status "2" and
    // fills the rider and name columns.
    const QStringList rider = client.waitFor(QStringLiteral("TD2200"));
    ASSERT_EQ(rider.value(1), saleno);
    ASSERT_TRUE(rider.value(2).startsWith(QStringLiteral("010")));
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, WriteBack(QStringLiteral("sawonsave"), saleno,
                                                                   {{QStringLiteral("param21"), rider.value(2)},
                                                                    {QStringLiteral("param22"), rider.value(3)}}))));
    const QJsonObject assigned = ListRow(sim.httpPort, saleno);
    EXPECT_EQ(assigned.value(QStringLiteral("status")).toString(), QStringLiteral("2"));
    EXPECT_EQ(assigned.value(QStringLiteral("sawon")).toString(), rider.value(2));
    EXPECT_FALSE(assigned.value(QStringLiteral("sawon_name")).toString().isEmpty());

    // The T030 start line has "1" in field 3. It is passed back as param22 of deliverystart, and
    // the order moves to status "3".
    const QStringList start = client.waitFor(QStringLiteral("T030"));
    EXPECT_EQ(start.value(3), QStringLiteral("1"));
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, WriteBack(QStringLiteral("deliverystart"), saleno,
                                                                   {{QStringLiteral("param22"), start.value(3)}}))));
    EXPECT_EQ(ListRow(sim.httpPort, saleno).value(QStringLiteral("status")).toString(), QStringLiteral("3"));

    // Paid by card at the door although ordered as cash.
    const QStringList doneLine = client.waitFor(QStringLiteral("TD3072"));
    ASSERT_GE(doneLine.size(), 24);
    EXPECT_EQ(doneLine.value(2), saleno);
    EXPECT_EQ(doneLine.value(23), QStringLiteral("C"));
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2,
                                  WriteBack(QStringLiteral("deliverysuccess"), saleno,
                                            {{QStringLiteral("param5"), QStringLiteral("6")},
                                             {QStringLiteral("param6"), QStringLiteral("TD3072")},
                                             {QStringLiteral("param11"), doneLine.join(QLatin1Char('|'))}}))));
    client.send(QStringLiteral("TD3072|demo|%1").arg(saleno));

    // The TD3073 card record carries the sale number in field 2 and the approval number in field
    // 3; field 5 has at least seven characters. Fields 3 to 7 go into param6 to param10 in a
    // shuffled order. The acknowledgement repeats the sale number and the approval number.
    const QStringList card = client.waitFor(QStringLiteral("TD3073"));
    ASSERT_GE(card.size(), 8);
    EXPECT_EQ(card.value(2), saleno);
    EXPECT_GE(card.value(5).size(), 7);
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2,
                                  WriteBack(QStringLiteral("deliverycardlog2"), card.value(2),
                                            {{QStringLiteral("param6"), card.value(3)}, {QStringLiteral("param7"), card.value(5)},
                                             {QStringLiteral("param8"), card.value(6)}, {QStringLiteral("param9"), card.value(4)},
                                             {QStringLiteral("param10"), card.value(7)}}))));
    client.send(QStringLiteral("TD3073|demo|%1|%2").arg(card.value(2), card.value(3)));

    // open starts at -1, so a reply without records fails the check instead of passing as zero.
    // After completion the order is gone from the open list and the list is empty.
    int open = -1;
    EXPECT_TRUE(ListRow(sim.httpPort, saleno, &open).isEmpty());
    EXPECT_EQ(open, 0);

    const QString today = KoreanNow().date().toString(Qt::ISODate);
    // The history range runs from today to today, with an address in param3.
    const Items range{{QStringLiteral("param1"), QStringLiteral("demo")}, {QStringLiteral("param3"), QStringLiteral("127.0.0.1")},
                      {QStringLiteral("param4"), QStringLiteral("gn01")}, {QStringLiteral("param11"), today},
                      {QStringLiteral("param12"), today}};
    const QJsonObject history = HttpPost(sim.httpPort, kHistory, ActionItems(QStringLiteral("deliverymasterload"), range)).json();
    ASSERT_EQ(history.value(QStringLiteral("records")).toInt(), 1);
    const QJsonObject done = history.value(QStringLiteral("rows")).toArray().at(0).toObject();
    // The completed row has status "1" and keeps the card_cash "01" it was ordered with, but
    // card_sign shows "C" from the door. Its approval number matches the card record, and exactly
    // one card row is listed.
    EXPECT_EQ(done.value(QStringLiteral("status")).toString(), QStringLiteral("1"));
    EXPECT_EQ(done.value(QStringLiteral("card_cash")).toString(), QStringLiteral("01"));
    EXPECT_EQ(done.value(QStringLiteral("card_sign")).toString(), QStringLiteral("C"));
    EXPECT_EQ(done.value(QStringLiteral("proval_num")).toString(), card.value(3));
    EXPECT_FALSE(done.value(QStringLiteral("old_calltime1")).toString().isEmpty());
    EXPECT_EQ(history.value(QStringLiteral("rows_card")).toArray().size(), 1);

    // The deposit is charged what the completed list says the agency took: the fee, with the
    // night surcharge when the request was made at night.
    const qint64 taken = done.value(QStringLiteral("divided")).toString().toLongLong();
    // The night surcharge is 500 (see the fee table at the end), so taken is 3000 by day or 3500
    // by night. A deposit row must show the negative of that amount for this sale number, and the
    // balance must fall by the same amount.
    EXPECT_TRUE(taken == 3000 || taken == 3500) << taken;
    const QJsonObject deposit = HttpPost(sim.httpPort, kHistory, ActionItems(QStringLiteral("callmoneysubload"), range)).json();
    bool charged = false;
    for (const QJsonValue &m : deposit.value(QStringLiteral("rows")).toArray())
        charged |= m.toObject().value(QStringLiteral("saleno")).toString() == saleno
            && m.toObject().value(QStringLiteral("receipt_money")).toString() == QString::number(-taken);
    EXPECT_TRUE(charged);
    client.send(QStringLiteral("TD1090|demo"));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1090")).value(1).toLongLong(), balance - taken);

    // A well-behaved store leaves nothing in the journal to object to.
    const HttpResult state = HttpGet(sim.httpPort, QStringLiteral("/_sim/state"));
    EXPECT_EQ(state.json().value(QStringLiteral("violations")).toInt(), 0);
    for (const QJsonObject &rec : sim.journal())
        EXPECT_FALSE(rec.contains(QStringLiteral("violations"))) << QJsonDocument(rec).toJson().toStdString();
}

TEST_F(OrderLife, UnacknowledgedReportsComeAgainAndCancellationsAreConfirmed) {
    // The acknowledgement bound is 1500 ms, and the rider steps take 50 ms each.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                            {{QStringLiteral("assign_ms"), QStringLiteral("50")}, {QStringLiteral("start_ms"), QStringLiteral("50")},
                             {QStringLiteral("deliver_ms"), QStringLiteral("50")}, {QStringLiteral("ack_ms"), QStringLiteral("1500")},
                             {QStringLiteral("extras"), QStringLiteral("0")}, {QStringLiteral("door_payment"), QStringLiteral("K")}}));
    const QString first = NewSaleNo();
    client.send(DispatchLine(first, QStringLiteral("1"), QStringLiteral("01")));
    ASSERT_EQ(client.waitFor(QStringLiteral("TD1020")).value(1), first);
    // TD3071 comes twice because the first one was not acknowledged within ack_ms. Once it is
    // acknowledged, nothing more arrives within 800 ms.
    EXPECT_EQ(client.waitFor(QStringLiteral("TD3071")).value(2), first);
    EXPECT_EQ(client.waitFor(QStringLiteral("TD3071")).value(2), first); // not acknowledged: sent again
    client.send(QStringLiteral("TD3071|demo|%1").arg(first));
    EXPECT_TRUE(client.waitFor(QStringLiteral("TD3071"), 800).isEmpty());

    // The same sale number twice is a duplicate.
    client.send(DispatchLine(first, QStringLiteral("1"), QStringLiteral("01")));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1021")), (QStringList{"TD1021", first, "no"}));

    // Only assign_ms is changed, to 60000, so the second order stays unassigned while it is
    // cancelled.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"), {{QStringLiteral("assign_ms"), QStringLiteral("60000")}}));
    const QString second = NewSaleNo(1);
    client.send(DispatchLine(second, QStringLiteral("1"), QStringLiteral("02")));
    ASSERT_EQ(client.waitFor(QStringLiteral("TD1020")).value(1), second);
    // The cancellation, kind "4", is confirmed with TD1020 "ok" "4", and the confirmation is
    // repeated until TD1070 answers it. After that no confirmation comes within 800 ms, and no
    // rider is assigned within 300 ms.
    client.send(DispatchLine(second, QStringLiteral("4"), QStringLiteral("02")));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", second, "ok", "4"}));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", second, "ok", "4"}));
    client.send(QStringLiteral("TD1070|demo|%1").arg(second));
    EXPECT_TRUE(client.waitFor(QStringLiteral("TD1020"), 800).isEmpty());
    EXPECT_TRUE(client.waitFor(QStringLiteral("TD2200"), 300).isEmpty());
}

TEST_F(OrderLife, TheRiderMessageOfAnAssignmentExpectsTheAcknowledgementItGets) {
    // Extras on, and every assignment brings a message from the rider.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                            {{QStringLiteral("assign_ms"), QStringLiteral("100")}, {QStringLiteral("start_ms"), QStringLiteral("100")},
                             {QStringLiteral("deliver_ms"), QStringLiteral("100")}, {QStringLiteral("ack_ms"), QStringLiteral("5000")},
                             {QStringLiteral("extras"), QStringLiteral("1")}, {QStringLiteral("assign_message"), QStringLiteral("100")}}));
    const QString saleno = NewSaleNo();
    client.send(DispatchLine(saleno, QStringLiteral("1"), QStringLiteral("01")));
    ASSERT_EQ(client.waitFor(QStringLiteral("TD1020")).value(1), saleno);

    // The store's part to the end of the order's life: the rider's message and every report
    // acknowledged as they come (a card paid at the door brings its approval record last).
    QStringList riderMessage;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 20000) {
        const QStringList line = client.next(500);
        const QString code = line.value(0);
        if (code == QLatin1String("TPHONE002_1")) {
            riderMessage = line;
            client.send(QStringLiteral("TPHONE002_2|demo|%1").arg(line.value(1)));
        } else if ((code == QLatin1String("TD3071") || code == QLatin1String("TD3072")) && line.value(2) == saleno) {
            client.send(QStringLiteral("%1|demo|%2").arg(code, saleno));
            done = code == QLatin1String("TD3071");
        } else if (code == QLatin1String("TD3073") && line.value(2) == saleno) {
            client.send(QStringLiteral("TD3073|demo|%1|%2").arg(saleno, line.value(3)));
            done = true;
        }
    }
    // On failure every line the client has seen is printed.
    ASSERT_TRUE(done) << client.seen.join(QLatin1Char('\n')).toStdString();
    // The rider message has three fields: its code, the rider's phone and the text.
    ASSERT_EQ(riderMessage.size(), 3) << client.seen.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(riderMessage.value(1).startsWith(QStringLiteral("010")));
    EXPECT_TRUE(riderMessage.value(2).contains(QStringLiteral("기사입니다")));

    // The sim took the acknowledgement for the message it sent, expects nothing more, and
    // its journal holds nothing to object to.
    auto outstanding = [](const QJsonObject &state) {
        // A missing key counts as -1, so a state without it keeps the poll running and then fails.
        return state.value(QStringLiteral("rider_acks_outstanding")).toInt(-1);
    };
    QElapsedTimer waited;
    waited.start();
    QJsonObject state = HttpGet(sim.httpPort, QStringLiteral("/_sim/state")).json();
    // Polls the state every 50 ms for up to five seconds, until no rider acknowledgement is
    // outstanding.
    while (outstanding(state) != 0 && waited.elapsed() < 5000) {
        QThread::msleep(50);
        state = HttpGet(sim.httpPort, QStringLiteral("/_sim/state")).json();
    }
    EXPECT_EQ(outstanding(state), 0);
    EXPECT_EQ(state.value(QStringLiteral("violations")).toInt(), 0);
    bool acknowledged = false;
    for (const QJsonObject &rec : sim.journal()) {
        EXPECT_FALSE(rec.contains(QStringLiteral("violations"))) << QJsonDocument(rec).toJson().toStdString();
        // The journal must hold the exact acknowledgement text for this rider's phone.
        acknowledged |= rec.value(QStringLiteral("text")).toString()
                        == QStringLiteral("TPHONE002_2 for rider %1 acknowledged").arg(riderMessage.value(1));
    }
    EXPECT_TRUE(acknowledged);
}

// The items of a change: those of the save without its state and times (param5, 6, 7, 33).
Items EditItems(const QString &saleno, const QString &memo) {
    // Walks the save items in order, so the parameter order and key2 survive. key1 becomes
    // deliveryedit, and param31 takes the new memo.
    Items items;
    for (const auto &item : SaveItems(saleno, QStringLiteral("01"))) {
        const QString k = item.first;
        if (k == QLatin1String("key1"))
            items << qMakePair(k, QStringLiteral("deliveryedit"));
        else if (k == QLatin1String("param31"))
            items << qMakePair(k, memo);
        else if (k != QLatin1String("param5") && k != QLatin1String("param6") && k != QLatin1String("param7")
                 && k != QLatin1String("param33"))
            items << item;
    }
    return items;
}

TEST_F(OrderLife, AChangedOrderSentAgainStaysOneOrderAndRidersCanBeMovedOn) {
    // assign_ms of 600000 keeps the order unassigned for the whole test, so only the resends and
    // the status control act on it.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"), {{QStringLiteral("assign_ms"), QStringLiteral("600000")},
                                                             {QStringLiteral("extras"), QStringLiteral("0")}}));
    const QString saleno = NewSaleNo();
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, SaveItems(saleno, QStringLiteral("01")))));
    client.send(DispatchLine(saleno, QStringLiteral("1"), QStringLiteral("01")));
    ASSERT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", saleno, "ok"}));

    // Changed, then sent again: the same order, with the new memo.
    ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, EditItems(saleno, QStringLiteral("문 앞에 두세요")))));
    EXPECT_EQ(ListRow(sim.httpPort, saleno).value(QStringLiteral("note1")).toString(), QStringLiteral("문 앞에 두세요"));
    // The dispatch resent after the change is answered with "ok". The /_sim/state listing still
    // holds this sale number only once.
    client.send(DispatchLine(saleno, QStringLiteral("1"), QStringLiteral("01")));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", saleno, "ok"}));
    // Sent a third time without a change: a duplicate.
    client.send(DispatchLine(saleno, QStringLiteral("1"), QStringLiteral("01")));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1021")), (QStringList{"TD1021", saleno, "no"}));
    const QJsonObject state = HttpGet(sim.httpPort, QStringLiteral("/_sim/state")).json();
    int dispatched = 0;
    for (const QJsonValue &d : state.value(QStringLiteral("dispatches")).toArray())
        dispatched += d.toObject().value(QStringLiteral("saleno")).toString() == saleno;
    EXPECT_EQ(dispatched, 1);

    // A message to the rider is noted.
    client.send(QStringLiteral("TD1003|demo|01012345678|조심히 오세요"));
    EXPECT_EQ(client.waitFor(QStringLiteral("TPHONE1003_1")).value(1), QStringLiteral("Y"));

    // The control sends the lines of a rider assigned and set off at once.
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/order/status"),
                             {{QStringLiteral("saleno"), QStringLiteral("000000000000")}, {QStringLiteral("status"), QStringLiteral("3")}}));
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/order/status"),
                            {{QStringLiteral("saleno"), saleno}, {QStringLiteral("status"), QStringLiteral("3")}}));
    EXPECT_EQ(client.waitFor(QStringLiteral("TD2200")).value(1), saleno);
    EXPECT_EQ(client.waitFor(QStringLiteral("T030")).value(1), saleno);
    EXPECT_FALSE(sim.control(QStringLiteral("/_sim/order/status"),
                             {{QStringLiteral("saleno"), saleno}, {QStringLiteral("status"), QStringLiteral("2")}}));

    bool noted = false;
    for (const QJsonObject &rec : sim.journal()) {
        EXPECT_FALSE(rec.contains(QStringLiteral("violations"))) << QJsonDocument(rec).toJson().toStdString();
        noted |= rec.value(QStringLiteral("text")).toString().contains(QStringLiteral("to rider 01012345678: 조심히 오세요"));
    }
    EXPECT_TRUE(noted);
}

TEST_F(OrderLife, ASampleOrderIsListedOpenForTheStore) {
    QStringList salenos;
    for (int i = 0; i < 2; ++i) {
        // Each request creates one sample order and answers with its sale number.
        const QJsonObject r = HttpGet(sim.httpPort, QStringLiteral("/_sim/order/sample")).json();
        salenos << r.value(QStringLiteral("saleno")).toString();
    }
    ASSERT_EQ(salenos.size(), 2);
    EXPECT_NE(salenos.at(0), salenos.at(1)); // made in the same second, still two requests
    for (const QString &saleno : salenos) {
        SCOPED_TRACE(saleno.toStdString());
        // A sample has a 12-character sale number and is listed open with status "0", the expected
        // address and a 19-character datetime1.
        EXPECT_EQ(saleno.size(), 12);
        const QJsonObject row = ListRow(sim.httpPort, saleno);
        EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("0"));
        EXPECT_EQ(row.value(QStringLiteral("addr1")).toString(), QStringLiteral("서울 강남구 역삼동"));
        EXPECT_EQ(row.value(QStringLiteral("datetime1")).toString().size(), 19);
    }
}

TEST_F(OrderLife, JournalFlagsMalformedLinesAndWrongKeys) {
    const QString saleno = NewSaleNo();
    // Cutting at the last '|' drops the final field, leaving 30 fields. The sim answers TD1020
    // "no" and journals the field count.
    QString shortLine = DispatchLine(saleno, QStringLiteral("1"), QStringLiteral("01"));
    shortLine.truncate(shortLine.lastIndexOf(QLatin1Char('|')));
    client.send(shortLine);
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", saleno, "no"}));
    // The raw bytes are not valid CP949, and the journal records their hex.
    client.sendBytes(QByteArray("TD2001|demo|\xff\xfe message\n"));
    // The TD1090 round trip comes after the bad lines on the same connection, so the journal is
    // read only once its answer is back.
    client.send(QStringLiteral("TD1090|demo"));
    client.waitFor(QStringLiteral("TD1090"));

    // key2 is fixed to a day other than today, so the request key is wrong and the reply carries
    // results "0".
    Items wrongKey{{QStringLiteral("key1"), QStringLiteral("deliveryload")}, {QStringLiteral("key2"), QStringLiteral("20200101")},
                   {QStringLiteral("param1"), QStringLiteral("demo")}, {QStringLiteral("param3"), QString()},
                   {QStringLiteral("param4"), QStringLiteral("gn01")}, {QStringLiteral("param11"), QString()},
                   {QStringLiteral("param12"), QString()}};
    EXPECT_EQ(HttpPost(sim.httpPort, kLoad2, wrongKey).json().value(QStringLiteral("results")).toString(), QStringLiteral("0"));
    // param4 comes before param1 here, which the journal flags as out of order; the reply itself
    // is not checked.
    Items swapped = ActionItems(QStringLiteral("deliverymsg2"), {{QStringLiteral("param4"), QStringLiteral("gn01")},
                                                            {QStringLiteral("param1"), QStringLiteral("demo")}});
    HttpPost(sim.httpPort, kLoad2, swapped);

    bool malformed = false, notCp949 = false, wrongKeySeen = false, outOfOrder = false;
    for (const QJsonObject &rec : sim.journal()) {
        // The violations array of each record is serialised to JSON text so substring checks can
        // run over all its entries at once.
        const QString v = QJsonDocument(rec.value(QStringLiteral("violations")).toArray()).toJson();
        malformed |= v.contains(QStringLiteral("TD1010 has 30 fields, expected 31"));
        notCp949 |= v.contains(QStringLiteral("not valid CP949")) && rec.value(QStringLiteral("hex")).toString().contains(QStringLiteral("fffe"));
        wrongKeySeen |= v.contains(QStringLiteral("wrong request key")) && rec.value(QStringLiteral("path")).toString() == kLoad2;
        outOfOrder |= v.contains(QStringLiteral("out of order"));
    }
    EXPECT_TRUE(malformed);
    EXPECT_TRUE(notCp949);
    EXPECT_TRUE(wrongKeySeen);
    EXPECT_TRUE(outOfOrder);
}

TEST(AgencySimProcess, StateSurvivesARestart) {
    // The temporary directory lives until the end of the test, and both processes share the state
    // path inside it.
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    const QString saleno = NewSaleNo();
    {
        SimProcess sim;
        ASSERT_TRUE(sim.start(state));
        // The order is saved with card type "03", and the password is changed with the new value
        // given twice in param11 and param12.
        ASSERT_TRUE(Accepted(HttpPost(sim.httpPort, kEdit2, SaveItems(saleno, QStringLiteral("03")))));
        const HttpResult change = HttpPost(sim.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcedit.asp"),
                                           ActionItems(QStringLiteral("companypassedit"),
                                                  {{QStringLiteral("param1"), QStringLiteral("demo")},
                                                   {QStringLiteral("param2"), QStringLiteral("demo1234!")},
                                                   {QStringLiteral("param4"), QStringLiteral("gn01")},
                                                   {QStringLiteral("param11"), QStringLiteral("newpass77")},
                                                   {QStringLiteral("param12"), QStringLiteral("newpass77")}}));
        ASSERT_TRUE(Accepted(change)) << change.body.toStdString();
        // The first process is stopped, and its scope closed, before the second one starts on the
        // same state directory.
        EXPECT_TRUE(sim.stop());
    }
    SimProcess again;
    ASSERT_TRUE(again.start(state));
    // After the restart the saved order is still listed with its card type text, the new password
    // logs in and the old one is refused.
    EXPECT_EQ(ListRow(again.httpPort, saleno).value(QStringLiteral("cardtype_txt")).toString(), QStringLiteral("선결"));
    auto login = [&](const QString &password) {
        return HttpPost(again.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcload.asp"),
                        ActionItems(QStringLiteral("companyload"), {{QStringLiteral("param1"), QStringLiteral("demo")},
                                                               {QStringLiteral("param2"), password},
                                                               {QStringLiteral("param6"), QStringLiteral("x")}}))
            .json().value(QStringLiteral("results")).toString();
    };
    EXPECT_EQ(login(QStringLiteral("newpass77")), QStringLiteral("1"));
    EXPECT_EQ(login(QStringLiteral("demo1234!")), QStringLiteral("0"));
    EXPECT_TRUE(again.stop());
}

// The night surcharge, which the completed list shows and the deposit is charged, by the hour
// of the request.
TEST(AgencySimFees, NightSurchargeByTheHourOfTheRequest) {
    // Stamps at each edge of the night window: 21:59:59 pays nothing, 22:00:00 through 05:59:59
    // pay 500, and 06:00:00 pays nothing again. An empty stamp and an unparsable one both give 0.
    const struct {
        const char *stamp;
        int surcharge;
    } cases[] = {{"2026-12-16 21:59:59", 0}, {"2026-12-16 22:00:00", 500}, {"2026-12-16 23:30:00", 500},
                 {"2026-12-17 05:59:59", 500}, {"2026-12-17 06:00:00", 0}, {"2026-12-17 13:00:00", 0},
                 {"", 0}, {"not a time", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(AgencyState::nightSurcharge(QString::fromLatin1(c.stamp)), c.surcharge) << c.stamp;
}

} // namespace
