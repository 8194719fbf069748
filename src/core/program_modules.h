#pragma once
// Where the program looks for its loadable modules (the map's browser engine, the sound
// output, the workbook writer): beside the program (a build folder, a self-updating install's
// version folder), then in ../lib/quenbypc/modules beside the program's folder (the Debian
// package's /usr/bin and /usr/lib/quenbypc/modules), and how one is loaded.

#include <QObject>
#include <QStringList>

// The files `fileName` is looked for at, in order, for a program in `programFolder`.
QStringList ProgramModuleCandidates(const QString &programFolder, const QString &fileName);

// `chosenFile` alone when one is given (tests aim at a build's module); otherwise the
// candidates beside the running program.
QStringList ModuleFilesToTry(const QString &chosenFile, const QString &fileName);

// The first of `files` that loads and offers the interface `interfaceId`, as that interface
// (null when none does). Each file that is there but not usable is logged as
// "<tag>: <kind> module not usable: <file> <reason>", and finding none as
// "<tag>: no <kind> module among <files>". A loaded module stays for the rest of the run.
void *LoadModuleInterface(const QStringList &files, const char *interfaceId, const QString &tag, const QString &kind);

template <typename Interface> Interface *LoadModule(const QStringList &files, const QString &tag, const QString &kind) {
    return static_cast<Interface *>(LoadModuleInterface(files, qobject_interface_iid<Interface *>(), tag, kind));
}
