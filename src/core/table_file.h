#pragma once
// Checks on a table file before it is opened, and setting a file aside. A table file
// is never deleted: one that cannot be used is renamed next to itself, together with
// its write-ahead log, so that it can still be looked at or recovered by hand.

#include <QDateTime>
#include <QString>

enum class TableFileState {
    Missing, // no file
    Short,   // under 128 bytes: treated as missing
    Damaged, // not a database file, or cut short
    Unreadable, // there, but cannot be opened (permissions, a folder in its place): not damaged
    Usable,
};

struct TableFileCheck {
    TableFileState state = TableFileState::Missing;
    QString reason; // why the file is not usable; empty when it is
};

// Looks at the file's size and database header only (cheap, independent of the
// number of rows). A usable file may still fail when it is read.
TableFileCheck InspectTableFile(const QString &path);

// Renames the file and its "-wal"/"-shm" companions to "<path>.<kind>-<yyyyMMdd-HHmmss>"
// (with a counter when that name is taken). Returns the new path of the file, or
// an empty text when it could not be renamed.
QString SetAsideTableFile(const QString &path, const QString &kind, const QDateTime &now);
