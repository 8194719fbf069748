/*
 * Builds version folder names and decides whether the running program sits in a version folder
 * that the install root's "current" link points at. Only then is the install treated as
 * self-updating.
 */
#include "update/install_layout.h"

#include <QDir>
#include <QFileInfo>

namespace update {

QString VersionFolderName(const QString &version) {
    return QStringLiteral("quenbypc-") + version;
}

QString InstallLayout::currentLink() const {
    return QDir(root).filePath(QStringLiteral("current"));
}

InstallLayout InstallLayout::detect(const QString &programFile) {
    InstallLayout layout;
    const QFileInfo program(programFile);
    layout.programName = program.fileName();
    // The canonical path resolves links, so it can match the link's own canonical target below. An
    // empty result, such as a missing folder, leaves the layout not self-updating.
    layout.currentFolder = QFileInfo(program.absolutePath()).canonicalFilePath();
    if (layout.currentFolder.isEmpty())
        return layout;
    const QString root = QFileInfo(layout.currentFolder).absolutePath();
    const QFileInfo link(QDir(root).filePath(QStringLiteral("current")));
    if (link.isSymLink() && link.canonicalFilePath() == layout.currentFolder && root != layout.currentFolder) {
        layout.selfUpdating = true;
        layout.root = root;
    }
    return layout;
}

} // namespace update
