#pragma once
// What the launcher of a per-user install and the program tell each other, in
// <root>/.launch/:
//   good-<folder>   the version in <folder> has reached the login window once
//   refused         versions rolled back from, one a line: never offered again
//   notice          the version just rolled back from, said once at the next start
// The launcher (a shell script written by `quenbypc-admin install`, launcher_script.h)
// starts <root>/current/quenbypc and switches "current" back to the kept version when a
// new one ends before its login window twice in a row or has not reached it in 60 s.

#include <QString>
#include <QStringList>

namespace update {

QString LaunchStateDir(const QString &root);

// Notes that the program in `programFile` reached its login window; nothing unless it runs
// from a self-updating install.
void MarkReachedLogin(const QString &programFile);
// The versions the launcher rolled back from.
QStringList RefusedVersions(const QString &root);
// The version the launcher rolled back from since the last start, once: the notice is
// removed as it is read. Empty when there is none.
QString TakeRollbackNotice(const QString &root);
// The Korean text of that notice.
QString RollbackNoticeText(const QString &version);

} // namespace update
