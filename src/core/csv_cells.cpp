/*
 * Makes text safe to use as a CSV cell. A value that starts like a formula gets an apostrophe in
 * front unless it is a plain number. The cell is then quoted only when it holds a comma, a quote
 * or a line break.
 */
#include "core/csv_cells.h"

#include <QRegularExpression>

namespace {

bool IsPlainNumber(const QString &value) {
    // Accepts "-500", "+3.5", "5." and ".5", but not "1e3" or "--5".
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    return number.match(value).hasMatch();
}

bool StartsLikeFormula(const QString &value) {
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        // So "=1+1" and "-A1" get the apostrophe while "-500" does not.
        return !IsPlainNumber(value);
    default:
        return false;
    }
}

} // namespace

QString CsvCell(const QString &value) {
    const QString text = StartsLikeFormula(value) ? QLatin1Char('\'') + value : value;
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    // Example: a"b,c becomes "a""b,c".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString CsvLine(const QStringList &values) {
    QStringList cells;
    cells.reserve(values.size());
    for (const QString &value : values)
        cells << CsvCell(value);
    return cells.join(QLatin1Char(','));
}
