/*
 * Builds sale numbers from trimmed text of at least kMinLength characters or from a formatted
 * moment.
 */
#include "core/sale_number.h"

std::optional<SaleNumber> SaleNumber::fromText(const QString &text) {
    QString trimmed = text.trimmed();
    if (trimmed.size() < kMinLength)
        return std::nullopt;
    return SaleNumber(std::move(trimmed));
}

SaleNumber SaleNumber::at(const QDateTime &moment) {
    return SaleNumber(moment.toString(QStringLiteral("yyMMddHHmmss")));
}
