#include "customers/phone_check.h"

#include "core/numbers.h"

namespace {

// The number formed by `count` digits of `digits` from `from`.
int LeadingNumber(const QString &digits, qsizetype from, qsizetype count) {
    return digits.mid(from, count).toInt();
}

bool FirstThreeInMobileOrAreaRange(const QString &digits) {
    const int n = LeadingNumber(digits, 0, 3);
    return n >= 10 && n <= 70;
}

} // namespace

bool CheckCustomerPhone(const QString &phone) {
    QString digits = DigitsOrDefault(phone, QStringLiteral("0"));
    // A leading minus is not a digit of a telephone number.
    if (digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    switch (digits.size()) {
    case 8:
        return LeadingNumber(digits, 0, 2) >= 15;
    case 9:
        return digits.startsWith(QLatin1String("02"));
    case 10:
        if (digits.startsWith(QLatin1String("02")))
            return LeadingNumber(digits, 2, 4) >= 200;
        return FirstThreeInMobileOrAreaRange(digits);
    case 11:
        return FirstThreeInMobileOrAreaRange(digits);
    case 12:
        return true;
    default:
        return false;
    }
}
