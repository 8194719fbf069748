#pragma once
// Installs a verified new version beside the running one:
//  1. downloads the archive into the install root (progress in bytes of the described size,
//     refused as soon as it grows past that size),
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

class UpdateInstaller : public QObject {
    Q_OBJECT
public:
    explicit UpdateInstaller(InstallLayout layout, QObject *parent = nullptr);

    QCoro::Task<InstallResult> install(UpdateDescription description, QUrl archiveUrl);

signals:
    void progress(qint64 received, qint64 total);

private:
    QCoro::Task<QString> download(const UpdateDescription &description, QUrl url, QString file);
    QCoro::Task<QString> unpack(QString archive, QString folder);
    QString switchCurrent(const QString &folderName);
    void pruneOldVersions(const QString &keepNew, const QString &keepPrevious);

    InstallLayout layout_;
    QNetworkAccessManager *manager_;
};

} // namespace update
