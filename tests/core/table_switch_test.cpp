// Replacing several tables as one (table_switch.h): the switch itself, failures before
// the marker, and what the next start makes of the files a crash leaves at each step.

#include "store_test_util.h"

#include "core/paths.h"
#include "core/table_schema.h"
#include "core/table_switch.h"
#include "core/tables_lock.h"
#include "support/data_folder_files.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// The three tables replaced together as one book.
const QStringList kAddressTables{QStringLiteral("AddrMaster"), QStringLiteral("AddrDetail"),
                                 QStringLiteral("AddrGroup")};

// Removes the hook when the test ends, whatever happened.
struct HookGuard {
    // The hook is called at each switch step with an index; returning false makes that step fail,
    // and the destructor installs an empty hook.
    explicit HookGuard(TableSwitchHook hook) { SetTableSwitchHook(std::move(hook)); }
    ~HookGuard() { SetTableSwitchHook({}); }
    // Not copyable, since a copy's destructor would clear the hook while the original is still in
    // use.
    HookGuard(const HookGuard &) = delete;
    HookGuard &operator=(const HookGuard &) = delete;
};

// One book: `masters` areas, `details` lots and `groups` groups, each text carrying `tag`.
struct Book {
    QString tag;
    int masters, details, groups;
};
// The two books differ in every table's row count, so BookIn can never take one for the other.
const Book kOld{QStringLiteral("old"), 2, 30, 1};
const Book kNew{QStringLiteral("new"), 3, 50, 2};

// Stops at the first failed insert. Each detail row also passes the RowWritten step with its
// index, which lets a hook refuse a single row. Details are spread over the masters by i %
// masters.
bool InsertBook(QSqlDatabase &db, const Book &book) {
    QSqlQuery q(db);
    bool ok = true;
    for (int i = 0; ok && i < book.masters; ++i)
        ok = ExecLocalQuery(q, QStringLiteral("INSERT INTO AddrMaster (code, dong) VALUES (?, ?)"),
                            QStringLiteral("Test: "), {QString::number(i), book.tag});
    for (int i = 0; ok && i < book.details; ++i)
        ok = ExecLocalQuery(q, QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr) VALUES (?, ?, ?)"),
                            QStringLiteral("Test: "),
                            {QString::number(i % book.masters), QString::number(i), book.tag}) &&
             PassTableSwitchStep(TableSwitchStep::RowWritten, i);
    for (int i = 0; ok && i < book.groups; ++i)
        ok = ExecLocalQuery(q, QStringLiteral("INSERT INTO AddrGroup (gno, gname) VALUES (?, ?)"),
                            QStringLiteral("Test: "), {QString::number(i), book.tag});
    return ok;
}

// One transaction, so a failed seed leaves no partial book behind.
void Seed(LocalTables &dmf, const Book &book) {
    QSqlDatabase db = dmf.database();
    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(InsertBook(db, book));
    ASSERT_TRUE(db.commit());
}

// Which book the three tables hold as a whole: "old", "new" or "mixed".
QString BookIn(const LocalTables &dmf) {
    // A book matches only when each table holds exactly its count of rows and every one of them
    // carries its tag; anything else is "mixed".
    for (const Book &book : {kOld, kNew}) {
        const auto tagged = [&](const QString &table, const QString &column) {
            return Scalar(dmf, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(table, column), {book.tag})
                .toInt();
        };
        if (RowCount(dmf, QStringLiteral("AddrMaster")) == book.masters &&
            tagged(QStringLiteral("AddrMaster"), QStringLiteral("dong")) == book.masters &&
            RowCount(dmf, QStringLiteral("AddrDetail")) == book.details &&
            tagged(QStringLiteral("AddrDetail"), QStringLiteral("daddr")) == book.details &&
            RowCount(dmf, QStringLiteral("AddrGroup")) == book.groups &&
            tagged(QStringLiteral("AddrGroup"), QStringLiteral("gname")) == book.groups)
            return book.tag;
    }
    return QStringLiteral("mixed");
}

TableFiller NewBookFiller(bool result = true) {
    // A false result makes the filler give up after it has already written every row of the new
    // book.
    return [result](QSqlDatabase &fresh) { return InsertBook(fresh, kNew) && result; };
}

class TableSwitch : public ::testing::Test {
protected:
    TempHome home;
    // Kept behind a pointer so reopen can destroy the open tables, closing their files, before the
    // new ones load.
    std::unique_ptr<LocalTables> dmf = std::make_unique<LocalTables>();
    void SetUp() override {
        Seed(*dmf, kOld);
        // A table outside the switch, checked afterwards to show that it survives untouched.
        ASSERT_TRUE(Exec(*dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (1, '0101234')")));
    }
    void reopen() {
        dmf.reset();
        dmf = std::make_unique<LocalTables>();
    }
};

TEST_F(TableSwitch, NewBookReplacesTheOldOneOnTheConnectionAndOnDisk) {
    std::vector<std::pair<TableSwitchStep, int>> steps;
    // Records every step except the per-row ones and always returns true, so nothing fails.
    HookGuard hook([&](TableSwitchStep step, int index) {
        if (step != TableSwitchStep::RowWritten)
            steps.emplace_back(step, index);
        return true;
    });
    ASSERT_TRUE(ReplaceTables(dmf->database(), kAddressTables, NewBookFiller(), QStringLiteral("Test: ")));
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("new"));
    EXPECT_EQ(Scalar(*dmf, QStringLiteral("SELECT M_TEL1 FROM MEMBER")).toString(), QStringLiteral("0101234"));
    EXPECT_TRUE(StrayDataFiles().isEmpty()) << StrayDataFiles().join(QLatin1Char(' ')).toStdString();
    using S = TableSwitchStep;
    // New files come first, then the old ones are closed and the marker is written. For each of
    // the three tables, by its position, its old log is removed and its file renamed; reattaching
    // follows.
    const std::vector<std::pair<TableSwitchStep, int>> expected{
        {S::NewFilesWritten, 0}, {S::OldFilesClosed, 0}, {S::MarkerWritten, 0}, {S::OldLogRemoved, 0},
        {S::FileRenamed, 0},     {S::OldLogRemoved, 1},  {S::FileRenamed, 1},   {S::OldLogRemoved, 2},
        {S::FileRenamed, 2},     {S::Reattached, 0},     {S::Finished, 0}};
    EXPECT_EQ(steps, expected);

    // The new files are ordinary table files: writable now, and what the next start loads.
    EXPECT_TRUE(Exec(*dmf, QStringLiteral("INSERT INTO AddrGroup (gno, gname) VALUES ('9', 'later')")));
    reopen();
    // The row added after the switch survives the reopen: two new groups plus one.
    EXPECT_EQ(RowCount(*dmf, QStringLiteral("AddrGroup")), kNew.groups + 1);
    EXPECT_TRUE(Exec(*dmf, QStringLiteral("DELETE FROM AddrGroup WHERE gno = '9'")));
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("new"));
    // An empty info log means nothing failed and the next start recovered nothing.
    EXPECT_TRUE(ReadText(Paths::InfoLogFile()).isEmpty());
}

TEST_F(TableSwitch, OnlyTheNamedTablesAreReplaced) {
    ASSERT_TRUE(ReplaceTables(
        dmf->database(), {QStringLiteral("AddrDetail")},
        [](QSqlDatabase &fresh) {
            QSqlQuery q(fresh);
            return ExecLocalQuery(q, QStringLiteral("INSERT INTO AddrDetail (daddr) VALUES ('x')"),
                                  QStringLiteral("Test: "));
        },
        QStringLiteral("Test: ")));
    // Only AddrDetail now holds the filler's single row; the other two keep the old book's 2 and 1
    // rows.
    EXPECT_EQ(RowCount(*dmf, QStringLiteral("AddrDetail")), 1);
    EXPECT_EQ(RowCount(*dmf, QStringLiteral("AddrMaster")), kOld.masters);
    EXPECT_EQ(RowCount(*dmf, QStringLiteral("AddrGroup")), kOld.groups);
}

TEST_F(TableSwitch, FailureBeforeTheMarkerKeepsTheOldBookAndLeavesNoFiles) {
    struct Case {
        const char *name;
        TableSwitchStep failAt;
        int index;
        bool fillResult;
    };
    const Case cases[] = {
        {"filler gives up", TableSwitchStep::Finished, 0, false},
        {"row 20 refused", TableSwitchStep::RowWritten, 20, true},
        {"new files written", TableSwitchStep::NewFilesWritten, 0, true},
        {"old files closed", TableSwitchStep::OldFilesClosed, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Refuses exactly the named step at the named index and lets every other step pass.
        HookGuard hook([&](TableSwitchStep step, int index) { return !(step == c.failAt && index == c.index); });
        EXPECT_FALSE(
            ReplaceTables(dmf->database(), kAddressTables, NewBookFiller(c.fillResult), QStringLiteral("Test: ")));
        EXPECT_EQ(BookIn(*dmf), QStringLiteral("old"));
        EXPECT_TRUE(StrayDataFiles().isEmpty()) << StrayDataFiles().join(QLatin1Char(' ')).toStdString();
        // After each failed attempt the old tables are still attached and accept writes.
        EXPECT_TRUE(Exec(*dmf, QStringLiteral("UPDATE AddrGroup SET gno = gno"))); // still writable
    }
    reopen();
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("old"));
    // Nothing was left for the start to clean up.
    EXPECT_FALSE(ReadText(Paths::InfoLogFile()).contains(QStringLiteral("unfinished")));
}

// A second copy of the program on the same data folder, started while this one writes its
// new book: its start must neither take the new files for a crash's leftovers nor load
// before the switch is done.
TEST_F(TableSwitch, ASecondCopysStartWaitsForTheSwitchInsteadOfUndoingIt) {
    // Starts as true, so the expectation also fails if the hook never ran.
    bool secondStartRecovered = true;
    HookGuard hook([&](TableSwitchStep step, int) {
        if (step == TableSwitchStep::NewFilesWritten)
            secondStartRecovered = RecoverTableSwitch(Paths::FdbDir(), 0);
        return true;
    });
    ASSERT_TRUE(ReplaceTables(dmf->database(), kAddressTables, NewBookFiller(), QStringLiteral("Test: ")));
    EXPECT_FALSE(secondStartRecovered);
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("new"));
    reopen();
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("new"));

    // The copy that starts meanwhile waits for the lock, then gives up and says why.
    TablesLock::setStartWaitMs(100);
    {
        // The held lock stands for a copy that is in the middle of a switch.
        const TablesLock held(Paths::FdbDir(), 0);
        ASSERT_TRUE(held.held());
        LocalTables second;
        EXPECT_EQ(second.loadError(), StoreError::Switching);
        EXPECT_TRUE(IsStoreStopError(second.loadError()));
        EXPECT_TRUE(second.loadErrorText().contains(QStringLiteral("주소록을 저장하고 있습니다")));
    }
    TablesLock::setStartWaitMs(10000);
    LocalTables third;
    EXPECT_EQ(third.loadError(), StoreError::None);
    EXPECT_EQ(BookIn(third), QStringLiteral("new"));
}

TEST_F(TableSwitch, ASwitchWhileAnotherCopyHoldsTheLockChangesNothing) {
    // The lock is held here as if by another copy, so the switch must stop before writing anything
    // and say so through lockedOut and the log.
    const TablesLock other(Paths::FdbDir(), 0);
    ASSERT_TRUE(other.held());
    bool lockedOut = false;
    EXPECT_FALSE(
        ReplaceTables(dmf->database(), kAddressTables, NewBookFiller(), QStringLiteral("Test: "), &lockedOut));
    EXPECT_TRUE(lockedOut);
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("old"));
    EXPECT_TRUE(StrayDataFiles().isEmpty()) << StrayDataFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(ReadText(Paths::InfoLogFile()).contains(QStringLiteral("another copy")));
}

TEST_F(TableSwitch, TableStillBeingReadIsNotSwitched) {
    // A statement still reading AddrDetail blocks the switch; once finish() releases it, the same
    // switch succeeds.
    QSqlQuery reading = dmf->query();
    ASSERT_TRUE(OpenLocalQuery(reading, QStringLiteral("SELECT daddr FROM AddrDetail"), QStringLiteral("Test: ")));
    EXPECT_FALSE(ReplaceTables(dmf->database(), kAddressTables, NewBookFiller(), QStringLiteral("Test: ")));
    reading.finish();
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("old"));
    EXPECT_TRUE(StrayDataFiles().isEmpty()) << StrayDataFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(ReplaceTables(dmf->database(), kAddressTables, NewBookFiller(), QStringLiteral("Test: ")));
    EXPECT_EQ(BookIn(*dmf), QStringLiteral("new"));
}

// The data folder exactly as a crash at one step leaves it is copied away, put into a
// fresh home and opened: the start finishes the switch when the marker was written and
// undoes it otherwise, and the book is whole either way.
TEST(TableSwitchRecovery, StartFinishesOrUndoesAnUnfinishedSwitch) {
    using S = TableSwitchStep;
    struct Case {
        TableSwitchStep step;
        int index;
        const char *book;
    };
    const Case cases[] = {
        {S::RowWritten, 25, "old"},   {S::NewFilesWritten, 0, "old"}, {S::OldFilesClosed, 0, "old"},
        {S::MarkerWritten, 0, "new"}, {S::OldLogRemoved, 0, "new"},   {S::FileRenamed, 0, "new"},
        {S::OldLogRemoved, 1, "new"}, {S::FileRenamed, 1, "new"},     {S::FileRenamed, 2, "new"},
        {S::Reattached, 0, "new"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << int(c.step) << "/" << c.index);
        // The snapshot lives outside the inner home, so it keeps the files after that home is
        // gone.
        QTemporaryDir snapshot;
        bool marked = false, freshFiles = false;
        {
            TempHome home;
            LocalTables dmf;
            Seed(dmf, kOld);
            HookGuard hook([&](TableSwitchStep step, int index) {
                // At the chosen step, every file in the data folder is copied, which is the state
                // a crash at that moment would leave. The copy notes whether the marker and any
                // .new files were present.
                if (step == c.step && index == c.index) {
                    const QDir fdb(Paths::FdbDir());
                    for (const QString &name : fdb.entryList(QDir::Files)) {
                        QFile::copy(fdb.filePath(name), snapshot.filePath(name));
                        marked = marked || name == TableSwitchMarkerName();
                        freshFiles = freshFiles || name.endsWith(QStringLiteral(".new"));
                    }
                }
                return true;
            });
            // The switch itself runs to the end; only the copied files are used afterwards.
            ASSERT_TRUE(ReplaceTables(dmf.database(), kAddressTables, NewBookFiller(), QStringLiteral("Test: ")));
        }
        // The snapshot holds an unfinished switch: new files, and the marker from its step on.
        EXPECT_EQ(marked, QLatin1String(c.book) == QLatin1String("new"));
        // The .new files exist until the renames start; at the last rename all three are already
        // renamed. The comparison relies on the order of the enum values.
        EXPECT_TRUE(freshFiles || c.step >= S::FileRenamed);

        // A fresh home gets the snapshot as its data folder, and opening LocalTables then runs the
        // start-time recovery on it.
        TempHome restarted;
        ASSERT_TRUE(QDir().mkpath(Paths::FdbDir()));
        for (const QString &name : QDir(snapshot.path()).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(snapshot.filePath(name), Paths::FdbDir() + QLatin1Char('/') + name));
        LocalTables dmf;
        EXPECT_EQ(BookIn(dmf), QString::fromLatin1(c.book));
        EXPECT_TRUE(StrayDataFiles().isEmpty()) << StrayDataFiles().join(QLatin1Char(' ')).toStdString();
        // The recovered tables must accept writes.
        EXPECT_TRUE(Exec(dmf, QStringLiteral("UPDATE AddrDetail SET dcode = dcode")));
    }
}

TEST(TableSwitchRecovery, MarkerNamesOnlyTableFiles) {
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(Paths::FdbDir()));
    const QString dir = Paths::FdbDir() + QLatin1Char('/');
    WriteBytes(dir + QStringLiteral("notes.txt.new"), "keep me");
    // The marker names a file that is not a table and a path outside the data folder, and recovery
    // must act on neither.
    WriteBytes(dir + TableSwitchMarkerName(), "notes.txt\n../SQLMTMember.bin\n");
    LocalTables dmf;
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("notes.txt.new")));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("notes.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir + TableSwitchMarkerName()));
    // An empty MEMBER table shows that nothing outside the folder was brought in.
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 0);
}

} // namespace
