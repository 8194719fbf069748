#pragma once
// Installs a verified new version beside the running one:
//  1. downloads the archive into the install root (progress in bytes of the described size,
//     refused as soon as it grows past that size; an overall deadline; the store may cancel),
//  2. checks its size and SHA-256 against the signed description,
//  3. lists its members with tar and refuses absolute names, ".." and anything that is not a
//     plain file or a folder, then unpacks it into a hidden staging folder,
//  4. renames the complete staging folder to the version's folder,
//  5. points "current" at it by making the new link under a temporary name and renaming it
//     over the old one (one atomic step),
//  6. removes older version folders except the one just left, kept for one rollback.
// Until step 5 nothing the running version needs is touched, so a crash at any step leaves
// the old version current and runnable; a failed step removes what it left behind.

#include "update/install_layout.h"
#include "update/update_description.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace update {

struct InstallResult {
    bool ok = false;
    QString program; // the new version's program file
    QString error;
};

// Why an archive member name is refused; empty when it may be unpacked.
QString ArchiveMemberProblem(const QString &name);
// Lists the archive with tar and refuses absolute names, ".." and anything that is not a
// plain file or a folder, then unpacks it into `folder`. Empty on success, else why not.
QCoro::Task<QString> UnpackArchive(QString archive, QString folder);
// Points <root>/current at `folderName` in one atomic rename; empty on success.
QString SwitchCurrentLink(const QString &root, const QString &folderName);
// Removes the version folders of `root` other than the two named.
void PruneOldVersions(const QString &root, const QString &keepNew, const QString &keepPrevious);
// The whole download's deadline for an archive of `size` bytes.
int DownloadDeadlineMs(qint64 size);

class UpdateInstaller : public QObject {
    Q_OBJECT
public:
    explicit UpdateInstaller(InstallLayout layout, QObject *parent = nullptr);

    QCoro::Task<InstallResult> install(UpdateDescription description, QUrl archiveUrl);
    // Ends the download (the store's "취소"): install() then fails and replaces nothing.
    void cancel();
    // Replaces DownloadDeadlineMs (tests).
    void setDeadlineMs(int ms) { deadlineMs_ = ms; }

signals:
    void progress(qint64 received, qint64 total);
    void cancelRequested();

private:
    QCoro::Task<QString> download(const UpdateDescription &description, QUrl url, QString file);

    InstallLayout layout_;
    QNetworkAccessManager *manager_;
    int deadlineMs_ = 0;
    bool cancelled_ = false;
};

} // namespace update
