// quenbypc-admin install: the per-user install of a program archive (the archive the update
// feed serves):
//   ~/.local/lib/quenbypc/quenbypc-<version>/   the unpacked archive
//   ~/.local/lib/quenbypc/current -> quenbypc-<version>
//   ~/.local/bin/quenbypc                       the launcher (rollback, launcher_script.h)
//   ~/.local/share/applications, icons          the desktop entry and the icon
// The program started through the launcher updates itself there.

#include "admin_commands.h"
#include "launcher_script.h"

#include "update/install_layout.h"
#include "update/update_description.h"
#include "update/update_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

namespace {

// The one source of the home folder for the install root, the launcher path and the desktop files.
QString Home() {
    return QDir::homePath();
}

// Makes the parent folders, then writes through QSaveFile so the target is replaced only at
// commit. A short write or a failed open, permission change or commit leaves the old file and
// prints one line to err.
bool WriteFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions, QTextStream &err) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        err << "cannot create " << QFileInfo(path).absolutePath() << '\n';
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.setPermissions(permissions) ||
        !f.commit()) {
        err << "cannot write " << path << '\n';
        return false;
    }
    return true;
}

// Reads a file under the :/install/ resource prefix; a missing resource gives empty bytes rather
// than an error, so the file written from it would be empty.
QByteArray Resource(const QString &name) {
    QFile f(QStringLiteral(":/install/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QString PerUserInstallRoot() {
    return QDir(Home()).filePath(QStringLiteral(".local/lib/quenbypc"));
}

// install <archive> [<version>]
int RunInstall(const QStringList &args, QTextStream &out, QTextStream &err) {
    // Exit code 2 is kept for wrong arguments and 1 for failures while installing.
    if (args.size() != 1 && args.size() != 2) {
        err << AdminUsage();
        return 2;
    }
    const QFileInfo archive(args.at(0));
    // With only the archive given, value(1) is empty and the version is taken from the archive's
    // file name.
    QString version = args.value(1);
    if (version.isEmpty())
        version = update::VersionFromArchiveName(archive.fileName());
    if (!update::IsVersionText(version)) {
        err << "give the version (the archive is not named quenbypc-<version>.tar.gz)\n";
        return 2;
    }
    // The version is checked first, so a bad version returns 2 even when the archive does not
    // exist.
    if (!archive.isFile()) {
        err << "cannot read " << archive.filePath() << '\n';
        return 1;
    }
    const QString rootPath = PerUserInstallRoot();
    QDir root(rootPath);
    if (!QDir().mkpath(rootPath)) {
        err << "cannot create " << rootPath << '\n';
        return 1;
    }
    const QString folderName = update::VersionFolderName(version);
    const QString target = root.filePath(folderName);
    // symLinkTarget is empty when current is absent or not a link, so previousName is empty on a
    // first install.
    const QString previous = QFileInfo(root.filePath(QStringLiteral("current"))).symLinkTarget();
    const QString previousName = previous.isEmpty() ? QString() : QFileInfo(previous).fileName();
    // Reinstalling the version that current points at is refused, since the step below would
    // delete that very folder.
    if (previousName == folderName) {
        err << "version " << version << " is already the current one in " << rootPath << '\n';
        return 1;
    }
    // Unpacks into a dot-named staging folder beside the version folders, e.g. version 1.2 gives
    // .install-1.2.partial, and moves it into place only after it is checked.
    const QString staging = root.filePath(QStringLiteral(".install-%1.partial").arg(version));
    const QString problem = QCoro::waitFor(update::UnpackArchive(archive.absoluteFilePath(), staging));
    const QFileInfo program(QDir(staging).filePath(QStringLiteral("quenbypc")));
    // The archive must hold a regular executable file quenbypc at its top, not a symlink; on
    // refusal the staging folder is removed.
    if (!problem.isEmpty() || !program.isFile() || program.isSymLink() || !program.isExecutable()) {
        err << "the archive is refused: "
            << (problem.isEmpty() ? QStringLiteral("it holds no program quenbypc") : problem) << '\n';
        QDir(staging).removeRecursively();
        return 1;
    }
    // An existing folder of this version that is not current is deleted to make room for the
    // rename.
    if (QFileInfo::exists(target) && !QDir(target).removeRecursively()) {
        err << "cannot remove the old folder " << target << '\n';
        QDir(staging).removeRecursively();
        return 1;
    }
    // Both names lie inside root, so this is a rename within one folder.
    if (!root.rename(QFileInfo(staging).fileName(), folderName)) {
        err << "cannot move the new version into " << target << '\n';
        QDir(staging).removeRecursively();
        return 1;
    }
    // SwitchCurrentLink returns an empty string on success and otherwise the message to print.
    const QString switched = update::SwitchCurrentLink(rootPath, folderName);
    if (!switched.isEmpty()) {
        err << switched << '\n';
        return 1;
    }
    update::PruneOldVersions(rootPath, folderName, previousName);

    const QString launcher = QDir(Home()).filePath(QStringLiteral(".local/bin/quenbypc"));
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QByteArray desktop = Resource(QStringLiteral("org.quenbypc.Quenbypc.desktop"));
    // The menu starts the launcher by its whole path: ~/.local/bin may not be on the PATH.
    QByteArray quoted = launcher.toUtf8();
    // Two levels of escaping for a quoted Exec argument: each backslash becomes four and each
    // quote becomes \\" so the desktop entry's string and Exec unquoting both give the path back.
    quoted.replace('\\', "\\\\\\\\").replace('"', "\\\\\"");
    // The line is changed only if the resource holds exactly a line Exec=quenbypc; otherwise the
    // desktop entry is written unchanged.
    desktop.replace("\nExec=quenbypc\n", "\nExec=\"" + quoted + "\"\n");
    const QString share = QDir(Home()).filePath(QStringLiteral(".local/share"));
    // The writes stop at the first failure, yet by then current already points at the new version.
    if (!WriteFile(launcher, LauncherScript(rootPath), executable, err) ||
        !WriteFile(QDir(share).filePath(QStringLiteral("applications/org.quenbypc.Quenbypc.desktop")), desktop,
                   readable, err) ||
        !WriteFile(QDir(share).filePath(QStringLiteral("icons/hicolor/scalable/apps/quenbypc.svg")),
                   Resource(QStringLiteral("quenbypc.svg")), readable, err))
        return 1;
    out << "installed " << version << " in " << target << '\n' << "launcher " << launcher << '\n';
    return 0;
}
