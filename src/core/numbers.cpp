/*
 * Reduces free text to digit strings and converts them, each step building on the previous one.
 * DigitsOnly and NumericText filter the text, IntegerPart and the OrDefault functions cut it and
 * substitute a fallback, and TryToInt and ToFloatTruncated turn the result into numbers.
 */
#include "core/numbers.h"


#include <QLocale>
#include <algorithm>

namespace {

bool IsAsciiDigit(QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); }

} // namespace

QString OutOfRangeText(const QString &text) {
    return QStringLiteral("number out of range: ") + text;
}

QString DigitsOnly(const QString &text) {
    const QString t = text.trimmed();
    QString out;
    // The minus is taken only from the start of the trimmed text; later minus signs are dropped
    // with the other non-digits, so " -1a-2 " gives "-12".
    if (t.startsWith(QLatin1Char('-')))
        out.append(QLatin1Char('-'));
    for (QChar ch : t) {
        if (IsAsciiDigit(ch))
            out.append(ch);
    }
    return out == QLatin1String("-") ? QString() : out;
}

QString NumericText(const QString &text) {
    const QString t = text.trimmed();
    QString out;
    if (t.startsWith(QLatin1Char('-')))
        out.append(QLatin1Char('-'));
    int points = 0;
    for (QChar ch : t) {
        if (IsAsciiDigit(ch)) {
            out.append(ch);
        } else if (ch == QLatin1Char('.')) {
            ++points;
            out.append(ch);
        }
    }
    // A trailing point survives, so "5." stays "5.", while "1.2.3" gives empty.
    if (points > 1 || out == QLatin1String(".") || out == QLatin1String("-.") ||
        out == QLatin1String("-"))
        return {};
    return out;
}

QString IntegerPart(const QString &text) {
    const QString n = NumericText(text);
    const qsizetype point = n.indexOf(QLatin1Char('.'));
    return point < 0 ? n : n.left(point);
}

QString DigitsOrDefault(const QString &text, const QString &fallback) {
    const QString d = DigitsOnly(IntegerPart(text));
    return d.isEmpty() ? fallback : d;
}

QString NumberOrDefault(const QString &text, const QString &fallback) {
    const QString n = NumericText(text);
    return n.isEmpty() ? fallback : n;
}

std::optional<int> TryToInt(const QString &text) {
    bool ok = false;
    // "12.9" gives 12 and text without digits gives 0; nothing is returned only when the digits
    // overflow int, e.g. "99999999999".
    const int value = DigitsOrDefault(text, QStringLiteral("0")).toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

double ToFloatTruncated(const QString &text, int places) {
    const QString n = NumberOrDefault(text, QStringLiteral("0"));
    const bool negative = n.startsWith(QLatin1Char('-'));
    const QString body = negative ? n.mid(1) : n;
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? body : body.left(point);
    const QString decimals = point < 0 ? QString() : body.mid(point + 1).left(std::max(places, 0));
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString normal = (negative ? QStringLiteral("-") : QString()) + whole;
    if (!decimals.isEmpty())
        normal += QLatin1Char('.') + decimals;
    bool ok = false;
    // The C locale keeps the point as the decimal separator whatever the system locale is; "-.567"
    // with two places becomes "-0.56" and so -0.56.
    const double value = QLocale::c().toDouble(normal, &ok);
    return ok ? value : 0.0;
}
