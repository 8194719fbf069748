#include "history/history_rules.h"

#include "core/display_formats.h"
#include "core/numbers.h"
#include "core/wire_text.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdlib>

namespace history {

namespace {

// Reply member of each column of the completed list; empty for the columns made otherwise.
const char *const kMembers[CompletedColumnCount] = {
    nullptr, "saleno", "servertime1", "amount", "fix", nullptr, "divided", nullptr, nullptr, nullptr,
    nullptr, nullptr, "addr1", "addr2", "addr3", "discount_rate", "rainy_rate", "snow_rate", "accident_rate",
    "weekend_rate", "dong_rate", "timezone_rate", "callover_rate", "manual_rate", "twotime", "twotime_rate",
    "twotime_saleno", "calltime1", nullptr, "distance", "modi_price", "modi_time", "quick_part", "part_count",
    "part_money", "status", "saleszone_rate", "addr_charge_rate", "extra_zone_rate", nullptr, nullptr,
};

// A member of a row as trimmed text; a missing member makes the reply unreadable.
QString field(const QJsonObject &row, const char *name) {
    const auto it = row.constFind(QLatin1String(name));
    if (it == row.constEnd())
        throw web::MissingMember(QString::fromLatin1(name));
    return web::jsonValueText(*it).trimmed();
}

// The elements of an array member as objects; a missing member, or fewer than `count`
// elements, or an element that is no object makes the reply unreadable.
QJsonArray elements(const web::WebReply &reply, const char *name, int count) {
    const QJsonArray array = reply.object().value(QLatin1String(name)).toArray();
    if (array.size() < count)
        throw web::MissingMember(QString::fromLatin1(name));
    return array;
}

QJsonObject elementAt(const QJsonArray &array, int i, const char *name) {
    const QJsonValue v = array.at(i);
    if (!v.isObject())
        throw web::MissingMember(QString::fromLatin1(name) + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    return v.toObject();
}

// Two digits at pos; -1 when they are not digits.
int number(const QString &t, int pos, int width) {
    int n = 0;
    for (int i = pos; i < pos + width; ++i) {
        const QChar c = t.at(i);
        if (!c.isDigit())
            return -1;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// "yyyy-MM-dd HH:mm:ss" read by position, the common case of the server's stamps.
QDateTime fastStamp(const QString &t) {
    if (t.size() != 19 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-') || t.at(10) != QLatin1Char(' ')
        || t.at(13) != QLatin1Char(':') || t.at(16) != QLatin1Char(':'))
        return {};
    const QDate d(number(t, 0, 4), number(t, 5, 2), number(t, 8, 2));
    const QTime time(number(t, 11, 2), number(t, 14, 2), number(t, 17, 2));
    if (!d.isValid() || !time.isValid())
        return {};
    return QDateTime(d, time, Qt::UTC); // a wall-clock text: no zone rules to apply
}

bool resultsOk(const web::WebReply &reply) {
    return reply.textOr(QStringLiteral("results"), {}).trimmed() == QLatin1String("1");
}

// "records" of a reply, bounded; 0 when missing or unreadable.
int recordCount(const web::WebReply &reply) {
    const std::optional<int> n = web::recordsCount(reply);
    return n ? std::clamp(*n, 0, kMaxRows) : 0;
}

int statusOf(const QString &text) {
    return TryToInt(text).value_or(0);
}

} // namespace

const QStringList &CompletedHeaders() {
    static const QStringList headers = {
        QStringLiteral("번호"), QStringLiteral("전표번호"), QStringLiteral("요청일자"), QStringLiteral("주문금액"),
        QStringLiteral("기본액"), QStringLiteral("할증액"), QStringLiteral("대행료"), QStringLiteral("구분"),
        QStringLiteral("결제"), QStringLiteral("승인번호"), QStringLiteral("승인일자"),
        QStringLiteral("금액/건/카드사명"), QStringLiteral("고객 주소"), QStringLiteral("번지"),
        QStringLiteral("상세주소"), QStringLiteral("거리할증"), QStringLiteral("우천할증"), QStringLiteral("눈할증"),
        QStringLiteral("심야할증"), QStringLiteral("주말할증"), QStringLiteral("공휴일할증"),
        QStringLiteral("시간할증"), QStringLiteral("콜할증"), QStringLiteral("수동금액"),
        QStringLiteral("동시배달구분"), QStringLiteral("동시배달할인"), QStringLiteral("동시배달전표"),
        QStringLiteral("도착시간"), QStringLiteral("처리직원"), QStringLiteral("배달거리"),
        QStringLiteral("금액수동수정(Flag)"), QStringLiteral("도착시간수동수정(Flag)"), QStringLiteral("요청구분"),
        QStringLiteral("건당 관리비 콜수"), QStringLiteral("건당관리비"), QStringLiteral("처리구분"),
        QStringLiteral("영업구역초과할증"), QStringLiteral("지번 할증"), QStringLiteral("지역할증"),
        QStringLiteral("소요(분)"), QStringLiteral("완료시간"),
    };
    return headers;
}

const QStringList &DepositHeaders() {
    static const QStringList headers = {
        QStringLiteral("번호"),   QStringLiteral("일 자"),   QStringLiteral("전 예치금"), QStringLiteral("입금액"),
        QStringLiteral("잔 액"), QStringLiteral("비 고-1"), QStringLiteral("비 고-2"),   QStringLiteral("전표번호"),
    };
    return headers;
}

bool IsHiddenByDefault(int column) {
    return (column >= 15 && column <= 27) || (column >= 29 && column <= 33) || (column >= 35 && column <= 40);
}

bool IsCompletedNumberColumn(int column) {
    return (column >= 3 && column <= 6) || (column >= 15 && column <= 23) || column == 25 || column == 29
        || column == 33 || column == 34 || (column >= 36 && column <= 38);
}

bool IsDepositNumberColumn(int column) {
    return column >= DepBefore && column <= DepAfter;
}

QList<int> LayoutNamedColumns() {
    QList<int> columns;
    for (int c = 1; c <= 14; ++c)
        columns << c;
    columns << ColRider << ColPartMoney;
    return columns;
}

Payment PaymentAsked(const QString &cardCash) {
    if (cardCash == QLatin1String("02"))
        return Payment::Card;
    if (cardCash == QLatin1String("03"))
        return Payment::Prepaid;
    return Payment::Cash;
}

Payment PaymentUsed(const QString &cardSign) {
    if (cardSign == QLatin1String("C"))
        return Payment::Card;
    if (cardSign == QLatin1String("A"))
        return Payment::Prepaid;
    return Payment::Cash;
}

QString PaymentText(Payment payment) {
    switch (payment) {
    case Payment::Card: return QStringLiteral("카드");
    case Payment::Prepaid: return QStringLiteral("선결");
    case Payment::Cash: break;
    }
    return QStringLiteral("현금");
}

qint64 CellNumber(const QString &text) {
    // The common cell is a plain whole number: read it without the general rule's copies.
    const qsizetype n = text.size();
    if (n > 0 && n <= 9) {
        const bool negative = text.at(0) == QLatin1Char('-');
        qint64 value = 0;
        qsizetype i = negative ? 1 : 0;
        bool plain = i < n;
        for (; i < n && plain; ++i) {
            const char16_t c = text.at(i).unicode();
            plain = c >= u'0' && c <= u'9';
            value = value * 10 + (c - u'0');
        }
        if (plain)
            return negative ? -value : value;
    }
    return TryToInt(text).value_or(0);
}

QString NumberText(const QString &text) {
    return FormatThousands(QString::number(CellNumber(text)));
}

QDateTime ReadServerTime(const QString &text) {
    const QString t = text.trimmed();
    if (const QDateTime fast = fastStamp(t); fast.isValid())
        return fast;
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss.zzz",
                               "yyyy-MM-ddTHH:mm:ss", "yyyy/MM/dd HH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // Fractions of a second of any length: read the part before the point.
    if (t.contains(QLatin1Char('.')))
        return QDateTime::fromString(SplitField(t, QLatin1Char('.'), 0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return {};
}

std::optional<qint64> ElapsedMinutes(const QString &requested, const QString &completed) {
    QDateTime a = ReadServerTime(requested), b = ReadServerTime(completed);
    if (!a.isValid() || !b.isValid())
        return std::nullopt;
    // Both are wall-clock texts of the same zone: count on the calendar, so that no
    // daylight-saving rule of the PC's zone shifts either; seconds are cut off first.
    auto minuteOf = [](const QDateTime &t) {
        return t.date().toJulianDay() * 1440 + t.time().hour() * 60 + t.time().minute();
    };
    return std::llabs(minuteOf(b) - minuteOf(a));
}

qint64 AverageRoundedHalfEven(qint64 total, qint64 count) {
    qint64 q = total / count, r = total % count;
    if (2 * r > count || (2 * r == count && (q % 2) != 0))
        ++q;
    return q;
}

int WholeMonthsBetween(const QDate &first, const QDate &last) {
    const qint64 days = std::llabs(first.daysTo(last));
    return static_cast<int>(static_cast<double>(days) / 30.4375);
}

bool RangeAllowed(const QDate &first, const QDate &last) {
    return first.isValid() && last.isValid() && WholeMonthsBetween(first, last) <= 3;
}

QString ShortDate(const QDate &day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

ReadError ReadCompletedReply(const web::WebReply &reply, bool detailView1, CompletedPage &page) {
    page = {};
    if (!resultsOk(reply))
        return ReadError::Refused;
    const int records = recordCount(reply);
    if (records < 1)
        return ReadError::None;
    CompletedPage out;
    try {
        const QJsonArray array = elements(reply, "rows", records);
        const int n = records;
        out.rows.reserve(n);
        CompletedTotals &t = out.totals;
        // Every member a row needs, by name, with the slot its text goes to.
        static const QStringList kNeeded = [] {
            QStringList names;
            for (const char *m : kMembers)
                if (m)
                    names << QString::fromLatin1(m);
            for (const char *m : {"card_cash", "card_sign", "proval_num", "proval_date", "proval_price",
                                  "proval_count", "proval_company", "sawon", "sawon_tel", "old_calltime1"})
                names << QString::fromLatin1(m);
            return names;
        }();
        static const QHash<QString, int> kSlot = [] {
            QHash<QString, int> index;
            for (int k = 0; k < kNeeded.size(); ++k)
                index.insert(kNeeded.at(k), k);
            return index;
        }();
        QList<QString> values(kNeeded.size());
        for (int i = 0; i < n; ++i) {
            const QJsonObject row = elementAt(array, i, "rows");
            // One pass over the row's members: a lookup by name costs a walk of the whole
            // object, and a row has some fifty of them.
            int found = 0;
            for (QString &v : values)
                v = QString();
            QList<bool> seen(kNeeded.size(), false);
            for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
                const auto slot = kSlot.constFind(it.key());
                if (slot == kSlot.constEnd() || seen[*slot])
                    continue;
                seen[*slot] = true;
                ++found;
                values[*slot] = web::jsonValueText(it.value()).trimmed();
            }
            if (found < kNeeded.size())
                for (int k = 0; k < kNeeded.size(); ++k)
                    if (!seen[k])
                        throw web::MissingMember(kNeeded.at(k));
            auto value = [&](const char *name) -> const QString & {
                return values[kSlot.value(QLatin1String(name))];
            };
            QStringList cells(CompletedColumnCount);
            cells[ColNumber] = QString::number(i + 1);
            for (int c = 0, k = 0; c < CompletedColumnCount; ++c)
                if (kMembers[c])
                    cells[c] = values[k++];
            cells[ColSurcharge] = QString::number(CellNumber(cells[ColAgencyFee]) - CellNumber(cells[ColBaseFee]));
            const QString cardSign = value("card_sign");
            cells[ColPaymentAsked] = PaymentText(PaymentAsked(value("card_cash")));
            cells[ColPaymentUsed] = PaymentText(PaymentUsed(cardSign));
            const QString approvalNo = value("proval_num");
            cells[ColApprovalNo] = approvalNo.size() > 7 ? approvalNo : QString();
            const QString approvalDate = value("proval_date");
            cells[ColApprovalDate] = approvalDate.size() > 9 ? approvalDate : QString();
            cells[ColApprovalSummary] = FormatThousands(value("proval_price")) + QLatin1Char('/')
                + FormatThousands(value("proval_count")) + QLatin1Char('/') + value("proval_company");
            cells[ColRider] = value("sawon") + QLatin1Char('/') + value("sawon_tel");
            const QString completedAt = value("old_calltime1");

            ++t.rows;
            t.amount += CellNumber(cells[ColAmount]);
            t.baseFee += CellNumber(cells[ColBaseFee]);
            t.surcharge += CellNumber(cells[ColSurcharge]);
            t.agencyFee += CellNumber(cells[ColAgencyFee]);
            t.partCount += CellNumber(cells[ColPartCount]);
            if (statusOf(cells[ColStatus]) == 1) {
                const qint64 amount = CellNumber(cells[ColAmount]);
                switch (PaymentUsed(cardSign)) {
                case Payment::Card: t.card += amount; break;
                case Payment::Prepaid: t.prepaid += amount; break;
                case Payment::Cash: t.cash += amount; break;
                }
                ++t.completed;
                if (detailView1) {
                    if (const auto minutes = ElapsedMinutes(cells[ColRequested], completedAt)) {
                        cells[ColElapsed] = QString::number(*minutes);
                        t.minutes += *minutes;
                    }
                    cells[ColCompleted] = completedAt;
                }
            }
            out.rows.append(std::move(cells));
        }
        if (detailView1 && t.completed > 0)
            t.averageMinutes = AverageRoundedHalfEven(t.minutes, t.completed);

        const QJsonArray cardArray = reply.object().value(QLatin1String("rows_card")).toArray();
        const int cards = std::min(static_cast<int>(cardArray.size()), kMaxRows);
        for (int i = 0; i < cards; ++i) {
            const QJsonObject c = elementAt(cardArray, i, "rows_card");
            out.cards.append({field(c, "provaldate"), field(c, "provalnum"), field(c, "provalprice"),
                              field(c, "provalcompany"), field(c, "canceldate"), field(c, "saleno")});
        }
    } catch (const web::MissingMember &) {
        return ReadError::Unreadable;
    }
    page = std::move(out);
    return ReadError::None;
}

ReadError ReadDepositReply(const web::WebReply &reply, QList<QStringList> &rows) {
    rows.clear();
    if (!resultsOk(reply))
        return ReadError::Refused;
    const int records = recordCount(reply);
    QList<QStringList> out;
    try {
        const QJsonArray array = records >= 1 ? elements(reply, "rows", records) : QJsonArray();
        for (int i = 0; i < records; ++i) {
            const QJsonObject row = elementAt(array, i, "rows");
            const QString balance = field(row, "balance"), paidIn = field(row, "receipt_money");
            out.append({QString::number(i + 1), SplitField(field(row, "datetime1"), QLatin1Char('.'), 0).trimmed(),
                        balance, paidIn, QString::number(CellNumber(balance) + CellNumber(paidIn)),
                        field(row, "note1"), field(row, "user_note1"), field(row, "saleno")});
        }
    } catch (const web::MissingMember &) {
        return ReadError::Unreadable;
    }
    rows = std::move(out);
    return ReadError::None;
}

QStringList TotalsRowTexts(const CompletedTotals &t, bool detailView1) {
    auto thousands = [](qint64 n) { return FormatThousands(QString::number(n)); };
    QStringList cells(CompletedColumnCount);
    cells[ColSaleNo] = QStringLiteral("합계:");
    cells[ColRequested] = thousands(t.rows) + QStringLiteral("건");
    cells[ColAmount] = QString::number(t.amount);
    cells[ColBaseFee] = QString::number(t.baseFee);
    cells[ColSurcharge] = QString::number(t.surcharge);
    cells[ColAgencyFee] = QString::number(t.agencyFee);
    cells[ColPartCount] = QString::number(t.partCount);
    cells[ColApprovalSummary] = QStringLiteral("현금:") + thousands(t.cash);
    cells[ColAddr1] = QStringLiteral("카드:") + thousands(t.card);
    cells[ColAddr3] = QStringLiteral("선결제:") + thousands(t.prepaid);
    if (detailView1 && t.averageMinutes)
        cells[ColElapsed] = QString::number(*t.averageMinutes);
    return cells;
}

QList<DayFigures> DailyFigures(const QList<QStringList> &rows, const QDate &first, const QDate &last) {
    QList<DayFigures> days;
    if (!first.isValid() || !last.isValid() || first > last)
        return days;
    for (QDate d = first; d <= last; d = d.addDays(1))
        days.append({d, 0, 0});
    for (const QStringList &row : rows) {
        const QDate day = ReadServerTime(row.value(ColRequested)).date();
        if (!day.isValid() || day < first || day > last)
            continue;
        DayFigures &f = days[static_cast<int>(first.daysTo(day))];
        ++f.deliveries;
        f.agencyFee += CellNumber(row.value(ColAgencyFee));
    }
    return days;
}

} // namespace history
