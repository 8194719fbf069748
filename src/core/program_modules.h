#pragma once
// Where the program looks for its loadable modules (the map's browser engine, the sound
// output): beside the program (a build folder, a self-updating install's version folder),
// then in ../lib/quenbypc/modules beside the program's folder (the Debian package's
// /usr/bin and /usr/lib/quenbypc/modules).

#include <QStringList>

// The files `fileName` is looked for at, in order, for a program in `programFolder`.
QStringList ProgramModuleCandidates(const QString &programFolder, const QString &fileName);
