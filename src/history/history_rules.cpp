#include "history/history_rules.h"

#include "core/display_formats.h"
#include "core/numbers.h"
#include "core/wire_text.h"
#include "web/web_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>

#include <simdjson.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace history {

namespace {

// Reply member of each column of the completed list; empty for the columns made otherwise.
constexpr const char *kMembers[CompletedColumnCount] = {
    nullptr, "saleno", "servertime1", "amount", "fix", nullptr, "divided", nullptr, nullptr, nullptr,
    nullptr, nullptr, "addr1", "addr2", "addr3", "discount_rate", "rainy_rate", "snow_rate", "accident_rate",
    "weekend_rate", "dong_rate", "timezone_rate", "callover_rate", "manual_rate", "twotime", "twotime_rate",
    "twotime_saleno", "calltime1", nullptr, "distance", "modi_price", "modi_time", "quick_part", "part_count",
    "part_money", "status", "saleszone_rate", "addr_charge_rate", "extra_zone_rate", nullptr, nullptr,
};

// Members of a row beside those of the columns, in the order of their slots after them.
enum Extra {
    CardCash, CardSign, ProvalNum, ProvalDate, ProvalPrice, ProvalCount, ProvalCompany, Sawon, SawonTel,
    OldCalltime1, ExtraCount
};
const char *const kExtraMembers[ExtraCount] = {
    "card_cash", "card_sign", "proval_num", "proval_date", "proval_price", "proval_count", "proval_company",
    "sawon", "sawon_tel", "old_calltime1",
};

constexpr int kColumnMembers = [] {
    int n = 0;
    for (const char *m : kMembers)
        n += m ? 1 : 0;
    return n;
}();
// Every member a row needs: the column members in column order, then the extras.
constexpr int kNeededCount = kColumnMembers + ExtraCount;
static_assert(kNeededCount <= 64, "the members seen are kept as bits of one word");

const char *NeededName(int slot) {
    if (slot >= kColumnMembers)
        return kExtraMembers[slot - kColumnMembers];
    for (int c = 0, k = 0; c < CompletedColumnCount; ++c)
        if (kMembers[c] && k++ == slot)
            return kMembers[c];
    return "";
}

// The slot of a row member by name; -1 for the members no column or rule uses.
int SlotOf(std::string_view name) {
    static const std::unordered_map<std::string_view, int> memberSlots = [] {
        std::unordered_map<std::string_view, int> index;
        for (int k = 0; k < kNeededCount; ++k)
            index.emplace(NeededName(k), k);
        return index;
    }();
    const auto it = memberSlots.find(name);
    return it == memberSlots.end() ? -1 : it->second;
}

// A reply value as text, by the rules of web::jsonValueText (the rules of every other reply).
QString ValueText(simdjson::dom::element value) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::STRING: {
        const std::string_view s = value.get_string().value_unsafe();
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    case Type::INT64:
    case Type::UINT64:
    case Type::DOUBLE: return web::JsonNumberText(value.get_double().value_unsafe());
    case Type::BOOL: return value.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::NULL_VALUE: return QString();
    case Type::ARRAY:
    case Type::OBJECT: {
        // Rare in these replies: the compact text the common reader gives, through it.
        const QByteArray json = QByteArray::fromStdString(simdjson::minify(value));
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        return web::JsonValueText(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
    }
    return QString();
}

// A member of an object; when a name comes twice the last one counts, as in the common reader.
std::optional<simdjson::dom::element> MemberOf(simdjson::dom::object object, std::string_view name) {
    std::optional<simdjson::dom::element> found;
    for (const simdjson::dom::key_value_pair field : object)
        if (field.key == name)
            found = field.value;
    return found;
}

std::optional<QString> MemberText(simdjson::dom::object object, std::string_view name) {
    const auto value = MemberOf(object, name);
    return value ? std::optional<QString>(ValueText(*value)) : std::nullopt;
}

// A member as trimmed text; a missing member makes the reply unreadable.
QString Field(simdjson::dom::object object, const char *name) {
    const auto value = MemberOf(object, name);
    if (!value)
        throw web::MissingMember(QString::fromLatin1(name));
    return ValueText(*value).trimmed();
}

// The parser of both readers. It is kept from one read to the next: a parser's buffers
// (some four times the reply) cost more to take fresh from the system and touch for the
// first time than the whole decoding, and a second search of the window reuses them;
// the window gives them back when it closes (ReleaseReplyBuffers).
// Only the GUI thread reads replies; thread_local keeps any other reader apart.
simdjson::dom::parser &ReplyParser() {
    static thread_local simdjson::dom::parser parser;
    return parser;
}

// Replies larger than this give their parser's buffers back once read, so that a rare
// huge reply does not hold its memory for the rest of the session.
constexpr qint64 kKeepParserBytes = 24LL * 1024 * 1024;

// Returns freed memory to the system: a large read leaves many freed small blocks
// behind, which the allocator would otherwise keep for the rest of the session.
void GiveMemoryBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Gives the buffers back after a huge reply; runs when a reader returns.
struct ParserRelease {
    qint64 bodyBytes;
    ~ParserRelease() {
        if (bodyBytes > kKeepParserBytes) {
            ReplyParser() = simdjson::dom::parser();
            GiveMemoryBack();
        }
    }
};

// Equal texts of a column share one copy: a long list repeats the same few amounts, rates,
// names and payment words in every row. Up to kPooled different texts a column are kept.
class TextPool {
public:
    static constexpr qsizetype kPooled = 512;
    void share(QString &text) {
        const auto found = texts_.constFind(text);
        if (found != texts_.cend())
            text = *found;
        else if (texts_.size() < kPooled)
            texts_.insert(text);
    }

private:
    QSet<QString> texts_;
};

} // namespace

void ReleaseReplyBuffers() {
    ReplyParser() = simdjson::dom::parser();
    GiveMemoryBack();
}

namespace {

// The reply as a JSON object, a leading UTF-8 byte-order mark skipped; nullopt when it is
// no JSON object (an HTML error page, an array, garbage). The object lives in the parser.
std::optional<simdjson::dom::object> ParseObject(simdjson::dom::parser &parser, const QByteArray &body) {
    std::string_view data(body.constData(), static_cast<size_t>(body.size()));
    if (data.starts_with("\xEF\xBB\xBF"))
        data.remove_prefix(3);
    // The parser reads a little past the end; a body with that room after it (as the web
    // client's reader leaves it) is read where it lies instead of being copied first.
    const bool copy = body.capacity() - body.size() < qsizetype(simdjson::SIMDJSON_PADDING);
    simdjson::dom::object object;
    if (parser.parse(data.data(), data.size(), copy).get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    return object;
}

bool ResultsOk(simdjson::dom::object reply) {
    return MemberText(reply, "results").value_or(QString()).trimmed() == QLatin1String("1");
}

// "records" of a reply as TryToInt reads it, at least 0; 0 when missing or unreadable.
int RecordCount(simdjson::dom::object reply) {
    const std::optional<QString> text = MemberText(reply, "records");
    if (!text)
        return 0;
    return std::max(TryToInt(*text).value_or(0), 0);
}

// The array member `name`; a missing member, one that is no array, or one of fewer than
// `count` elements makes the reply unreadable.
simdjson::dom::array Elements(simdjson::dom::object reply, const char *name, int count) {
    simdjson::dom::array array;
    const auto value = MemberOf(reply, name);
    if (!value || value->get_array().get(array) != simdjson::SUCCESS || array.size() < static_cast<size_t>(count))
        throw web::MissingMember(QString::fromLatin1(name));
    return array;
}

simdjson::dom::object ObjectAt(simdjson::dom::element value, int i, const char *name) {
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        throw web::MissingMember(QString::fromLatin1(name) + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    return object;
}

// Two digits at pos; -1 when they are not digits.
int NumberAt(const QString &t, int pos, int width) {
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
QDateTime FastStamp(const QString &t) {
    if (t.size() != 19 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-') || t.at(10) != QLatin1Char(' ')
        || t.at(13) != QLatin1Char(':') || t.at(16) != QLatin1Char(':'))
        return {};
    const QDate d(NumberAt(t, 0, 4), NumberAt(t, 5, 2), NumberAt(t, 8, 2));
    const QTime time(NumberAt(t, 11, 2), NumberAt(t, 14, 2), NumberAt(t, 17, 2));
    if (!d.isValid() || !time.isValid())
        return {};
    return QDateTime(d, time, Qt::UTC); // a wall-clock text: no zone rules to apply
}

int StatusOf(const QString &text) {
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
    bool ok = false;
    const qint64 value = DigitsOrDefault(text, QStringLiteral("0")).toLongLong(&ok, 10);
    return ok ? value : 0;
}

QString NumberText(const QString &text) {
    return FormatThousands(QString::number(CellNumber(text)));
}

QDateTime ReadServerTime(const QString &text) {
    const QString t = text.trimmed();
    if (const QDateTime fast = FastStamp(t); fast.isValid())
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

QString StatusText(const QString &status) {
    const QString code = status.trimmed();
    if (code == QLatin1String("1"))
        return QStringLiteral("완료");
    if (code == QLatin1String("4"))
        return QStringLiteral("업소취소");
    if (code == QLatin1String("6"))
        return QStringLiteral("대행취소");
    return code;
}

ReadError ReadCompletedReply(const QByteArray &body, bool detailView1, CompletedPage &page, int maxRows) {
    page = {};
    simdjson::dom::parser &parser = ReplyParser();
    const ParserRelease release{body.size()};
    const std::optional<simdjson::dom::object> reply = ParseObject(parser, body);
    if (!reply)
        return ReadError::Unreadable;
    if (!ResultsOk(*reply))
        return ReadError::Refused;
    const int allRecords = RecordCount(*reply);
    if (allRecords < 1)
        return ReadError::None;
    const int records = std::min(allRecords, maxRows);
    CompletedPage out;
    out.cut = allRecords > records;
    try {
        const simdjson::dom::array array = Elements(*reply, "rows", records);
        out.rows.reserve(records);
        CompletedTotals &t = out.totals;
        constexpr quint64 kAllSeen = kNeededCount == 64 ? ~quint64(0) : (quint64(1) << kNeededCount) - 1;
        std::array<simdjson::dom::element, kNeededCount> memberSlots;
        std::array<QString, kNeededCount> values;
        std::array<TextPool, kNeededCount> pools;
        TextPool surcharges, summaries, riders, elapsed;
        int i = 0;
        for (const simdjson::dom::element element : array) {
            if (i == records)
                break;
            const simdjson::dom::object row = ObjectAt(element, i, "rows");
            // One pass over the row's members, some fifty of them: only the needed ones
            // become text, the rest are passed over as they lie in the reply.
            quint64 seen = 0;
            for (const simdjson::dom::key_value_pair m : row) {
                const int slot = SlotOf(m.key);
                if (slot < 0)
                    continue;
                memberSlots[slot] = m.value; // a name that comes twice: the last one counts
                seen |= quint64(1) << slot;
            }
            if (seen != kAllSeen)
                for (int k = 0; k < kNeededCount; ++k)
                    if (!(seen & (quint64(1) << k)))
                        throw web::MissingMember(QString::fromLatin1(NeededName(k)));
            for (int k = 0; k < kNeededCount; ++k) {
                values[k] = ValueText(memberSlots[k]).trimmed();
                pools[k].share(values[k]);
            }
            auto value = [&](Extra extra) -> const QString & { return values[kColumnMembers + extra]; };

            QStringList cells(CompletedColumnCount);
            cells[ColNumber] = QString::number(i + 1);
            for (int c = 0, k = 0; c < CompletedColumnCount; ++c)
                if (kMembers[c])
                    cells[c] = values[k++];
            cells[ColSurcharge] = QString::number(CellNumber(cells[ColAgencyFee]) - CellNumber(cells[ColBaseFee]));
            surcharges.share(cells[ColSurcharge]);
            const QString &cardSign = value(CardSign);
            cells[ColPaymentAsked] = PaymentText(PaymentAsked(value(CardCash)));
            cells[ColPaymentUsed] = PaymentText(PaymentUsed(cardSign));
            const QString &approvalNo = value(ProvalNum);
            cells[ColApprovalNo] = approvalNo.size() > 7 ? approvalNo : QString();
            const QString &approvalDate = value(ProvalDate);
            cells[ColApprovalDate] = approvalDate.size() > 9 ? approvalDate : QString();
            cells[ColApprovalSummary] = FormatThousands(value(ProvalPrice)) + QLatin1Char('/')
                + FormatThousands(value(ProvalCount)) + QLatin1Char('/') + value(ProvalCompany);
            summaries.share(cells[ColApprovalSummary]);
            cells[ColRider] = value(Sawon) + QLatin1Char('/') + value(SawonTel);
            riders.share(cells[ColRider]);
            const QString &completedAt = value(OldCalltime1);

            ++t.rows;
            t.amount += CellNumber(cells[ColAmount]);
            t.baseFee += CellNumber(cells[ColBaseFee]);
            t.surcharge += CellNumber(cells[ColSurcharge]);
            t.agencyFee += CellNumber(cells[ColAgencyFee]);
            t.partCount += CellNumber(cells[ColPartCount]);
            if (StatusOf(cells[ColStatus]) == 1) {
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
                        elapsed.share(cells[ColElapsed]);
                        t.minutes += *minutes;
                    }
                    cells[ColCompleted] = completedAt;
                }
            }
            out.rows.append(std::move(cells));
            ++i;
        }
        if (detailView1 && t.completed > 0)
            t.averageMinutes = AverageRoundedHalfEven(t.minutes, t.completed);

        // Card approvals: none when the member is missing or no array.
        simdjson::dom::array cardArray;
        const auto cardMember = MemberOf(*reply, "rows_card");
        if (cardMember && cardMember->get_array().get(cardArray) == simdjson::SUCCESS) {
            int k = 0;
            for (const simdjson::dom::element element : cardArray) {
                if (k == maxRows) {
                    out.cut = true;
                    break;
                }
                const simdjson::dom::object c = ObjectAt(element, k++, "rows_card");
                out.cards.append({Field(c, "provaldate"), Field(c, "provalnum"), Field(c, "provalprice"),
                                  Field(c, "provalcompany"), Field(c, "canceldate"), Field(c, "saleno")});
            }
        }
    } catch (const web::MissingMember &) {
        return ReadError::Unreadable;
    }
    page = std::move(out);
    return ReadError::None;
}

ReadError ReadDepositReply(const QByteArray &body, QList<QStringList> &rows, int maxRows, bool *cut) {
    rows.clear();
    if (cut)
        *cut = false;
    simdjson::dom::parser &parser = ReplyParser();
    const ParserRelease release{body.size()};
    const std::optional<simdjson::dom::object> reply = ParseObject(parser, body);
    if (!reply)
        return ReadError::Unreadable;
    if (!ResultsOk(*reply))
        return ReadError::Refused;
    const int allRecords = RecordCount(*reply);
    const int records = std::min(allRecords, maxRows);
    QList<QStringList> out;
    try {
        if (records >= 1) {
            int i = 0;
            for (const simdjson::dom::element element : Elements(*reply, "rows", records)) {
                if (i == records)
                    break;
                const simdjson::dom::object row = ObjectAt(element, i, "rows");
                const QString balance = Field(row, "balance"), paidIn = Field(row, "receipt_money");
                out.append({QString::number(i + 1),
                            SplitField(Field(row, "datetime1"), QLatin1Char('.'), 0).trimmed(), balance, paidIn,
                            QString::number(CellNumber(balance) + CellNumber(paidIn)), Field(row, "note1"),
                            Field(row, "user_note1"), Field(row, "saleno")});
                ++i;
            }
        }
    } catch (const web::MissingMember &) {
        return ReadError::Unreadable;
    }
    rows = std::move(out);
    if (cut)
        *cut = allRecords > records;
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
