/*
 * Checks the DispatchRules timing rules and the reply watchdog at fixed Korea-zone times around
 * 2024-03-05. Schedules are parsed from text by ReadServiceTime and carry one weekday flag.
 * Open-request rows carry only the fields the rules read. The expectations cover millisecond
 * boundaries, the hold-back window when the end precedes the start, the two-hour overdue rule, the
 * urge rule and the watchdog's seventh tick.
 */
#include "dispatch/dispatch_rules.h"
#include "core/clock.h"

#include <gtest/gtest.h>

namespace {

namespace Rules = DispatchRules;

// 2024-03-05 is a Tuesday.
QDateTime At(const char *hhmmss, int day = 5) {
    // Milliseconds let cases sit one millisecond either side of a boundary.
    return QDateTime(QDate(2024, 3, day), QTime::fromString(QLatin1String(hhmmss), "HH:mm:ss.zzz"), Clock::korea());
}

// Only Tuesday's flag is set; other days keep the ServiceSchedule default.
ServiceSchedule Schedule(const char *p1, const char *p2, bool tuesday = true) {
    ServiceSchedule s;
    s.start = ReadServiceTime(QString::fromLatin1(p1));
    s.end = ReadServiceTime(QString::fromLatin1(p2));
    s.days.set(Qt::Tuesday, tuesday);
    return s;
}

TEST(ReconnectRule, ServiceDaysAndHours) {
    // With equal start and end, only the instant 23:59:00.000 is held back. When the end precedes
    // the start, 02:00 to 09:00 is held back with both ends included. A start before the end holds
    // back nothing. A switched-off day never reconnects, and unreadable hours hold nothing back.
    const struct {
        const char *name;
        ServiceSchedule s;
        const char *time;
        bool reconnect;
    } cases[] = {
        {"23:59 both, just before", Schedule("23:59", "23:59"), "23:58:59.999", true},
        {"23:59 both, the instant itself", Schedule("23:59", "23:59"), "23:59:00.000", false},
        {"23:59 both, just after", Schedule("23:59", "23:59"), "23:59:00.001", true},
        {"hold-back 02:00-09:00, at 05:00", Schedule("09:00", "02:00"), "05:00:00.000", false},
        {"hold-back, at 10:00", Schedule("09:00", "02:00"), "10:00:00.000", true},
        {"hold-back, at 01:00", Schedule("09:00", "02:00"), "01:00:00.000", true},
        {"hold-back bounds inclusive (ptime2)", Schedule("09:00", "02:00"), "02:00:00.000", false},
        {"hold-back bounds inclusive (ptime1)", Schedule("09:00", "02:00"), "09:00:00.000", false},
        {"ptime1 before ptime2 never holds back", Schedule("02:00", "09:00"), "05:00:00.000", true},
        {"ptime1 before ptime2, late evening", Schedule("02:00", "09:00"), "22:00:00.000", true},
        {"day without service", Schedule("23:59", "00:00", false), "12:00:00.000", false},
        {"unreadable hours hold nothing back", Schedule("", "x"), "12:00:00.000", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rules::ReconnectAfterDisconnect(c.s, At(c.time)), c.reconnect) << c.name;
}

TEST(ReconnectRule, WeekdayFlagsFollowKoreanDate) {
    ServiceSchedule s = Schedule("23:59", "23:59", false);
    EXPECT_FALSE(Rules::IsServiceDay(s, At("12:00:00.000")));
    EXPECT_TRUE(Rules::IsServiceDay(s, At("12:00:00.000", 6)));
    // 2024-03-05 00:30 in Korea is still Monday in UTC; the Korean day counts.
    EXPECT_FALSE(Rules::IsServiceDay(s, At("00:30:00.000").toUTC()));
}

OpenRequestRow MakeRow(const QString &saleno, const QString &arrival, const QString &requested = {},
                   const QString &rider = {}) {
    OpenRequestRow r;
    r.saleno = saleno;
    r.arrival = arrival;
    r.requestTime = requested;
    r.riderPhone = rider;
    return r;
}

TEST(KeepAliveRule, ReportsRequestsOverdueByMoreThanTwoHours) {
    // A row is reported only when arrival plus two hours is strictly before now, so 09:59 counts
    // at 12:00 but 10:00 does not. Sale numbers are trimmed, blank ones are skipped, and an
    // unreadable arrival skips only that row.
    const QDateTime now = At("12:00:00.000");
    const QList<OpenRequestRow> rows{
        MakeRow(" 1 ", "2024-03-05 09:59"),     // 2 h 1 min past
        MakeRow("2", "2024-03-05 10:01"),       // 1 h 59 min past
        MakeRow("3", "2024-03-05 10:00"),       // exactly 2 h: not before now
        MakeRow("   ", "2024-03-05 08:00"),     // no sale number
        MakeRow("4", "not a time"),             // unreadable: skipped, the pass goes on
        MakeRow("5", "2024-03-05 09:59:59"),    // seconds are read too
    };
    EXPECT_EQ(Rules::OverdueSalenos(rows, now), QStringList({"1", "5"}));
}

TEST(MinuteRule, UrgesRequestsDueSoonWithoutRider) {
    // At 12:00:30, a row is urged when three things hold. Arrival is past or under ten minutes
    // away, so 9.5 minutes counts and 10.5 does not. The request is five minutes old by minute, so
    // 11:55:59 counts and 11:56:00 does not. No rider phone is set, and an 8-digit value counts as
    // none.
    const QDateTime now = At("12:00:30.000");
    const QList<OpenRequestRow> rows{
        MakeRow("A1", "2024-03-05 12:10", "2024-03-05 11:55:59"),                // due in 9.5 min, asked 5 min ago (minute)
        MakeRow("A2", "2024-03-05 12:11", "2024-03-05 11:50:00"),                // due in 10.5 min
        MakeRow("A3", "2024-03-05 11:00", "2024-03-05 11:56:00"),                // asked 4.5 min ago
        MakeRow("A4", "2024-03-05 11:00", "2024-03-05 11:00:00", "01012345678"), // rider assigned
        MakeRow("A5", "2024-03-05 11:00", "2024-03-05 11:00:00", "1234-5678"),   // 8 digits: no rider yet
        MakeRow("A6", "bad", "2024-03-05 11:00:00"),                             // unreadable: skipped
        MakeRow("A7 ", "2024-03-05 11:00", "2024-03-05 11:00:00"),
    };
    EXPECT_EQ(Rules::UrgeSalenos(rows, now), QStringList({"A1", "A5", "A7"}));
}

TEST(MinuteRule, NothingWhenTheFirstRowHasNoRealSaleNumber) {
    // A first row whose sale number is 1 empties the whole result, even though A2 would qualify;
    // an empty list gives nothing too.
    const QDateTime now = At("12:00:00.000");
    const QList<OpenRequestRow> rows{MakeRow("1", "2024-03-05 11:00", "2024-03-05 11:00:00"),
                                     MakeRow("A2", "2024-03-05 11:00", "2024-03-05 11:00:00")};
    EXPECT_TRUE(Rules::UrgeSalenos(rows, now).isEmpty());
    EXPECT_TRUE(Rules::UrgeSalenos({}, now).isEmpty());
}

TEST(ReplyWatchdog, SeventhTickClosesAndAnyLineResets) {
    // The seventh tick without a reset returns true and sets the count to 0. reset starts the
    // count again.
    ReplyWatchdog w;
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(w.tick()) << "tick " << i;
    EXPECT_TRUE(w.tick());
    EXPECT_EQ(w.count(), 0);

    for (int i = 0; i < 5; ++i)
        w.tick();
    w.reset();
    for (int i = 1; i <= 6; ++i)
        EXPECT_FALSE(w.tick()) << "after reset, tick " << i;
    EXPECT_TRUE(w.tick());
}

} // namespace
