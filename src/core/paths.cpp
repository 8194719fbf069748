/*
 * Builds the work-folder paths from one root and keeps what the program stores there readable by
 * the owner alone. It does this by creating folders 0700, clearing the group and other bits on
 * existing entries, and setting the process umask.
 */
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Paths {

QString WorkDir() {
    const QByteArray env = qgetenv("QUENBYPC_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    return QDir::homePath() + QStringLiteral("/.local/share/Tarvex");
}

QString FdbDir() { return WorkDir() + QStringLiteral("/fdb"); }
QString BackupDir() { return WorkDir() + QStringLiteral("/BackupData"); }
QString ConfigFile() { return WorkDir() + QStringLiteral("/quenbypc.conf"); }
QString LoginSettingsPath() { return WorkDir() + QStringLiteral("/quenbypc.ini"); }
QString InfoLogFile() { return FdbDir() + QStringLiteral("/Info.log"); }

bool EnsureDir(const QString &dir) {
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    // The recursion ends at the filesystem root, whose parent path is itself.
    if (parent == info.absoluteFilePath() || !EnsureDir(parent))
        return false;
    // The isDir check also accepts a folder that appeared between the first check and mkdir.
    return QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(dir).isDir();
}

bool MakePrivate(const QString &path) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // lstat and the symlink test keep chmod from acting on a link's target.
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return true;
    // 07777 keeps the owner and special bits; only the group and other bits are cleared.
    return ::chmod(name.constData(), (st.st_mode & 07777) & ~(S_IRWXG | S_IRWXO)) == 0;
}

void TightenWorkDir() {
    for (const QString &dir : {WorkDir(), FdbDir(), BackupDir()}) {
        if (!QFileInfo(dir).isDir())
            continue;
        MakePrivate(dir);
        const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &file : files)
            if (!file.isSymLink())
                MakePrivate(file.absoluteFilePath());
    }
}

void UseOwnerOnlyFiles() { ::umask(S_IRWXG | S_IRWXO); }

} // namespace Paths
