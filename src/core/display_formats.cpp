/*
 * Formats numbers and times for display. FormatThousands splits off the sign and the decimal part,
 * strips leading zeros from the whole part and groups it by thousands. The date and time
 * formatters apply fixed Qt format patterns to the moment they are given.
 */
#include "core/display_formats.h"

#include "core/wire_text.h"
#include "core/numbers.h"

#include <algorithm>

namespace {

// Groups a string of digits by thousands: "1234567" -> "1,234,567".
QString GroupThousands(const QString &digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before a digit when the count of digits from it to the end is a multiple of
        // 3: with "1234567", i=1 leaves 6, and i=4 leaves 3.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

} // namespace

QString FormatThousands(const QString &text) {
    const QString n = NumericText(text);
    const bool negative = n.startsWith(QLatin1Char('-'));
    const QString body = negative ? n.mid(1) : n;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    const QString decimals = point < 0 ? QString() : body.mid(point + 1);
    // "000" strips to nothing and becomes "0" below.
    whole = TrimCharLeft(whole, QLatin1Char('0'));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // The minus is dropped when the value is zero: "-0.00" becomes "0.00".
    const bool nonZero = whole != QLatin1String("0") ||
                         std::any_of(decimals.cbegin(), decimals.cend(),
                                     [](QChar ch) { return ch != QLatin1Char('0'); });
    QString out = (negative && nonZero ? QStringLiteral("-") : QString()) + GroupThousands(whole);
    if (!decimals.isEmpty())
        out += QLatin1Char('.') + decimals;
    return out;
}

QString FormatDay(const QString &withDashes, const QDateTime &moment) {
    // Only whether withDashes is empty matters; its content is never used.
    return moment.toString(withDashes.isEmpty() ? QStringLiteral("yyyyMMdd")
                                                : QStringLiteral("yyyy-MM-dd"));
}

QString FormatClock(const QDateTime &moment) {
    return moment.toString(QStringLiteral("HH:mm:ss"));
}

QString FormatStamp(const QDateTime &moment) {
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
