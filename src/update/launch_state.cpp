/*
 * Reads and writes the files in the install root's .launch folder that the program shares with its
 * launcher: a marker per version folder once login is reached, the refused list, and a rollback
 * notice read once.
 */
#include "update/launch_state.h"

#include "update/install_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace update {

namespace {

constexpr qint64 kMaxStateBytes = 64 * 1024;

QStringList Lines(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    // At most kMaxStateBytes are read, so a longer file is cut and its last kept line may be
    // partial. Blank and whitespace-only lines are dropped.
    for (const QByteArray &raw : f.read(kMaxStateBytes).split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

} // namespace

QString LaunchStateDir(const QString &root) {
    return QDir(root).filePath(QStringLiteral(".launch"));
}

void MarkReachedLogin(const QString &programFile) {
    const InstallLayout layout = InstallLayout::detect(programFile);
    if (!layout.selfUpdating)
        return;
    const QDir state(LaunchStateDir(layout.root));
    if (!QDir().mkpath(state.path()))
        return;
    QFile marker(state.filePath(QStringLiteral("good-") + QFileInfo(layout.currentFolder).fileName()));
    // The marker is created empty, and one that already exists is left as it is.
    if (!marker.exists() && marker.open(QIODevice::WriteOnly))
        marker.close();
}

QStringList RefusedVersions(const QString &root) {
    return Lines(QDir(LaunchStateDir(root)).filePath(QStringLiteral("refused")));
}

QString TakeRollbackNotice(const QString &root) {
    const QString file = QDir(LaunchStateDir(root)).filePath(QStringLiteral("notice"));
    const QStringList text = Lines(file);
    // The file is removed even when it was empty or unreadable, so a notice is returned at most
    // once. Only its first non-blank line is used.
    QFile::remove(file);
    return text.value(0);
}

QString RollbackNoticeText(const QString &version) {
    return QStringLiteral("새 버전(%1)이 정상적으로 시작되지 않아 이전 버전으로 되돌렸습니다.\n"
                          "이 버전은 다시 설치하지 않으며, 더 새로운 버전이 나오면 업데이트합니다.")
        .arg(version);
}

} // namespace update
