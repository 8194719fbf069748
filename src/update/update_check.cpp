/*
 * Fetches the update description and then its ".sig" from the update host as a coroutine. It then
 * checks, in order: the signature against the trusted keys, the form, the expiry and the stored
 * sequence number, the version, and the refused list. Each failed step returns early with a code
 * and a reason. The sequence file is written only after a description passes expiry and replay,
 * before the version is compared. UpdateCheck owns its network manager and holds the Config by
 * reference, so the Config must outlive it.
 */
#include "update/update_check.h"

#include "update/update_keys.h"

#include "core/logs.h"
#include "core/paths.h"
#include "web/reply_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>

#include <chrono>

namespace update {

namespace {

// Here connected separates "no server answered" from "an answer that cannot be used". The error
// field is non-empty for every outcome other than HTTP 200.
struct Fetched {
    bool connected = false; // an HTTP answer of any kind came back
    int status = 0;
    QByteArray body;
    QString error;
};

QCoro::Task<Fetched> Fetch(QNetworkAccessManager *manager, QUrl url, qint64 cap) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUpdateUserAgent);
    // Redirects are not followed, so a 3xx answer comes back as a non-200 status and becomes an
    // error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    const web::ReplyRead read = co_await web::ReadReply(manager->get(request), cap, kUpdateTimeoutMs);
    Fetched out;
    switch (read.end) {
    case web::ReplyRead::End::Cancelled:
        out.error = QStringLiteral("request cancelled");
        break;
    // An oversized reply still shows that the server answered, so it counts as connected.
    case web::ReplyRead::End::TooLarge:
        out.connected = true;
        out.error = read.failureText;
        break;
    case web::ReplyRead::End::TimedOut:
        out.error = QStringLiteral("timed out after %1 ms").arg(kUpdateTimeoutMs);
        break;
    case web::ReplyRead::End::Finished:
        // A status of 0 means no HTTP answer arrived, which is reported as no connection.
        if (read.httpStatus != 0) {
            out.connected = true;
            out.status = read.httpStatus;
            out.body = read.body;
            if (out.status != 200)
                out.error = QStringLiteral("HTTP %1").arg(out.status);
        } else {
            out.error = read.failureText;
        }
        break;
    }
    co_return out;
}

qint64 ReadSequence(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A missing file, or text that is not a number, gives 0, so any positive sequence is accepted.
    return f.read(32).trimmed().toLongLong();
}

bool WriteSequence(const QString &file, qint64 sequence) {
    QSaveFile f(file);
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous number in
    // place.
    return f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(sequence) + '\n') > 0 && f.commit();
}

} // namespace

UpdateCheck::UpdateCheck(const Config &config, QObject *parent)
    : QObject(parent), config_(config), manager_(new QNetworkAccessManager(this)),
      programFile_(QCoreApplication::applicationFilePath()), sequenceFile_(defaultSequenceFile()) {}

QString UpdateCheck::defaultSequenceFile() {
    return QDir(Paths::WorkDir()).filePath(QStringLiteral("update_sequence"));
}

QUrl UpdateCheck::descriptionUrl(const Config &config) {
    return config.resolve(QStringLiteral("update"), 80).url(kDescriptionPath);
}

QCoro::Task<UpdateCheckResult> UpdateCheck::run(QString currentVersion) {
    UpdateCheckResult result = co_await check(currentVersion);
    if (result.code != UpdateCode::NoNewVersion)
        WriteInfoLog(QStringLiteral("update check: code %1: %2").arg(static_cast<int>(result.code)).arg(result.reason));
    co_return result;
}

QCoro::Task<UpdateCheckResult> UpdateCheck::check(QString currentVersion) {
    UpdateCheckResult result;
    const QUrl url = descriptionUrl(config_);
    if (url.isEmpty()) {
        result.code = UpdateCode::NoConnection;
        result.reason = QStringLiteral("no update host configured");
        co_return result;
    }
    // Keys come only from config_ and programFile_, and never from anything fetched.
    const QByteArrayList publicKeys = TrustedUpdateKeys(config_, programFile_);

    const Fetched description = co_await Fetch(manager_, url, kMaxDescriptionBytes);
    // Only this step yields NoConnection. Any answer at all, even a 404, makes every later failure
    // NotAvailable.
    if (!description.connected) {
        result.code = UpdateCode::NoConnection;
        result.reason = QStringLiteral("%1: %2").arg(url.toString(), description.error);
        co_return result;
    }
    result.code = UpdateCode::NotAvailable;
    if (!description.error.isEmpty()) {
        result.reason = QStringLiteral("description %1: %2").arg(url.toString(), description.error);
        co_return result;
    }
    QUrl signatureUrl = url;
    // The signature sits at the description's path plus ".sig" (…/quenbypc.inf.sig), on the same
    // host and with the same query.
    signatureUrl.setPath(url.path() + QStringLiteral(".sig"));
    const Fetched signature = co_await Fetch(manager_, signatureUrl, kMaxSignatureBytes);
    if (!signature.connected || !signature.error.isEmpty()) {
        result.reason = QStringLiteral("signature %1: %2").arg(signatureUrl.toString(), signature.error);
        co_return result;
    }
    if (publicKeys.isEmpty()) {
        result.reason =
            QStringLiteral("no valid update public key shipped or configured; the description is not trusted");
        co_return result;
    }
    const QByteArray sig = DecodeSignature(signature.body);
    if (sig.isEmpty()) {
        result.reason = QStringLiteral("signature file out of form");
        co_return result;
    }
    // The signature covers the exact bytes received and is checked before parsing, so unsigned
    // text never reaches the parser.
    if (!VerifyDescriptionWithAny(description.body, sig, publicKeys)) {
        result.reason = QStringLiteral("bad signature on the update description");
        co_return result;
    }
    QString error;
    std::optional<UpdateDescription> parsed = ParseDescription(description.body, &error);
    if (!parsed) {
        result.reason = QStringLiteral("description out of form: %1").arg(error);
        co_return result;
    }
    const qint64 lastSequence = ReadSequence(sequenceFile_);
    const QString problem = DescriptionProblem(*parsed, QDateTime::currentDateTimeUtc(), lastSequence);
    if (!problem.isEmpty()) {
        result.reason = problem;
        co_return result;
    }
    // The number is stored only when higher. Because this runs before the version comparison, even
    // a description with no newer version raises the floor for later checks.
    if (parsed->sequence > lastSequence && !WriteSequence(sequenceFile_, parsed->sequence))
        WriteInfoLog(QStringLiteral("update check: cannot write %1").arg(sequenceFile_));
    if (!IsVersionText(currentVersion)) {
        // A build without a version number is never replaced by whatever is published.
        result.code = UpdateCode::NoNewVersion;
        result.reason = QStringLiteral("the running program has no version number; not updated");
        co_return result;
    }
    // Parts are compared as numbers, so "1.1" and "1.1.0" are equal and give NoNewVersion.
    if (CompareVersions(parsed->version, currentVersion) <= 0) {
        result.code = UpdateCode::NoNewVersion;
        result.reason = QStringLiteral("version %1 is not newer than %2").arg(parsed->version, currentVersion);
        co_return result;
    }
    // Matching is exact text, so a refused "1.1.0" does not block a published "1.1".
    if (refused_.contains(parsed->version)) {
        result.code = UpdateCode::NoNewVersion;
        result.reason = QStringLiteral("version %1 was rolled back from; it is not offered again").arg(parsed->version);
        co_return result;
    }
    result.code = UpdateCode::NewVersion;
    // A relative url such as "quenbypc-1.1.0.tar.gz" resolves beside the description, to
    // …/quenbypc/quenbypc-1.1.0.tar.gz.
    result.archiveUrl = parsed->archiveUrl(url);
    result.reason = QStringLiteral("new version %1 (running %2)").arg(parsed->version, currentVersion);
    result.description = std::move(parsed);
    co_return result;
}

} // namespace update
