#pragma once
// A busy store's past for the history server: about three months of completed
// deliveries (150 a day by default), made the same way every time from the day itself,
// so the demo and the benchmarks see realistic volume without storing it. Only days
// before today are seeded; today's deliveries are the ones the sim really handled.

#include <QDate>
#include <QJsonArray>

struct HistorySeedSettings {
    int days = 90;     // how many days back from yesterday; 0 turns the seeded past off
    int perDay = 150;  // deliveries a day
};

// Appends the seeded deliveries requested between `from` and `to` (inclusive) to `rows`,
// and the card approvals of the card payments among them to `cards`. Every row adds up:
// "divided" is "fix" plus the surcharges; cancelled rows (status 4 by the store, 6 by the
// agency) carry no fee.
void AppendSeededHistory(const QDate &today, const HistorySeedSettings &settings, const QDate &from,
                         const QDate &to, QJsonArray &rows, QJsonArray &cards);
