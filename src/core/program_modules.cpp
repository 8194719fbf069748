/*
 * Works out where a module file may be and loads the first one that offers a requested Qt plugin
 * interface, logging each failure to the info log.
 */
#include "core/program_modules.h"

#include "core/logs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

QStringList ProgramModuleCandidates(const QString &programFolder, const QString &fileName) {
    const QDir folder(programFolder);
    // A program folder "/usr/bin" gives "/usr/bin/x.so", then, after cleanPath,
    // "/usr/lib/quenbypc/modules/x.so".
    return {folder.filePath(fileName),
            QDir::cleanPath(folder.filePath(QStringLiteral("../lib/quenbypc/modules/") + fileName))};
}

QStringList ModuleFilesToTry(const QString &chosenFile, const QString &fileName) {
    return chosenFile.isEmpty() ? ProgramModuleCandidates(QCoreApplication::applicationDirPath(), fileName)
                                : QStringList{chosenFile};
}

void *LoadModuleInterface(const QStringList &files, const char *interfaceId, const QString &tag, const QString &kind) {
    for (const QString &file : files) {
        // Missing files are skipped without a log line; only a file that is present but fails is
        // reported.
        if (!QFileInfo(file).isFile())
            continue;
        // The loader is not unloaded: the module's code stays for the rest of the run.
        QPluginLoader loader(file);
        QObject *root = loader.instance();
        // qt_metacast with the interface id returns the pointer adjusted to that interface, or
        // null when the plugin does not implement it.
        if (void *found = root ? root->qt_metacast(interfaceId) : nullptr)
            return found;
        WriteInfoLog(QStringLiteral("%1: %2 module not usable: %3 %4").arg(tag, kind, file, loader.errorString()));
    }
    WriteInfoLog(QStringLiteral("%1: no %2 module among %3").arg(tag, kind, files.join(QStringLiteral(", "))));
    return nullptr;
}
