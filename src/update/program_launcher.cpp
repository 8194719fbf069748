/*
 * Starts a detached process through QProcess and builds the argument list for the copy started
 * after an update.
 */
#include "update/program_launcher.h"

#include <QProcess>

namespace update {

bool DetachedProgramLauncher::startDetached(const QString &program, const QStringList &arguments,
                                            const QString &workingFolder) {
    return QProcess::startDetached(program, arguments, workingFolder);
}

QStringList RestartArguments(const QStringList &currentArguments) {
    // The first item, the program path, is dropped, and any earlier marker is removed, so the
    // marker ends up once at the end.
    QStringList out = currentArguments.mid(1);
    out.removeAll(kAfterUpdateArgument);
    out.append(kAfterUpdateArgument);
    return out;
}

} // namespace update
