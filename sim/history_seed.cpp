/*
 * Generates past delivery rows and card approvals for the history server from nothing but each
 * day's date. Every day gets its own random generator seeded from that day, so the same day always
 * yields the same rows, times, fees and approvals. Requests are spread over 10:00 to 23:59,
 * sorted, and numbered in order. The fee fields are derived from status, distance, day and hour,
 * so that "divided" equals "fix" plus the surcharges.
 */
#include "history_seed.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>

namespace {

// Fixed text pools, picked by index with gen.bounded using each pool's exact length.
const char *const kStreets[] = {"서울 강남구 역삼동", "서울 강남구 논현동", "서울 강남구 삼성동",
                                "서울 강남구 대치동", "서울 서초구 서초동", "서울 강남구 도곡동"};
const char *const kRiders[] = {"김민수", "이준호", "박서연", "최지훈", "정예린", "한도윤"};
const char *const kCompanies[] = {"신한카드", "국민카드", "삼성카드", "현대카드", "BC카드"};

// Amounts are sent as plain decimal strings with no separators.
QString Money(int n) { return QString::number(n); }

} // namespace

void AppendSeededHistory(const QDate &today, const HistorySeedSettings &settings, const QDate &from,
                         const QDate &to, QJsonArray &rows, QJsonArray &cards) {
    // A zero or negative setting turns the seeded history off.
    if (settings.days <= 0 || settings.perDay <= 0)
        return;
    // The range is clipped to the last `days` days before today, ending yesterday; if `from` falls
    // after that end, the loop does not run.
    const QDate first = std::max(from, today.addDays(-settings.days));
    const QDate last = std::min(to, today.addDays(-1));
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // The seed is the Julian day number times a constant, cut to 32 bits. Values come from the
        // order of the draws, so adding, removing or reordering any gen.bounded call below changes
        // every later value of that day.
        QRandomGenerator gen(static_cast<quint32>(day.toJulianDay() * 2654435761ULL));
        QList<int> minutes; // request times of the day, 10:00 to 23:59, in order
        for (int i = 0; i < settings.perDay; ++i)
            minutes << 600 + static_cast<int>(gen.bounded(840));
        // Sorting puts the requests in time order, so the sale number counter follows the request
        // time.
        std::sort(minutes.begin(), minutes.end());
        for (int i = 0; i < settings.perDay; ++i) {
            const QDateTime requested(day, QTime(minutes[i] / 60, minutes[i] % 60, static_cast<int>(gen.bounded(60))));
            const int roll = static_cast<int>(gen.bounded(100));
            // Rolls 0 to 2 give status 4 (3%), roll 3 gives 6 (1%), and the rest give 1, which is
            // completed.
            const QString status = roll < 3 ? QStringLiteral("4") : roll < 4 ? QStringLiteral("6") : QStringLiteral("1");
            const bool done = status == QLatin1String("1");
            const int pay = static_cast<int>(gen.bounded(10)); // 0-5 cash, 6-8 card, 9 prepaid
            const QString cardCash = pay < 6 ? QStringLiteral("01") : pay < 9 ? QStringLiteral("02") : QStringLiteral("03");
            const QString cardSign = pay < 6 ? QStringLiteral("K") : pay < 9 ? QStringLiteral("C") : QStringLiteral("A");
            // 8000 to 45000 in steps of 500 (8000 + 500*74 at most).
            const int amount = 8000 + 500 * static_cast<int>(gen.bounded(75));
            const int distance = 300 + static_cast<int>(gen.bounded(3200));
            const int fix = done ? 3000 : 0;
            // With distance at most 3499, (distance - 1500) / 1000 is at most 1. So 2600 m gives
            // 500 and 2001 m gives 0, and this surcharge is only ever 0 or 500.
            const int far = done && distance > 2000 ? 500 * ((distance - 1500) / 1000) : 0;
            // Days 9, 18 and 27 of each month count as rainy.
            const int rain = done && day.day() % 9 == 0 ? 500 : 0;
            const int night = done && requested.time().hour() >= 22 ? 500 : 0;
            // dayOfWeek 6 and 7 are Saturday and Sunday.
            const int weekend = done && day.dayOfWeek() >= 6 ? 300 : 0;
            // Every term is zero unless the row is completed, so cancelled rows carry a fee of 0.
            const int divided = fix + far + rain + night + weekend;
            // The date, then the 1-based index padded to four digits, then "7": the first row of a
            // day ends in "00017".
            const QString saleno = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'))
                + QStringLiteral("7");
            // The completion time is 15 to 50 minutes after the request.
            const QDateTime completed = requested.addSecs(60 * (15 + static_cast<int>(gen.bounded(36))));
            const int rider = static_cast<int>(gen.bounded(6));
            // Only completed rows with card sign C (pay 6 to 8) get an approval number, a company
            // and an entry in `cards`.
            const bool card = done && cardSign == QLatin1String("C");
            const QString approval = card ? QStringLiteral("%1").arg(gen.bounded(100000000), 8, 10, QLatin1Char('0')) : QString();
            const QString company = card ? QString::fromUtf8(kCompanies[gen.bounded(5)]) : QString();
            const QString stamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
            // More draws happen inside this initializer, for the address fields; their order is
            // part of the daily sequence as well.
            rows.append(QJsonObject{
                {QStringLiteral("saleno"), saleno}, {QStringLiteral("servertime1"), requested.toString(stamp)},
                {QStringLiteral("amount"), Money(amount)}, {QStringLiteral("fix"), Money(fix)},
                {QStringLiteral("divided"), Money(divided)}, {QStringLiteral("card_cash"), cardCash},
                {QStringLiteral("card_sign"), done ? cardSign : QString()},
                {QStringLiteral("proval_num"), approval},
                {QStringLiteral("proval_date"), card ? completed.toString(stamp) : QString()},
                {QStringLiteral("proval_price"), Money(card ? amount : 0)},
                {QStringLiteral("proval_count"), Money(card ? 1 : 0)}, {QStringLiteral("proval_company"), company},
                {QStringLiteral("addr1"), QString::fromUtf8(kStreets[gen.bounded(6)])},
                {QStringLiteral("addr2"), QStringLiteral("%1-%2").arg(100 + gen.bounded(800)).arg(1 + gen.bounded(30))},
                {QStringLiteral("addr3"), QStringLiteral("%1층, %2호").arg(1 + gen.bounded(9)).arg(101 + gen.bounded(20))},
                {QStringLiteral("discount_rate"), Money(far)}, {QStringLiteral("rainy_rate"), Money(rain)},
                {QStringLiteral("snow_rate"), QStringLiteral("0")}, {QStringLiteral("accident_rate"), Money(night)},
                {QStringLiteral("weekend_rate"), Money(weekend)}, {QStringLiteral("dong_rate"), QStringLiteral("0")},
                {QStringLiteral("timezone_rate"), QStringLiteral("0")}, {QStringLiteral("callover_rate"), QStringLiteral("0")},
                {QStringLiteral("manual_rate"), QStringLiteral("0")}, {QStringLiteral("twotime"), QStringLiteral("0")},
                {QStringLiteral("twotime_rate"), QStringLiteral("0")}, {QStringLiteral("twotime_saleno"), QString()},
                {QStringLiteral("calltime1"), requested.addSecs(20 * 60).toString(stamp)},
                {QStringLiteral("sawon"), QString::fromUtf8(kRiders[rider])},
                {QStringLiteral("sawon_tel"), QStringLiteral("010-55%1-%2").arg(rider).arg(1000 + rider * 1111)},
                {QStringLiteral("distance"), Money(distance)}, {QStringLiteral("modi_price"), QStringLiteral("0")},
                {QStringLiteral("modi_time"), QStringLiteral("0")}, {QStringLiteral("quick_part"), QStringLiteral("1")},
                {QStringLiteral("part_count"), Money(done ? 1 : 0)}, {QStringLiteral("part_money"), Money(done ? 100 : 0)},
                {QStringLiteral("status"), status}, {QStringLiteral("saleszone_rate"), QStringLiteral("0")},
                {QStringLiteral("addr_charge_rate"), QStringLiteral("0")}, {QStringLiteral("extra_zone_rate"), QStringLiteral("0")},
                {QStringLiteral("old_calltime1"), done ? completed.toString(stamp) : QString()}});
            // The approval repeats the row's time, number, amount and company and links to it by
            // saleno; canceldate is always empty.
            if (card)
                cards.append(QJsonObject{{QStringLiteral("provaldate"), completed.toString(stamp)},
                                         {QStringLiteral("provalnum"), approval},
                                         {QStringLiteral("provalprice"), Money(amount)},
                                         {QStringLiteral("provalcompany"), company},
                                         {QStringLiteral("canceldate"), QString()},
                                         {QStringLiteral("saleno"), saleno}});
        }
    }
}
