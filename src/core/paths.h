#pragma once
// The program's working folder and the fixed names inside it. The folder is
// $QUENBYPC_HOME when set, else ~/.local/share/Tarvex; it is also the "program
// folder" under which the security log and the backups live.

#include <QString>

namespace Paths {

QString WorkDir();
QString FdbDir();        // <work>/fdb: table files, Info.log, security logs
QString BackupDir();     // <work>/BackupData
QString ConfigFile();    // <work>/quenbypc.conf
QString LoginSettingsPath(); // <work>/quenbypc.ini
QString InfoLogFile();   // <work>/fdb/Info.log

// Creates the folder (and its parents); false when it cannot. Every folder it creates
// is owner-only (0700).
bool EnsureDir(const QString &dir);

// The working folder holds customer data and keys: everything in it is the owner's alone.
// Clears the group and other permission bits of a file or folder (files 0600 at most,
// folders 0700 at most); false when they could not be changed.
bool MakePrivate(const QString &path);
// Makes the working folder, its data and backup folders and the files directly in them
// owner-only, as left by an older version or a copy. Missing folders are skipped.
void TightenWorkDir();
// Sets the process's file-creation mask so that every file and folder the program
// creates from now on (Qt, SQLite, the logs) is owner-only.
void UseOwnerOnlyFiles();

} // namespace Paths
