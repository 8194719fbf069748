#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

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

bool ensureDir(const QString &dir) {
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (parent == info.absoluteFilePath() || !ensureDir(parent))
        return false;
    return QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(dir).isDir();
}

bool makePrivate(const QString &path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return true;
    return ::chmod(name.constData(), (st.st_mode & 07777) & ~(S_IRWXG | S_IRWXO)) == 0;
}

void tightenWorkDir() {
    for (const QString &dir : {workDir(), fdbDir(), backupDir()}) {
        if (!QFileInfo(dir).isDir())
            continue;
        makePrivate(dir);
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files)
            if (!file.isSymLink())
                makePrivate(file.absoluteFilePath());
    }
}

void useOwnerOnlyFiles() { ::umask(S_IRWXG | S_IRWXO); }

} // namespace Paths
