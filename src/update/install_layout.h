#pragma once
// Where the running program lives and whether it may replace itself.
//
// A self-updating install keeps each version in its own folder under an install root and
// starts the program through a symbolic link "current" that points at one of them:
//
//   <root>/quenbypc-1.0.0/quenbypc
//   <root>/quenbypc-1.1.0/quenbypc
//   <root>/current -> quenbypc-1.1.0
//
// Anything else (a system location filled by the package manager, a build folder) is not
// replaced by the program: the package manager owns those files.

#include <QString>

namespace update {

struct InstallLayout {
    bool selfUpdating = false; // the program runs from <root>/<folder> with <root>/current -> <folder>
    QString root;              // the install root (empty unless self-updating)
    QString currentFolder;     // the folder the program runs from (canonical)
    QString programName;       // the program file's name inside a version folder

    // Looks at the running program's file (as QCoreApplication::applicationFilePath gives it).
    static InstallLayout detect(const QString &programFile);
    QString currentLink() const;
};

// The folder name of a version ("quenbypc-1.1.0").
QString VersionFolderName(const QString &version);

} // namespace update
