#pragma once
// An Excel workbook (.xlsx) of one sheet, written with libxlsxwriter: the export format a
// spreadsheet opens without guessing what a cell is.
//
// libxlsxwriter (with minizip and libcrypto under it) lives in the workbook module
// (src/workbook, `quenbypc-workbook.so`), which is loaded on the first workbook written
// and kept for the run, so a start never loads it. Where the module is missing or refused,
// the writer fails (ok() false) with a message that says so, and a line goes to the log.
//
// Every column has a type, and a cell becomes that type only when its text is one:
// - Number: a whole or decimal number ("-1500", "12.5") becomes a number shown "#,##0";
// - DateTime: "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd HH:mm" becomes a date-time cell,
//   "yyyy-MM-dd" a date cell;
// anything else, and every cell of a Text column, is written as a text cell (so a phone
// "010..." keeps its 0 and a sale number of 13 digits stays as it reads). No cell is ever
// written as a formula: a text that begins with "=" stays that text, so nothing typed at
// the counter or sent by a server can run when the file is opened.
//
// The header row is bold and frozen, each column is as wide as its longest text (within
// bounds), and a row may be bold (a totals row). Rows stream to disk as they come
// (libxlsxwriter's constant-memory mode), so a list of hundreds of thousands of rows costs
// little memory.
//
// The workbook is made in an owner-only temporary file beside the chosen one and renamed
// over it once whole: the chosen file is replaced whole or not at all. A writer destroyed
// without commit() leaves no file behind.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>

#include <memory>

enum class CellType { Text, Number, DateTime };

struct WorkbookColumn {
    QString header;
    CellType type = CellType::Text;
};

// One workbook being written, as the module makes it (the calls of WorkbookWriter below).
class WorkbookSheet {
public:
    virtual ~WorkbookSheet() = default;
    virtual bool ok() const = 0;
    virtual bool addRow(const QStringList &cells, bool bold) = 0;
    virtual bool commit() = 0;
    virtual QString errorString() const = 0;
};

// What the workbook module gives the program.
class WorkbookSheetFactory {
public:
    virtual ~WorkbookSheetFactory() = default;
    // Starts the workbook for `path` and writes the header row; never null.
    virtual std::unique_ptr<WorkbookSheet> createWorkbook(const QString &path, const QString &sheetName,
                                                          const QList<WorkbookColumn> &columns) = 0;
};

#define QUENBYPC_WORKBOOK_SHEET_FACTORY_IID "org.quenbypc.WorkbookSheetFactory/1"
Q_DECLARE_INTERFACE(WorkbookSheetFactory, QUENBYPC_WORKBOOK_SHEET_FACTORY_IID)

// The workbook module's file name.
extern const char *const kWorkbookModuleFileName;

// The module the writers load; empty (the default) looks beside the running program, then
// in ../lib/quenbypc/modules beside its folder (ProgramModuleCandidates). A module already
// loaded from another file is set aside and the next writer loads this one.
void SetWorkbookModuleFile(const QString &file);
// Whether the module is loaded (after the first writer that found it).
bool WorkbookModuleLoaded();

class WorkbookWriter {
public:
    // Starts the workbook for `path` and writes the header row; check ok().
    WorkbookWriter(const QString &path, const QString &sheetName, QList<WorkbookColumn> columns);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    // False once anything failed; errorString() says what.
    bool ok() const;
    // Adds a row below the last; cells beyond the columns are ignored, missing ones are empty.
    bool addRow(const QStringList &cells, bool bold = false);
    // Completes the workbook and puts it at the path. False when that failed (nothing is
    // then at the path that was not there before).
    bool commit();
    QString errorString() const;

private:
    std::unique_ptr<WorkbookSheet> sheet_;
    QString error_; // why there is no sheet
};
