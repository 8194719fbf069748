#pragma once
// Dated backups of the table files in the backup folder, named "YYYYMMDD" + " " + the
// table file's name ("20260301 SQLMTMember.bin"). Setup is not backed up.

#include <QDate>
#include <QStringList>

// The table files that are backed up, in backup order.
QStringList BackedUpTableFiles();

// Writes a consistent snapshot of each existing table file (MEMBER, TELLIST,
// AddrMaster, AddrDetail, AddrGroup) as today's backup, replacing one of the same
// day. Works whether or not the tables are open. False when any snapshot failed
// (each is tried; failures are noted in the info log).
bool BackupTables(const QDate &today);

// Deletes the backups dated 7 to 14 days before today (both included); younger and
// older ones stay. Failures are ignored.
void PruneBackups(const QDate &today);
