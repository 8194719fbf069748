#pragma once
// The update check at start: fetches the maker's update description and its detached
// signature over plain HTTP, verifies the signature with the maker's shipped keys and those
// the configuration adds (never one that came over the network), refuses an expired
// description or one whose sequence number is lower than the last one accepted (a replay),
// and compares the version with the running program's; a version the launcher rolled back
// from is not offered again. The outcome is one of the update component's status codes; only a
// correctly signed description of a newer version gives NewVersion.

#include "update/update_description.h"

#include "core/config.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace update {

enum class UpdateCode {
    NoConnection = 1, // no connection to the maker's server could be opened
    NotAvailable = 2, // description or signature missing, failed, refused or out of form
    NoNewVersion = 4,
    NewVersion = 5,
};

struct UpdateCheckResult {
    UpdateCode code = UpdateCode::NotAvailable;
    std::optional<UpdateDescription> description; // set for NewVersion
    QUrl archiveUrl;                              // set for NewVersion
    QString reason;                               // what happened, for the info log
};

inline constexpr int kUpdateTimeoutMs = 10000;
inline const QByteArray kUpdateUserAgent = QByteArrayLiteral("TWebUpdate");
inline const QString kDescriptionPath = QStringLiteral("/velmora/quenbypc/quenbypc.inf");

class UpdateCheck : public QObject {
public:
    explicit UpdateCheck(const Config &config, QObject *parent = nullptr);

    // The description's address on the maker's host ("update" role); empty when no host
    // is configured.
    static QUrl descriptionUrl(const Config &config);
    // Where the highest accepted sequence number is kept (update_sequence in the working
    // folder unless set).
    static QString defaultSequenceFile();

    // The running program's file, beside which the shipped keys are looked for.
    void setProgramFile(const QString &file) { programFile_ = file; }
    void setSequenceFile(const QString &file) { sequenceFile_ = file; }
    void setRefusedVersions(const QStringList &versions) { refused_ = versions; }

    // Runs the check against `currentVersion` and writes one info-log line for every
    // outcome other than "no new version".
    QCoro::Task<UpdateCheckResult> run(QString currentVersion);

private:
    QCoro::Task<UpdateCheckResult> check(QString currentVersion);

    const Config &config_;
    QNetworkAccessManager *manager_;
    QString programFile_;
    QString sequenceFile_;
    QStringList refused_;
};

} // namespace update
