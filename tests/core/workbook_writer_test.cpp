// The Excel workbook of the exports, read back with openpyxl: each cell takes its column's
// type only when its text is one, no text ever becomes a formula, the header is bold and
// frozen, and the file appears whole, owner-only, or not at all. And how the chosen name
// picks the kind of file.

#include "core/export_target.h"
#include "core/workbook_writer.h"
#include "support/built_modules.h"
#include "support/workbook_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Returns the cell object at a zero-based row and column of the JSON that ReadWorkbook gives back,
// where row 0 is the header row. A row or column past the end gives an empty object, so its fields
// read as empty strings and false, and the check fails rather than crashing.
QJsonObject CellAt(const QJsonObject &book, int row, int column) {
    return book[QStringLiteral("rows")].toArray().at(row).toArray().at(column).toObject();
}

// Keeps only the nine permission bits, so 0600 means read and write for the owner alone. Returns
// -1 when stat fails, so a missing file fails the 0600 check instead of reading as some mode.
int ModeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

} // namespace

TEST(WorkbookWriter, CellsTakeTheirColumnTypeOnlyWhenTheTextIsOne) {
    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("목록.xlsx"));
    struct Case {
        CellType type;
        const char *text;
        const char *kind;  // openpyxl's type
        const char *value; // as read back
    };
    const Case cases[] = {
        {CellType::Text, "01012345678", "s", "01012345678"},
        {CellType::Text, "2026121500017", "s", "2026121500017"},
        {CellType::Text, "=HYPERLINK(\"http://x\",\"y\")", "s", "=HYPERLINK(\"http://x\",\"y\")"},
        {CellType::Text, "@SUM(A1)", "s", "@SUM(A1)"},
        {CellType::Text, "-500", "s", "-500"},
        {CellType::Text, "서울 강남구, 역삼동", "s", "서울 강남구, 역삼동"},
        {CellType::Text, "a\001b\r\nc", "s", "ab\nc"},
        {CellType::Number, "15000", "n", "15000"},
        {CellType::Number, "-3500", "n", "-3500"},
        {CellType::Number, "3000000000", "n", "3000000000"},
        {CellType::Number, "12.5", "n", "12.5"},
        {CellType::Number, "=1+2", "s", "=1+2"},
        {CellType::Number, "1,000", "s", "1,000"},
        {CellType::Number, "1234567890123456", "s", "1234567890123456"}, // past a double's digits
        {CellType::Number, "1e5", "s", "1e5"},
        {CellType::DateTime, "2026-12-15 10:05:59", "d", "2026-12-15T10:05:59"},
        {CellType::DateTime, "2026-12-15 10:05", "d", "2026-12-15T10:05:00"},
        {CellType::DateTime, "2026-11-01", "d", "2026-11-01T00:00:00"},
        {CellType::DateTime, "2026-02-30 10:00:00", "s", "2026-02-30 10:00:00"},
        {CellType::DateTime, "150건", "s", "150건"},
    };
    QList<WorkbookColumn> columns;
    QStringList cells;
    for (const Case &c : cases) {
        // Each case gets its own column, named by its index (열0, 열1, …). Case i is therefore read
        // back from column i, and the header check below expects 열3 in column 3.
        columns << WorkbookColumn{QStringLiteral("열%1").arg(columns.size()), c.type};
        cells << QString::fromUtf8(c.text);
    }
    {
        // The rows are added and committed inside this block, and the writer is destroyed before
        // anything is read back.
        WorkbookWriter book(path, QStringLiteral("고객목록"), columns);
        ASSERT_TRUE(book.ok()) << book.errorString().toStdString();
        ASSERT_TRUE(book.addRow(cells));
        // The same twenty cells a second time, with the second argument true. The loop below
        // expects row 2 bold and row 1 plain, so this argument is what makes a row bold.
        ASSERT_TRUE(book.addRow(cells, true));
        // A row with no cells is accepted although there are twenty columns. It is never checked
        // cell by cell; only its acceptance is.
        ASSERT_TRUE(book.addRow({})); // an empty row
        ASSERT_TRUE(book.commit()) << book.errorString().toStdString();
    }
    const QJsonObject read = ReadWorkbook(path);
    ASSERT_FALSE(read.contains(QStringLiteral("error"))) << read[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(read[QStringLiteral("sheet")].toString(), QStringLiteral("고객목록"));
    // A freeze at A2 keeps row 1, the bold header, in view.
    EXPECT_EQ(read[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    // No cell of the sheet is a formula, though several texts in the cases start with = or @.
    EXPECT_EQ(read[QStringLiteral("formulas")].toInt(), 0);
    EXPECT_EQ(CellAt(read, 0, 3)[QStringLiteral("v")].toString(), QStringLiteral("열3"));
    EXPECT_TRUE(CellAt(read, 0, 3)[QStringLiteral("b")].toBool());
    // For each case, both data rows must give openpyxl's type and read-back value from the case
    // table. For example, 1,000 in a Number column stays the string 1,000, and 2026-02-30 in a
    // DateTime column stays text.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.text);
        for (int row : {1, 2}) {
            const QJsonObject cell = CellAt(read, row, i);
            EXPECT_EQ(cell[QStringLiteral("t")].toString(), QLatin1String(c.kind));
            EXPECT_EQ(cell[QStringLiteral("v")].toString(), QString::fromUtf8(c.value));
            EXPECT_EQ(cell[QStringLiteral("b")].toBool(), row == 2);
        }
        // Only cells that became numbers carry the #,##0 format. It is checked on the plain row
        // alone.
        if (QLatin1String(c.kind) == QLatin1String("n")) {
            EXPECT_EQ(CellAt(read, 1, i)[QStringLiteral("f")].toString(), QStringLiteral("#,##0"));
        }
    }
    // Widths follow the texts: the Korean address is wider than the default column.
    EXPECT_GE(read[QStringLiteral("widths")].toObject()[QStringLiteral("F")].toDouble(), 18.0);
    // The finished file may be read and written only by its owner.
    EXPECT_EQ(ModeOf(path), 0600);
}

TEST(WorkbookWriter, TheFileIsReplacedWholeOrNotAtAll) {
    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    // An earlier export already sits at the target path before any writer runs.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier export");
    old.close();
    const QList<WorkbookColumn> columns{{QStringLiteral("a"), CellType::Text}};

    {
        WorkbookWriter abandoned(path, QStringLiteral("s"), columns);
        // The row is accepted, but there is no commit before the writer goes out of scope. The
        // checks below require the earlier bytes to be untouched.
        ASSERT_TRUE(abandoned.addRow({QStringLiteral("new")}));
    } // never committed
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the earlier export"));
    kept.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    {
        WorkbookWriter book(path, QStringLiteral("s"), columns);
        // 40000 copies of one Hangul syllable. The read-back expects exactly 32767 of them, so the
        // writer cuts the text to that length and the commit still succeeds.
        ASSERT_TRUE(book.addRow({QString(40000, QChar(0xAC00))})); // past what a cell holds
        ASSERT_TRUE(book.commit()) << book.errorString().toStdString();
    }
    const QJsonObject read = ReadWorkbook(path);
    ASSERT_FALSE(read.contains(QStringLiteral("error"))) << read[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(CellAt(read, 1, 0)[QStringLiteral("v")].toString(), QString(32767, QChar(0xAC00)));
    // Still one file after the commit: the workbook took the earlier export's place and no
    // temporary copy remains beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(ModeOf(path), 0600);

    // A folder that is not there: refused at once, nothing written.
    const QString missing = dir.filePath(QStringLiteral("없는폴더/list.xlsx"));
    WorkbookWriter book(missing, QStringLiteral("s"), columns);
    EXPECT_FALSE(book.ok());
    EXPECT_FALSE(book.errorString().isEmpty());
    // Once the writer is not ok, addRow and commit both report failure, and nothing appears at the
    // path.
    EXPECT_FALSE(book.addRow({QStringLiteral("x")}));
    EXPECT_FALSE(book.commit());
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// The writer is in a module loaded on the first workbook. Without it (or with a file that is
// no module) a workbook fails at once, says why and leaves no file; the right module is then
// loaded by the next writer.
TEST(WorkbookWriter, TheModuleIsLoadedByTheFirstWorkbookAndItsAbsenceIsPlain) {
    QTemporaryDir dir;
    // A file with the module's name but plain text for content, so loading it as a module fails.
    QFile notAModule(dir.filePath(QStringLiteral("quenbypc-workbook.so")));
    ASSERT_TRUE(notAModule.open(QIODevice::WriteOnly));
    notAModule.write("not a module");
    notAModule.close();
    const QList<WorkbookColumn> columns{{QStringLiteral("a"), CellType::Text}};
    // Two failing module paths in turn: one inside a folder that does not exist, then the text
    // file.
    for (const QString &module :
         {dir.filePath(QStringLiteral("없는폴더/quenbypc-workbook.so")), notAModule.fileName()}) {
        SCOPED_TRACE(module.toStdString());
        SetWorkbookModuleFile(module);
        const QString path = dir.filePath(QStringLiteral("list.xlsx"));
        WorkbookWriter book(path, QStringLiteral("s"), columns);
        EXPECT_FALSE(book.ok());
        // The error names the module file, so the message says which file could not be loaded.
        EXPECT_TRUE(book.errorString().contains(QStringLiteral("quenbypc-workbook.so")));
        EXPECT_FALSE(book.addRow({QStringLiteral("x")}));
        EXPECT_FALSE(book.commit());
        EXPECT_FALSE(QFileInfo::exists(path));
        // A failed load leaves nothing loaded, so a later writer can still try another path.
        EXPECT_FALSE(WorkbookModuleLoaded());
    }

    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
    // Setting the path alone loads nothing. Loading happens when a writer is constructed, as the
    // next check shows.
    EXPECT_FALSE(WorkbookModuleLoaded());
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    WorkbookWriter book(path, QStringLiteral("s"), columns);
    EXPECT_TRUE(WorkbookModuleLoaded());
    ASSERT_TRUE(book.addRow({QStringLiteral("x")})) << book.errorString().toStdString();
    ASSERT_TRUE(book.commit()) << book.errorString().toStdString();
    EXPECT_EQ(CellAt(ReadWorkbook(path), 1, 0)[QStringLiteral("v")].toString(), QStringLiteral("x"));
}

TEST(ExportTarget, TheChosenNameAndFileTypePickTheKind) {
    // The first ;;-separated entry of the export filter is taken as the CSV filter. It is passed
    // back as the chosen type for the cases without the workbook type.
    const QString csv = ExportFileFilter().section(QStringLiteral(";;"), 0, 0);
    EXPECT_EQ(csv, QStringLiteral("CSV (*.csv)")); // CSV stays the default
    // The workbook filter is the last entry of the combined filter.
    EXPECT_TRUE(ExportFileFilter().endsWith(WorkbookFileFilter()));
    struct Case {
        const char *chosen;
        bool workbookType;
        const char *path;
        ExportFormat format;
    };
    // A name already ending in .csv or .xlsx, in either case, keeps that name, and its suffix
    // decides the kind even against the chosen type (b.csv with the workbook type). Any other name
    // gets the chosen type's suffix appended, so f.csv.txt becomes f.csv.txt.csv.
    const Case cases[] = {
        {"a", false, "a.csv", ExportFormat::Csv},
        {"a", true, "a.xlsx", ExportFormat::Workbook},
        {"b.csv", true, "b.csv", ExportFormat::Csv},
        {"c.CSV", false, "c.CSV", ExportFormat::Csv},
        {"d.xlsx", false, "d.xlsx", ExportFormat::Workbook},
        {"e.XLSX", false, "e.XLSX", ExportFormat::Workbook},
        {"f.csv.txt", false, "f.csv.txt.csv", ExportFormat::Csv},
        {"g.xlsx.bak", true, "g.xlsx.bak.xlsx", ExportFormat::Workbook},
    };
    for (const Case &c : cases) {
        // The workbookType flag picks which filter string is handed over as the type chosen in the
        // dialog.
        const ExportTarget t =
            ExportTargetFor(QString::fromUtf8(c.chosen), c.workbookType ? WorkbookFileFilter() : csv);
        EXPECT_EQ(t.path, QString::fromUtf8(c.path)) << c.chosen;
        EXPECT_EQ(t.format, c.format) << c.chosen;
    }
}
