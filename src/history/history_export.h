#pragma once
// Writing a list of the history window to a file a spreadsheet opens as it is, in either of
// the two kinds every export offers (core/export_target.h):
// - CSV: UTF-8 with a byte-order mark (so the Hangul shows), RFC 4180 quoting (commas in
//   addresses stay in their cell), formula-like texts neutralised (core/csv_cells.h);
// - an Excel workbook (core/workbook_writer.h): sale and approval numbers and addresses as
//   text, amounts, counts and minutes as numbers, times as date-time cells, the totals row
//   bold.
// The file is replaced whole or not at all.

#include "core/export_target.h"
#include "core/workbook_writer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

namespace history {

enum class ExportPage { Completed, Deposit };

// "<folder>/<first>~<last> 배달대행처리현황.csv" or "... 배달대행 예치금현황.csv".
QString DefaultExportName(const QString &folder, ExportPage page, const QDate &first, const QDate &last);

// A list as it is exported: its columns with their cell types and the rows' texts (number
// cells as plain numbers, so a spreadsheet can add them).
struct ExportSheet {
    QList<WorkbookColumn> columns;
    QList<QStringList> rows;
    int totalsRow = -1; // the index of the totals row in `rows`, -1 when there is none
};

// The cell type of a column of each list.
CellType CompletedColumnType(int column);
CellType DepositColumnType(int column);

// The page's list as the window shows it: `columns` are the model's columns shown, in their
// order. The completed list also carries its status ("처리구분", as a word: StatusText), at
// the end when the layout does not show it, so that a spreadsheet can tell cancelled rows
// from completed ones and reproduce the totals row.
ExportSheet ExportedList(ExportPage page, const QAbstractItemModel &model, const QList<int> &columns);

// Writes the sheet (header first) in the target's kind; an empty text on success, else why it
// failed (and no file was left behind).
QString WriteExport(const ExportTarget &target, ExportPage page, const ExportSheet &sheet);

} // namespace history
