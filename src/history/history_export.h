#pragma once
// Writing a list of the history window to a CSV file a spreadsheet opens as it is:
// UTF-8 with a byte-order mark (so the Hangul shows), RFC 4180 quoting (commas in
// addresses stay in their cell), formula-like texts neutralised (core/csv_cells.h).
// The file is replaced whole or not at all.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace history {

enum class ExportPage { Completed, Deposit };

// "<folder>/<first>~<last> 배달대행처리현황.csv" or "... 배달대행 예치금현황.csv".
QString DefaultExportName(const QString &folder, ExportPage page, const QDate &first, const QDate &last);
// The chosen name with ".csv" appended when it does not end in ".csv" (in any case).
QString WithCsvExtension(const QString &chosen);
// Writes the lines; an empty text on success, else why it failed.
QString WriteCsvFile(const QString &path, const QList<QStringList> &lines);

} // namespace history
