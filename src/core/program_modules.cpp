#include "core/program_modules.h"

#include <QDir>

QStringList ProgramModuleCandidates(const QString &programFolder, const QString &fileName) {
    const QDir folder(programFolder);
    return {folder.filePath(fileName),
            QDir::cleanPath(folder.filePath(QStringLiteral("../lib/quenbypc/modules/") + fileName))};
}
