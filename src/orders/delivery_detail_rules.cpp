/*
 * Helpers for the order detail window that turn list cells into shown values and decide the
 * payment lock, the payment code and refusals, without any window. DetailFieldsFromRow ties them
 * together: it reads one list row into DetailFields, then derives the arrival with seconds, the
 * limit in kilometres and the search text. Numeric cells go through CellNumber, so an unreadable
 * number becomes 0 rather than failing.
 */
#include "orders/delivery_detail_rules.h"

#include "core/display_formats.h"
#include "core/numbers.h"
#include "core/sale_number.h"

namespace detail {

namespace {

// A whole number of a list cell; 0 when it cannot be read.
int CellNumber(const QString &cell) { return TryToInt(cell.trimmed()).value_or(0); }

} // namespace

// Only whether SaleNumber::fromText yields a value matters here; the parsed number itself is
// discarded.
bool DetailOpens(const QString &salenoCell) {
    return SaleNumber::fromText(salenoCell).has_value();
}

QString ArrivalWithSeconds(const QString &arrival, const QString &requestTime) {
    // Positions 17 and 18 are the last two characters of a 19-character time. For example, arrival
    // "12:30" with a request time ending in "45" gives "12:30:45". Any other length, an empty
    // request time included, leaves the arrival unchanged.
    if (requestTime.size() != 19)
        return arrival;
    return arrival + QLatin1Char(':') + requestTime.mid(17, 2);
}

// Integer division cuts toward zero: 2999 metres gives "2", 999 gives "0", and an unreadable cell
// also gives "0".
QString LimitKilometres(const QString &limitMetres) { return QString::number(CellNumber(limitMetres) / 1000); }

bool PaymentLocked(bool pickupToSettle, const QString &status) {
    return !pickupToSettle && status.trimmed() == QLatin1String("3");
}

QString PaymentCode(bool card, bool prepaid) {
    // Card is tested first, so when card and prepaid are both set the code is "02".
    if (card)
        return QStringLiteral("02");
    if (prepaid)
        return QStringLiteral("03");
    return QStringLiteral("01");
}

bool PositionCurrent(const QString &x, const QString &y, const QString &geocodedAddr1, const QString &geocodedAddr2,
                     const QString &addr1, const QString &addr2, int minLength) {
    // The geocoded lines are compared as they are, while the field lines are trimmed first, so a
    // match needs geocoded lines that were themselves stored trimmed.
    return x.trimmed().size() >= minLength && y.trimmed().size() >= minLength &&
           geocodedAddr1 == addr1.trimmed() && geocodedAddr2 == addr2.trimmed();
}

std::optional<QString> PrecheckRefusal(const QStringList &fields) {
    // Fields are read with value(), so a short list yields empty strings instead of out-of-range
    // access; an empty list gives no refusal.
    if (fields.value(1).trimmed() == QLatin1String("N")) {
        if (fields.value(2).trimmed() == QLatin1String("D"))
            return QStringLiteral("배달대행 업무가 마감되었습니다.\r감사합니다.");
        return QStringLiteral("배달대행사에 등록된 업소가 아닙니다.");
    }
    const QString handling = fields.value(3).trimmed();
    if (handling == QLatin1String("C"))
        return QStringLiteral("업소에서 처리바랍니다.");
    if (handling == QLatin1String("P"))
        return kRiderPaying;
    return std::nullopt;
}

std::optional<QString> OverLimitText(bool limitApplies, int distance, int limit) {
    // A limit of 0 or less means no check, and a distance equal to the limit passes. For example,
    // limit 3000 with distance 3500 gives the message, with both numbers passed through
    // FormatThousands.
    if (!limitApplies || limit <= 0 || distance <= limit)
        return std::nullopt;
    return QStringLiteral("배달대행 제한 거리를 초과하였습니다.\r[제한거리:") + FormatThousands(QString::number(limit)) +
           QStringLiteral("m, 전송거리:") + FormatThousands(QString::number(distance)) + QStringLiteral("m]");
}

DetailFields DetailFieldsFromRow(const DeliveryList::Row &row) {
    using namespace DeliveryList;
    // The row is indexed without a bounds check, so it must hold every column index used below;
    // each text cell is trimmed.
    const auto cell = [&row](int column) { return row[std::size_t(column)].trimmed(); };
    DetailFields f;
    f.saleno = cell(ColSaleNo);
    f.status = cell(ColStatus);
    f.phone = cell(ColPhone);
    f.safeNumber = cell(ColSafeNumber);
    // Amount, fee, distance and limit are normalised through CellNumber, so unreadable text
    // becomes "0".
    f.amount = QString::number(CellNumber(row[ColAmount]));
    // Any payment code other than "02" or "03" leaves both flags false, and PaymentCode maps that
    // back to "01".
    f.card = cell(ColPaymentCode) == QLatin1String("02");
    f.prepaid = cell(ColPaymentCode) == QLatin1String("03");
    f.addr1 = cell(9);
    f.addr2 = cell(10);
    f.addr3 = cell(11);
    f.memo = cell(ColMemo);
    f.x = cell(ColX);
    f.y = cell(ColY);
    f.requestTime = cell(ColRequestTime);
    f.arrival = cell(ColArrival);
    f.arrivalShown = ArrivalWithSeconds(f.arrival, f.requestTime);
    f.fee = QString::number(CellNumber(row[ColFee]));
    f.distance = QString::number(CellNumber(row[ColDistance]));
    f.limit = QString::number(CellNumber(row[ColLimit]));
    f.limitKm = LimitKilometres(row[ColLimit]);
    f.roadName = cell(ColRoadName);
    f.buildingNo = cell(ColBuildingNo);
    // Trimming the joined text means an empty road name or building number leaves no stray blank;
    // when both are empty the result is an empty string.
    f.searchText = (f.roadName + QLatin1Char(' ') + f.buildingNo).trimmed();
    f.riderPhone = cell(ColRiderPhone);
    return f;
}

} // namespace detail
