/*
 * Checks the readers that turn a split incoming dispatch line into typed values. Each test splits
 * a literal with DispatchFraming::SplitFields, passes the fields to one DispatchRead function and
 * asserts what it extracts. The readers trim text, give 0 for empty numbers and std::nullopt for
 * numbers beyond int. Some flags depend on a field's value, others only on how many fields the
 * line has. MissingField, tested last, gives per code the index of the first field its handling
 * lacks.
 */
#include "dispatch/dispatch_framing.h"
#include "dispatch/dispatch_readers.h"
#include "core/numbers.h"
#include "core/clock.h"

#include <gtest/gtest.h>

namespace {

namespace R = DispatchRead;

QStringList Fields(const QString &line) { return DispatchFraming::SplitFields(line); }

// N refuses, and only the reason D also closes the day. A Y answer reads balance and handling from
// fields 2 and 3, and a seventh field of 1 marks the store prepaid. A Y line that ends after field
// 3 reads as not prepaid.
TEST(DispatchReaders, PrecheckAnswer) {
    const R::PrecheckAnswer closed = R::ReadPrecheckAnswer(Fields("TD1000|N|D"));
    EXPECT_TRUE(closed.refused);
    EXPECT_TRUE(closed.closedForDay);
    const R::PrecheckAnswer unknown = R::ReadPrecheckAnswer(Fields("TD1000|N|X"));
    EXPECT_TRUE(unknown.refused);
    EXPECT_FALSE(unknown.closedForDay);
    const R::PrecheckAnswer ok = R::ReadPrecheckAnswer(Fields("TD1000|Y|150000|C|a|b|c|1"));
    EXPECT_FALSE(ok.refused);
    EXPECT_EQ(ok.balance, "150000");
    EXPECT_EQ(ok.handling, "C");
    EXPECT_TRUE(ok.prepaidStore);
    EXPECT_FALSE(R::ReadPrecheckAnswer(Fields("TD1000|Y|150000|P")).prepaidStore);
}

// The rows fix three rules. riderMessages is set only when field 1 is 1, so x reads as false.
// hasAssigned is set whenever a fourth field exists, whatever it holds. showCounters is set when
// field 2 or field 3 is 1.
TEST(DispatchReaders, FeatureSwitchesAndCounterLabel) {
    const struct {
        const char *line;
        bool rider;
        bool hasAssigned;
        bool show;
    } cases[] = {
        {"TD1002|1|1|0", true, true, true},
        {"TD1002|0|0|1", false, true, true},
        {"TD1002|x|0|0", false, true, false},
        {"TD1002|1|0", true, false, false},
        {"TD1002|1|1", true, false, true},
    };
    for (const auto &c : cases) {
        const R::FeatureSwitches s = R::ReadFeatureSwitches(Fields(c.line));
        EXPECT_EQ(s.riderMessages, c.rider) << c.line;
        EXPECT_EQ(s.hasAssigned, c.hasAssigned) << c.line;
        EXPECT_EQ(s.showCounters(), c.show) << c.line;
    }
}

TEST(DispatchReaders, AnswersToOrders) {
    EXPECT_TRUE(R::RiderMessageDelivered(Fields("TPHONE1003_1|Y")));
    EXPECT_FALSE(R::RiderMessageDelivered(Fields("TPHONE1003_1|N")));

    // An empty trailing y reads as 0, while x is kept as sent.
    const R::Coordinates c = R::ReadCoordinates(Fields("TD1006|312345|"));
    EXPECT_EQ(c.x, "312345");
    EXPECT_EQ(c.y, "0");

    // ok in field 2 is success and no is failure. A fourth field of 4 marks the answer as a
    // cancellation.
    const R::DispatchAnswer ok = R::ReadDispatchAnswer(Fields("TD1020|240305140709|ok"));
    EXPECT_EQ(ok.saleno, "240305140709");
    EXPECT_FALSE(ok.failed);
    EXPECT_FALSE(ok.cancellation);
    const R::DispatchAnswer cancel = R::ReadDispatchAnswer(Fields("TD1020|240305140709|ok|4"));
    EXPECT_TRUE(cancel.cancellation);
    EXPECT_TRUE(R::ReadDispatchAnswer(Fields("TD1020|240305140709|no")).failed);

    EXPECT_TRUE(R::ReadDuplicateAnswer(Fields("TD1021|1|no")).duplicate);
    EXPECT_FALSE(R::ReadDuplicateAnswer(Fields("TD1021|1|ok")).duplicate);
    EXPECT_EQ(R::DeniedSaleno(Fields("TD1050|240305140709")), "240305140709");

    // Field 1 is skipped. 3,500 loses its comma, and 2500.7 is truncated to 2500 rather than
    // rounded.
    const R::FeeAnswer fee = R::ReadFeeAnswer(Fields("TD7005|x|3,500|2500.7"));
    EXPECT_EQ(fee.fee, "3500");
    EXPECT_EQ(fee.limit, "2500");
}

// A line without field 1 gives 0. 99999999999 lies beyond int, so it gives no value rather than a
// wrapped number.
TEST(DispatchReaders, BalanceIgnoresLeadingBlanksAndRejectsOverflow) {
    EXPECT_EQ(R::Balance(Fields("TD1090|  152000")), std::optional<int>(152000));
    EXPECT_EQ(R::Balance(Fields("TD1090")), std::optional<int>(0));
    EXPECT_FALSE(R::Balance(Fields("TD1090|99999999999")).has_value());
}

// TD1200 is silent with exactly five fields, and a sixth field turns that off. TD2100 is silent
// with exactly three fields, and its padded minutes are trimmed.
TEST(DispatchReaders, SilentVariantsDependOnTheFieldCount) {
    EXPECT_TRUE(R::ReadTimeChange(Fields("TD1200|msg|240305140709|15:30|1")).silent);
    EXPECT_FALSE(R::ReadTimeChange(Fields("TD1200|msg|240305140709|15:30|1|extra")).silent);
    const R::TimeChange t = R::ReadTimeChange(Fields("TD1200|msg|240305140709|15:30"));
    EXPECT_EQ(t.text, "msg");
    EXPECT_EQ(t.saleno, "240305140709");
    EXPECT_EQ(t.newTime, "15:30");

    const R::Delay silent = R::ReadDelay(Fields("TD2100|20 |1"));
    EXPECT_TRUE(silent.silent);
    EXPECT_EQ(silent.minutes, "20");
    EXPECT_FALSE(R::ReadDelay(Fields("TD2100|20|1|x")).silent);
    EXPECT_EQ(R::ExtraMinutes(Fields("TD2101|15")), std::optional<int>(15));
    EXPECT_FALSE(R::ExtraMinutes(Fields("TD2101|99999999999")).has_value());
}

TEST(DispatchReaders, RiderAndDeliveryEvents) {
    const R::RiderAssigned a = R::ReadRiderAssigned(Fields("TD2200|240305140709|01099998888|R7"));
    EXPECT_EQ(a.saleno, "240305140709");
    EXPECT_EQ(a.riderPhone, "01099998888");
    EXPECT_EQ(a.riderField, "R7");
    const R::RiderMessage m = R::ReadRiderMessage(Fields(QStringLiteral("TPHONE002_1|01099998888|곧 도착")));
    EXPECT_EQ(m.riderPhone, "01099998888");
    EXPECT_EQ(m.text, QStringLiteral("곧 도착"));
    const R::DeliveryStarted s = R::ReadDeliveryStarted(Fields("T030|240305140709|x|1"));
    EXPECT_EQ(s.saleno, "240305140709");
    EXPECT_EQ(s.state, "1");

    // The payment type is read from index 23, after twenty fields f3 to f22, and the code is read
    // back from field 0.
    QStringList done{"TD3071", "S100", "240305140709"};
    for (int i = 3; i < 23; ++i)
        done << QStringLiteral("f%1").arg(i);
    done << "C";
    const R::Delivered d = R::ReadDelivered(done);
    EXPECT_EQ(d.code, "TD3071");
    EXPECT_EQ(d.saleno, "240305140709");
    EXPECT_EQ(d.paymentType, "C");
}

TEST(DispatchReaders, ServerTime) {
    // The server time arrives as Korea time in yyyy-MM-dd:HH:mm:ss, and a leading blank is
    // allowed. 03:10 on 03-05 in Korea is 18:10 UTC on 03-04. A space separator, month 13 or
    // missing seconds each give no value.
    const auto t = R::ReadServerTime(Fields("TD3000| 2024-03-05:03:10:00"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->toUTC(), QDateTime(QDate(2024, 3, 4), QTime(18, 10), QTimeZone::utc()));
    EXPECT_FALSE(R::ReadServerTime(Fields("TD3000|2024-03-05 03:10:00")).has_value());
    EXPECT_FALSE(R::ReadServerTime(Fields("TD3000|2024-13-05:03:10:00")).has_value());
    EXPECT_FALSE(R::ReadServerTime(Fields("TD3000|2024-03-05:03:10")).has_value());
}

// Field 5 decides both results. Seven characters are readable and six are not. 1411215 counts as
// before logging and 1411220 does not.
TEST(DispatchReaders, CardRecordDateRule) {
    const struct {
        const char *line;
        bool readable;
        bool beforeLogging;
    } cases[] = {
        {"TD3073|S|240305140709|77881|A|1411215|B|C", true, true},
        {"TD3073|S|240305140709|77881|A|1411220|B|C", true, false},
        {"TD3073|S|240305140709|77881|A|240305|B|C", false, false},
    };
    for (const auto &c : cases) {
        const R::CardRecord r = R::ReadCardRecord(Fields(c.line));
        EXPECT_EQ(r.readable(), c.readable) << c.line;
        if (r.readable()) {
            EXPECT_EQ(r.beforeLogging(), c.beforeLogging) << c.line;
        }
    }
    // f2 to f7 copy fields 2 to 7 unchanged.
    const R::CardRecord r = R::ReadCardRecord(Fields("TD3073|S|a|b|c|d1234567|e|f"));
    EXPECT_EQ(QStringList({r.f2, r.f3, r.f4, r.f5, r.f6, r.f7}), QStringList({"a", "b", "c", "d1234567", "e", "f"}));
}

TEST(DispatchReaders, AddressCorrectionAndCounters) {
    // The sale number and address parts are trimmed, and the x in field 6 reads as 0 for fourth.
    const R::AddressCorrection a = R::ReadAddressCorrection(Fields(QStringLiteral("TD5001|S|240305140709 |강남구 |역삼동|12-3 |x")));
    EXPECT_EQ(a.saleno, "240305140709");
    EXPECT_EQ(a.addr1, QStringLiteral("강남구"));
    EXPECT_EQ(a.addr3, "12-3");
    EXPECT_EQ(a.fourth, "0");
    const R::Counters c = R::ReadCounters(Fields("TD3011|a|b|5|2"));
    EXPECT_EQ(c.inProgress, "5");
    EXPECT_EQ(c.waiting, "2");
}

// A field that is empty counts as lacking, so TD1020||240305140709 still answers 2; so does a
// TD1090 value that is not a number. INT_MAX passes for TD2101. TD3073|S, TD1002|0, an unknown
// code and an empty line give no value.
TEST(DispatchReaders, MissingFieldNamesTheFirstFieldTheHandlingLacks) {
    const struct {
        const char *line;
        std::optional<int> missing;
    } cases[] = {
        {"TD1020|240305140709", 2},
        {"TD1020||240305140709", 2}, // an empty field does not count
        {"TD1020|240305140709|no", std::nullopt},
        {"TD1090", 1},
        {"TD1090|abc", 1},
        {"TD1090|  152000", std::nullopt},
        {"TD2101|2147483647", std::nullopt},
        {"TD1200|msg|240305140709", 3},
        {"T030|240305140709", 2},
        {"TD5001|S|240305140709|a", 4},
        {"TD3073|S", std::nullopt},   // its own length rule decides
        {"TD1002|0", std::nullopt},
        {"TD9999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::MissingField(Fields(QString::fromLatin1(c.line))), c.missing) << c.line;
}

} // namespace
