#pragma once
// CSV cells for every export of the tables (comma separated, CRLF line ends, as a
// spreadsheet opens them).
//
// A spreadsheet runs a cell that begins with "=", "+", "-" or "@" as a formula (and
// one that begins with a tab or a carriage return may be read so too), so a memo such
// as =HYPERLINK(...) typed at the counter could act when the export is opened. Such a
// text gets a leading apostrophe, which shows it as the text it is. A plain number
// ("-500", "+3.5") stays as it is. The cell is then quoted when it holds a comma, a
// quote or a line break, with its quotes doubled.

#include <QString>
#include <QStringList>

QString CsvCell(const QString &value);

// The cells joined into one line, without its line end.
QString CsvLine(const QStringList &values);
