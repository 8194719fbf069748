#pragma once
// The program's working folder and the fixed names inside it. The folder is
// $QUENBYPC_HOME when set, else ~/.local/share/Tarvex; it is also the "program
// folder" under which the security log and the backups live.

#include <QString>

namespace Paths {

QString workDir();
QString fdbDir();        // <work>/fdb: table files, Info.log, security logs
QString backupDir();     // <work>/BackupData
QString configFile();    // <work>/quenbypc.conf
QString loginSettingsFile(); // <work>/quenbypc.ini
QString infoLogFile();   // <work>/fdb/Info.log

// Creates the folder (and its parents); false when it cannot.
bool ensureDir(const QString &dir);

} // namespace Paths
