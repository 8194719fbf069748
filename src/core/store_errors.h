#pragma once
// What kind of failure a local-table error is, and what the store is told about it.
//
// Only a damaged file (not a database, or one the engine's integrity check fails) may be
// set aside; a busy file, a folder or file that cannot be opened or written, a full disk
// and any other engine error are not the file's fault, and the program must neither
// rename the file nor start the table empty because of them.
//
// A write that fails for lack of disk space is reported once through the handler the
// program installs (core shows no boxes); every failure is logged as before.

#include <QString>

#include <functional>

class QSqlError;

enum class StoreError {
    None,
    Busy,     // another program holds the file locked beyond the wait
    Access,   // the folder or file cannot be opened, read or written (permissions, I/O)
    DiskFull, // no space left for the write
    Damaged,  // the file is not a readable database
    Other,    // any other engine error (a bad statement, a refused constraint)
    Switching, // another copy of the program is replacing tables (the tables lock is held)
};

// The kind of an error of the SQLite driver (from its result code).
StoreError ClassifyStoreError(const QSqlError &error);

// Whether the program cannot go on with the tables after a load that failed so. An
// engine error of another kind on a file that passes the engine's integrity check stops
// the load too: the file is not damaged, so it must not be set aside.
inline bool IsStoreStopError(StoreError kind) {
    return kind == StoreError::Busy || kind == StoreError::Access || kind == StoreError::DiskFull ||
           kind == StoreError::Other || kind == StoreError::Switching;
}

// The Korean text for the store, naming the folder of the tables. Empty for None.
QString StoreErrorMessage(StoreError kind, const QString &folder);

// Receives the Korean text of a write that failed for lack of disk space. The program
// installs one that shows a message box; nullptr removes it. Installing a handler also
// re-arms the once-only report.
using StoreFullHandler = std::function<void(const QString &message)>;
void SetStoreFullHandler(StoreFullHandler handler);

// Called by the statement runners on every failed statement: a full disk is reported
// to the handler the first time.
void NoteStoreError(const QSqlError &error);
