#include "core/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace Paths {

QString workDir() {
    const QByteArray env = qgetenv("QUENBYPC_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::homePath() + QStringLiteral("/.local/share/Tarvex");
}

QString fdbDir() { return workDir() + QStringLiteral("/fdb"); }
QString backupDir() { return workDir() + QStringLiteral("/BackupData"); }
QString configFile() { return workDir() + QStringLiteral("/quenbypc.conf"); }
QString loginSettingsFile() { return workDir() + QStringLiteral("/quenbypc.ini"); }
QString infoLogFile() { return fdbDir() + QStringLiteral("/Info.log"); }

bool ensureDir(const QString &dir) { return QDir().mkpath(dir); }

} // namespace Paths
