/*
 * Turns a list as the window shows it into an ExportSheet and writes that sheet to a CSV file or a
 * workbook. ExportedList walks the model's displayed texts row by row. It turns number cells back
 * into plain numbers and status codes into words, and it records where the totals row sits.
 * WriteExport then passes the sheet to the writer that matches the target's format, and
 * DefaultExportName proposes the file path from the searched dates.
 */
#include "history/history_export.h"

#include "core/csv_cells.h"
#include "history/completed_list_model.h"
#include "history/history_rules.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>

namespace history {

namespace {

// Sheet title given to the workbook writer.
QString SheetTitle(ExportPage page) {
    return page == ExportPage::Completed ? QStringLiteral("배달대행처리현황") : QStringLiteral("배달대행 예치금현황");
}

// The whole file is built in memory and handed to QSaveFile in one write. A failed open, write or
// commit therefore leaves any earlier file as it was, and the error text is returned.
QString WriteCsv(const QString &path, const ExportSheet &sheet) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The byte-order mark comes first, then the header line and each row, every line ending in
    // CRLF.
    QByteArray out("\xEF\xBB\xBF");
    QStringList header;
    for (const WorkbookColumn &column : sheet.columns)
        header << column.header;
    out += CsvLine(header).toUtf8() + "\r\n";
    for (const QStringList &line : sheet.rows)
        out += CsvLine(line).toUtf8() + "\r\n";
    // A short write cancels the save, so no partial file is committed.
    if (file.write(out) != out.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

// Rows are added until the writer reports a failure. The row whose index equals totalsRow is
// flagged so the writer can mark it, and commit decides the result.
QString WriteWorkbook(const QString &path, ExportPage page, const ExportSheet &sheet) {
    WorkbookWriter book(path, SheetTitle(page), sheet.columns);
    for (int r = 0; r < sheet.rows.size() && book.ok(); ++r)
        book.addRow(sheet.rows.at(r), r == sheet.totalsRow);
    return book.commit() ? QString() : book.errorString();
}

} // namespace

// The name is the first and last day as yyyy-MM-dd joined by '~', then the page's title, inside
// folder.
QString DefaultExportName(const QString &folder, ExportPage page, const QDate &first, const QDate &last) {
    const QString title = page == ExportPage::Completed ? QStringLiteral(" 배달대행처리현황.csv")
                                                        : QStringLiteral(" 배달대행 예치금현황.csv");
    return QDir(folder).filePath(ShortDate(first) + QLatin1Char('~') + ShortDate(last) + title);
}

// The row number and elapsed minutes are typed as numbers even though IsCompletedNumberColumn
// leaves them out.
CellType CompletedColumnType(int column) {
    if (IsCompletedNumberColumn(column) || column == ColNumber || column == ColElapsed)
        return CellType::Number;
    if (column == ColRequested || column == ColApprovalDate || column == ColArrival || column == ColCompleted)
        return CellType::DateTime;
    return CellType::Text;
}

CellType DepositColumnType(int column) {
    if (IsDepositNumberColumn(column) || column == DepNumber)
        return CellType::Number;
    if (column == DepDate)
        return CellType::DateTime;
    return CellType::Text;
}

ExportSheet ExportedList(ExportPage page, const QAbstractItemModel &model, const QList<int> &columns) {
    const bool completed = page == ExportPage::Completed;
    // A copy, so appending the status column does not touch the caller's list.
    QList<int> exported = columns;
    if (completed && !exported.contains(ColStatus))
        exported << ColStatus;

    ExportSheet sheet;
    for (int c : std::as_const(exported))
        sheet.columns << WorkbookColumn{model.headerData(c, Qt::Horizontal).toString(),
                                        completed ? CompletedColumnType(c) : DepositColumnType(c)};
    for (int r = 0; r < model.rowCount(); ++r) {
        // Only the completed list has a totals row, recognised by TotalsRowRole on column 0.
        const bool totals = completed && model.index(r, 0).data(CompletedListModel::TotalsRowRole).toBool();
        if (totals)
            sheet.totalsRow = static_cast<int>(sheet.rows.size());
        QStringList line;
        for (int c : std::as_const(exported)) {
            const QString shown = model.index(r, c).data().toString();
            const bool number = completed ? IsCompletedNumberColumn(c) : IsDepositNumberColumn(c);
            // Empty number cells stay empty rather than becoming 0; other number cells go back
            // through CellNumber to plain digits.
            if (number && !shown.isEmpty())
                line << QString::number(CellNumber(shown));
            else if (completed && c == ColStatus && !totals)
                line << StatusText(shown);
            else
                line << shown;
        }
        sheet.rows << line;
    }
    return sheet;
}

// Returns an empty text on success, else the writer's error text.
QString WriteExport(const ExportTarget &target, ExportPage page, const ExportSheet &sheet) {
    return target.format == ExportFormat::Workbook ? WriteWorkbook(target.path, page, sheet)
                                                   : WriteCsv(target.path, sheet);
}

} // namespace history
