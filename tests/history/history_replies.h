/*
 * Builds the JSON objects from which the completed list is read: CompletedRow gives one row with
 * every member the reader needs, and CompletedReply wraps rows and card approvals with a results
 * flag and a records count. Tests change single members of a row to reach each case, then
 * serialize the reply and pass it to the readers.
 */
#pragma once
// Replies of the history server for the history tests: one completed row with every
// member, changed per case, and the deposit rows.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

inline QJsonObject CompletedRow(const QString &saleno, const QString &status = QStringLiteral("1")) {
    QJsonObject row;
    // Sixteen rate and adjustment members, all "0", so no extra charge shows unless a test sets
    // one.
    for (const char *k : {"discount_rate", "rainy_rate", "snow_rate", "accident_rate", "weekend_rate", "dong_rate",
                          "timezone_rate", "callover_rate", "manual_rate", "twotime", "twotime_rate", "modi_price",
                          "modi_time", "saleszone_rate", "addr_charge_rate", "extra_zone_rate"})
        row.insert(QLatin1String(k), QStringLiteral("0"));
    row.insert(QStringLiteral("saleno"), saleno);
    // servertime1 at 10:05:59 and old_calltime1 at 10:30:01 give 25 elapsed minutes once both are
    // cut to the minute.
    row.insert(QStringLiteral("servertime1"), QStringLiteral("2027-03-02 10:05:59"));
    row.insert(QStringLiteral("old_calltime1"), QStringLiteral("2027-03-02 10:30:01"));
    row.insert(QStringLiteral("calltime1"), QStringLiteral("2027-03-02 10:25:00"));
    row.insert(QStringLiteral("amount"), QStringLiteral("15000"));
    row.insert(QStringLiteral("fix"), QStringLiteral("3000"));
    // divided 3,500 over fix 3,000 gives a surcharge of 500 for each row.
    row.insert(QStringLiteral("divided"), QStringLiteral("3500"));
    row.insert(QStringLiteral("card_cash"), QStringLiteral("01"));
    row.insert(QStringLiteral("card_sign"), QStringLiteral("K"));
    // An eight-character approval number and a date with hour and minute are kept; the shorter
    // ones the tests try are emptied by the reader.
    row.insert(QStringLiteral("proval_num"), QStringLiteral("12345678"));
    row.insert(QStringLiteral("proval_date"), QStringLiteral("2027-03-02 10:29"));
    row.insert(QStringLiteral("proval_price"), QStringLiteral("15000"));
    row.insert(QStringLiteral("proval_count"), QStringLiteral("1"));
    row.insert(QStringLiteral("proval_company"), QStringLiteral("신한카드"));
    row.insert(QStringLiteral("addr1"), QStringLiteral("서울 강남구 역삼동"));
    row.insert(QStringLiteral("addr2"), QStringLiteral("123-4"));
    row.insert(QStringLiteral("addr3"), QStringLiteral("2층, 201호"));
    row.insert(QStringLiteral("twotime_saleno"), QString());
    row.insert(QStringLiteral("sawon"), QStringLiteral("김기사"));
    row.insert(QStringLiteral("sawon_tel"), QStringLiteral("010-1234-5678"));
    row.insert(QStringLiteral("distance"), QStringLiteral("1850"));
    row.insert(QStringLiteral("quick_part"), QStringLiteral("1"));
    row.insert(QStringLiteral("part_count"), QStringLiteral("1"));
    row.insert(QStringLiteral("part_money"), QStringLiteral("100"));
    // Status "1" is a completed row; "4" and "6" give the two cancelled kinds.
    row.insert(QStringLiteral("status"), status);
    return row;
}

inline QJsonObject CompletedReply(const QJsonArray &rows, const QJsonArray &cards = {}) {
    return QJsonObject{{QStringLiteral("results"), QStringLiteral("1")},
                       {QStringLiteral("records"), rows.size()},
                       {QStringLiteral("rows"), rows},
                       {QStringLiteral("rows_card"), cards}};
}
