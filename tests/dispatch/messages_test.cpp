/*
 * Checks the exact text of the outgoing dispatch line builders. Each builder runs on fixed inputs
 * and its result is compared character for character, newline included. The cases show how values
 * are cleaned: trimmed, stripped of separator and symbol characters, and sent as x or 0 when
 * empty. DispatchOrder has its own tests, and DispatchFraming::SplitFields counts its fields.
 * Times are built in the Korea zone so the expected stamps do not depend on the host zone.
 */
#include "dispatch/dispatch_framing.h"
#include "dispatch/dispatch_messages.h"
#include "core/clock.h"

#include <gtest/gtest.h>

namespace {

namespace M = DispatchMessages;

// One table row. name labels a failure, built holds the builder's result as computed when the
// table is made, and expected holds the whole line.
struct BuildCase {
    const char *name;
    QString built;
    QString expected;
};

// Builds the time in Clock::korea(), so derived stamps such as 240305140709 for 2024-03-05
// 14:07:09 match the literals.
QDateTime Korean(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Clock::korea());
}

// The expected lines show the cleaning applied here: now becomes 240305140709, arrival becomes
// 14:37 and 23,000 becomes 23000. The padded addr1 is trimmed and the empty addr2 is sent as x.
M::FeeRequest MakeFeeRequest(const QString &x, const QString &y) {
    M::FeeRequest r;
    r.storeid = "S100";
    r.terminalid = "S100-pc";
    r.now = Korean(2024, 3, 5, 14, 7, 9);
    r.arrival = Korean(2024, 3, 5, 14, 37);
    r.amount = "23,000";
    r.distance = "1234.5";
    r.addr1 = QStringLiteral(" 역삼동 ");
    r.addr2 = "";
    r.addr3 = "101-2";
    r.x = x;
    r.y = y;
    return r;
}

TEST(DispatchMessages, EveryBuilderGivesTheExactLine) {
    // Notable rows. The address request strips the pipes of ||| (leaving x) and the & of 1&2. With
    // y empty, the fee request sends 0 for both y and the distance. An empty precheck sale number
    // goes out as one space, and a^ loses its caret. The agency text loses *, #, + and $ and is
    // then trimmed. A newline inside a value becomes a space, so one value cannot begin a second
    // line.
    const BuildCase cases[] = {
        {"CONN", M::Conn("S100", "S100-pc"), "CONN|S100|S100-pc\n"},
        {"balance", M::BalanceRequest("S100"), "TD1090|S100\n"},
        {"overdue trims the sale number", M::OverdueReport("S100", " 240305140709 "), "TD4001|S100|240305140709\n"},
        {"urge", M::UrgeRequest("S100", "240305140709 "), "TD4002|S100|240305140709\n"},
        {"server time", M::ServerTimeRequest("S100"), "TD3000|S100\n"},
        {"address request", M::AddressRequest("S100", "S100-pc", QStringLiteral("역삼동"), "|||", "1&2"),
         QStringLiteral("TD1006|S100|S100-pc|역삼동|x|12|quenby\n")},
        {"fee request", M::FeeRequestLine(MakeFeeRequest("312345.5", "545678")),
         QStringLiteral("TD7004|S100|240305140709|23000|1234.5|14:37|역삼동|x|101-2|312345.5|545678|S100-pc\n")},
        {"fee request without position", M::FeeRequestLine(MakeFeeRequest("3123", "")),
         QStringLiteral("TD7004|S100|240305140709|23000|0|14:37|역삼동|x|101-2|3123|0|S100-pc\n")},
        {"precheck of a new request", M::Precheck("S100", "", "a", "b", "c", "1", "2"),
         "TD1000|S100| |a|b|c|1|2\n"},
        {"precheck from the list", M::Precheck("S100", "240305140709", "a^", "", "", "", ""),
         "TD1000|S100|240305140709|a|x|x|0|0\n"},
        {"agency message", M::AgencyMessage("S100", "  call me* #1+ $ "), "TD2001|S100|call me 1\n"},
        {"rider message", M::RiderMessageLine("S100", "01012345678", "wait&see"), "TD1003|S100|01012345678|waitsee\n"},
        {"rider ack", M::RiderMessageAck("S100", " 01012345678 "), "TPHONE002_2|S100|01012345678\n"},
        {"cancellation ack", M::CancellationAck("S100", "240305140709"), "TD1070|S100|240305140709\n"},
        {"denial ack", M::DenialAck("S100", "240305140709"), "TD1050|S100|240305140709\n"},
        {"completion ack keeps the code", M::CompletionAck("TD3072", "S100", "240305140709"),
         "TD3072|S100|240305140709\n"},
        {"card record ack", M::CardRecordAck("S100", "240305140709", "77881"), "TD3073|S100|240305140709|77881\n"},
        {"a line break in a value cannot end the line", M::AddressRequest("S100", "S100-pc", "a\nTD9999", "b", "c"),
         "TD1006|S100|S100-pc|a TD9999|b|c|quenby\n"},
    };
    for (const BuildCase &c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
}

// When cleaning leaves nothing, the builder returns an empty string instead of a line. This covers
// symbol-only agency text, a blank rider text and a blank rider phone.
TEST(DispatchMessages, EmptyMessagesAreNotBuilt) {
    EXPECT_TRUE(M::AgencyMessage("S100", " *|# ").isEmpty());
    EXPECT_TRUE(M::RiderMessageLine("S100", "01012345678", "  ").isEmpty());
    EXPECT_TRUE(M::RiderMessageLine("S100", " ", "hello").isEmpty());
}

// The x of 312000.75 is truncated to 312000 in the order line, and the empty addr3 is sent as x.
DispatchStoreInfo Store() {
    DispatchStoreInfo s;
    s.identity.storeid = "S100";
    s.identity.terminalid = "S100-pc";
    s.profile.company = QStringLiteral("맛있는 치킨");
    s.profile.tel1 = "02-555-1234";
    s.profile.addr1 = QStringLiteral("서울 강남구");
    s.profile.addr2 = QStringLiteral("역삼동");
    s.profile.addr3 = "";
    s.profile.position = StorePosition{"312000.75", "545000"};
    return s;
}

// The memo loses its & but keeps its padding spaces. 1234.5 and 312345.5 are truncated to 1234 and
// 312345, and the empty buildingNo goes out as x.
DispatchOrderFields MakeOrder() {
    DispatchOrderFields o;
    o.saleno = "240305140709";
    o.requestStamp = "2024-03-05 14:07:10";
    o.memo = QStringLiteral(" 문 앞에 & 두세요 ");
    o.amount = "23000";
    o.paymentType = "02";
    o.arrival = "2024-03-05 14:37:10";
    o.fee = "3500";
    o.safeNumber = "050712345678";
    o.addr1 = QStringLiteral("서울 강남구");
    o.addr2 = QStringLiteral("역삼동");
    o.addr3 = "101-2";
    o.distance = "1234.5";
    o.x = "312345.5";
    o.y = "545678";
    o.roadName = QStringLiteral("테헤란로");
    o.buildingNo = "";
    return o;
}

TEST(DispatchMessages, DispatchOrderHasThirtyOneFields) {
    const QString line = M::DispatchOrder(Store(), MakeOrder());
    EXPECT_EQ(line, QStringLiteral("TD1010|S100|240305140709|2024-03-05 14:07:10|맛있는 치킨|02-555-1234|서울 강남구|"
                                   "역삼동|x|S100-pc|1|1| 문 앞에  두세요 |77|3|23000|02| 문 앞에  두세요 |"
                                   "2024-03-05 14:37:10|3500|050712345678|서울 강남구|역삼동|101-2|1234|312000|"
                                   "545000|312345|545678|테헤란로|x\n"));
    // chopped(1) drops the trailing newline before counting; both order variants keep 31 fields.
    EXPECT_EQ(DispatchFraming::SplitFields(line.chopped(1)).size(), 31);
}

// A cancellation writes 4 in both status fields and a fixed marker in place of the first memo
// copy. The fee and the empty safe number become 0, and the empty payment type becomes 01.
TEST(DispatchMessages, CancellationMarksItselfAndSendsNoFee) {
    DispatchOrderFields o = MakeOrder();
    o.cancellation = true;
    o.paymentType = "";
    o.safeNumber = "";
    const QString line = M::DispatchOrder(Store(), o);
    EXPECT_EQ(line, QStringLiteral("TD1010|S100|240305140709|2024-03-05 14:07:10|맛있는 치킨|02-555-1234|서울 강남구|"
                                   "역삼동|x|S100-pc|4|4|>> 주문취소 <<|77|3|23000|01| 문 앞에  두세요 |"
                                   "2024-03-05 14:37:10|0|0|서울 강남구|역삼동|101-2|1234|312000|"
                                   "545000|312345|545678|테헤란로|x\n"));
    EXPECT_EQ(DispatchFraming::SplitFields(line.chopped(1)).size(), 31);
}

// A full stored stamp is returned unchanged. Otherwise, including the partial 2024-03, the stamp
// is built from now, with the date moved back one day before 05:00. For example, 2024-03-01 00:30
// gives 2024-02-29 00:30.
TEST(DispatchMessages, RequestStampForListRowUsesTheBusinessDate) {
    const struct {
        const char *name;
        QString stored;
        QDateTime now;
        QString expected;
    } cases[] = {
        {"stored time kept", "2024-03-04 23:10:00", Korean(2024, 3, 5, 4, 59), "2024-03-04 23:10:00"},
        {"before 05:00 is yesterday", "", Korean(2024, 3, 5, 4, 59), "2024-03-04 04:59"},
        {"from 05:00 is today", "2024-03", Korean(2024, 3, 5, 5, 0), "2024-03-05 05:00"},
        {"across a month", "", Korean(2024, 3, 1, 0, 30), "2024-02-29 00:30"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M::RequestStampForListRow(c.stored, c.now), c.expected) << c.name;
}

} // namespace
