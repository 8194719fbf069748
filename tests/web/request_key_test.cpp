/*
 * Checks that the request key is the date read as a yyyymmdd number plus the configured addend,
 * and that the trace number is built the same way with its own addend. It also checks that both
 * follow the Korean calendar day and the server-corrected clock.
 */
#include "core/clock.h"
#include "core/config.h"
#include "web/request_key.h"

#include <gtest/gtest.h>

#include <array>

TEST(RequestKey, DateNumberPlusAddend) {
    struct Case {
        QDate date;
        qint64 addend;
        const char *key;
    };
    // Worked sums: 20261214 + 3517 = 20264731, 20270101 + 98765432 = 119035533, and 20260305 −
    // 20260305 = 0. An invalid date gives an empty key.
    const std::array<Case, 5> cases{{
        {QDate(2026, 12, 14), 0, "20261214"},
        {QDate(2026, 12, 14), 3517, "20264731"},
        {QDate(2027, 1, 1), 98765432, "119035533"},
        {QDate(2026, 3, 5), -20260305, "0"},
        {QDate(), 3517, ""},
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Config config;
        config.setRequestKeyAddend(c.addend);
        // Setting the trace addend one above the key addend makes every valid trace number exactly
        // the key plus one.
        config.setTraceNoAddend(c.addend + 1);
        EXPECT_EQ(RequestKey(c.date, config), QString::fromLatin1(c.key));
        if (c.date.isValid())
            EXPECT_EQ(TraceNumber(c.date, config).toLongLong(),
                      QString::fromLatin1(c.key).toLongLong() + 1);
        else
            EXPECT_TRUE(TraceNumber(c.date, config).isEmpty());
    }
}

TEST(RequestKey, TodayChangesAtKoreanMidnight) {
    Config config;
    config.setRequestKeyAddend(1000);
    config.setTraceNoAddend(7);
    // 23:59:59 in Seoul on 14 December is still 14:59:59 UTC.
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(14, 59, 59), Qt::UTC));
    // 20261214 + 1000 = 20262214 for the key and 20261214 + 7 = 20261221 for the trace number; one
    // second later both read the 15th.
    EXPECT_EQ(RequestKey(clock, config), QStringLiteral("20262214"));
    EXPECT_EQ(TraceNumber(clock, config), QStringLiteral("20261221"));
    clock.advanceMs(1000);
    EXPECT_EQ(RequestKey(clock, config), QStringLiteral("20262215"));
    EXPECT_EQ(TraceNumber(clock, config), QStringLiteral("20261222"));
}

TEST(RequestKey, FollowsTheServerCorrectedClock) {
    Config config;
    config.setRequestKeyAddend(5);
    ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC)); // 21:00 KST
    // 12:00 UTC is 21:00 in Seoul, still the 14th, so 20261214 + 5 = 20261219.
    EXPECT_EQ(RequestKey(clock, config), QStringLiteral("20261219"));
    // The server says it is already past midnight: the key follows the server's day.
    clock.setServerTime(QDateTime(QDate(2026, 12, 15), QTime(0, 10)));
    // The server's 15th gives 20261215 + 5 = 20261220, even though the manual clock is unchanged.
    EXPECT_EQ(RequestKey(clock, config), QStringLiteral("20261220"));
}
