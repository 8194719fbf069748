#pragma once
// Replacing whole tables so that a crash at any moment leaves either all the old tables
// or all the new ones, even when they live in several files. SQLite commits atomically
// per file only (write-ahead log), so one transaction over several attached files can
// be cut half-way by a crash. Instead:
//
//   1. the new tables are written into new files beside the old ones ("<file>.new"),
//      through a connection of their own, in one transaction; then checkpointed,
//      synced and closed;
//   2. the old files are detached from the data module's connection;
//   3. one small marker file (SQLMTTableSwitch.txt, written whole or not at all) names
//      the files to switch: from the moment it exists, the new tables win;
//   4. each new file is renamed over its old one (the old one's -wal/-shm removed first,
//      so an old log is never replayed into a new file), the new files are attached,
//      and the marker is removed.
//
// At start, before any table file is opened, RecoverTableSwitch finishes a switch whose
// marker is there (step 4 again: the new files are complete) or removes the new files
// of a switch that never reached its marker.
//
// Both run under the tables lock (tables_lock.h), so a second copy of the program on the
// same data folder never takes a switch still being written for one a crash cut short.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// The steps of a switch, in order, as seen by a TableSwitchHook.
enum class TableSwitchStep {
    RowWritten,      // the filler wrote row `index` (counted from 0) of the new tables
    NewFilesWritten, // the new files are complete, on disk and closed
    OldFilesClosed,  // the old files are detached from the connection
    MarkerWritten,   // the marker is committed: the new tables win from here on
    OldLogRemoved,   // table `index`'s old -wal/-shm are gone
    FileRenamed,     // table `index`'s new file took its name
    Reattached,      // the connection has the new files attached
    Finished,        // the marker is removed
};

// Called at each step. Before the marker, false makes the step fail (the old tables stay
// and the new files are removed); from the marker on the answer is ignored. Used by
// the crash tests and the benchmarks; no hook by default.
using TableSwitchHook = std::function<bool(TableSwitchStep step, int index)>;
void SetTableSwitchHook(TableSwitchHook hook);
// Hands a step to the hook; true when there is none.
bool PassTableSwitchStep(TableSwitchStep step, int index = 0);

// Fills the new, empty tables through `fresh`, where the new files are attached under
// the usual schema names, so statements name the tables plainly. Runs inside one
// transaction; false gives up.
using TableFiller = std::function<bool(QSqlDatabase &fresh)>;

// Replaces the tables `names` (catalogue names, e.g. "AddrMaster") of the data module's
// connection `db` with what `fill` writes. Statements that fail are logged under `tag`.
// True when the connection has the new tables; false when the old ones are kept.
// When another copy of the program holds the tables lock beyond a short wait, nothing is
// written and `lockedOut` (when given) is set.
bool ReplaceTables(const QSqlDatabase &db, const QStringList &names, const TableFiller &fill, const QString &tag,
                   bool *lockedOut = nullptr);

// Finishes or undoes a switch left unfinished in `dir` (the data folder). Run before the
// table files are opened. False, touching nothing, when another copy holds the tables
// lock for longer than `waitMs` (it is switching tables now).
bool RecoverTableSwitch(const QString &dir, int waitMs = 0);

// The marker's file name, and the name a table file's replacement is written under.
QString TableSwitchMarkerName();
QString NewTableFileName(const QString &fileName);
