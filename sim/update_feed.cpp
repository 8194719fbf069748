/*
 * Simulates an update server: prepare() loads or creates a signing key and an archive in the state
 * folder, and handle() answers requests for the description, its signature and the archive, shaped
 * by the current mode. prepare() must succeed before any request is handled, because handle()
 * reads version_, the keys and archive_, which prepare() fills. setMode() can change the mode
 * between requests, and each request reads it afresh. description() rebuilds the text on every
 * call, so the description and its signature, fetched separately, match only when both are built
 * on the same UTC day.
 */
#include "update_feed.h"

#include "update/update_description.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

namespace {

const QString kFolder = QStringLiteral("/velmora/quenbypc/");
const QString kDescription = QStringLiteral("/velmora/quenbypc/quenbypc.inf");

// Returns an empty array when the file cannot be opened, so callers treat a missing file and an
// empty file alike as absent.
QByteArray ReadFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// keeps any earlier file. A short write also counts as failure.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// The demo program of a version: a script that says which version it is.
bool MakeArchive(const QString &dir, const QString &version, const QString &archive, QString &error) {
    // The payload folder is per version and is emptied first, so files left by an interrupted run
    // are never packed.
    const QString payload = QDir(dir).filePath(QStringLiteral("payload-") + version);
    QDir(payload).removeRecursively();
    QDir().mkpath(payload);
    const QString program = QDir(payload).filePath(QStringLiteral("quenbypc"));
    // The script must carry the execute bit, since tar stores file modes in the archive. Write or
    // permission failure aborts before packing.
    if (!WriteFile(program, QStringLiteral("#!/bin/sh\necho \"quenbypc %1\"\n").arg(version).toUtf8()) ||
        !QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup)) {
        error = QStringLiteral("cannot write %1").arg(program);
        return false;
    }
    WriteFile(QDir(payload).filePath(QStringLiteral("VERSION")), version.toUtf8() + '\n');
    QProcess tar;
    // With -C, tar stores the two names without the payload path, so the archive's root holds
    // quenbypc and VERSION directly.
    tar.start(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"), payload,
                                      QStringLiteral("quenbypc"), QStringLiteral("VERSION")});
    // Waits at most 60 seconds. A timeout, a crash or a nonzero exit all count as failure, and
    // tar's stderr goes into the error text.
    if (!tar.waitForFinished(60000) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        error = QStringLiteral("cannot pack the update archive: %1")
                    .arg(QString::fromLocal8Bit(tar.readAllStandardError()));
        return false;
    }
    // The payload is removed only on success. After a failure it stays until the next call clears
    // it at the start.
    QDir(payload).removeRecursively();
    return true;
}

} // namespace

bool UpdateFeed::prepare(const QString &stateDir, const Options &options, QString &error) {
    // Every made file lives in <stateDir>/update. mkpath also succeeds when the folder already
    // exists.
    const QDir dir(QDir(stateDir).filePath(QStringLiteral("update")));
    QDir().mkpath(dir.path());
    // An empty option falls back to kDefaultNewVersion. Any other text must pass the version check
    // below.
    version_ = options.version.isEmpty() ? QString::fromLatin1(kDefaultNewVersion) : options.version;
    if (!update::IsVersionText(version_)) {
        error = QStringLiteral("--update-version: not a version");
        return false;
    }

    const QString secretFile = dir.filePath(QStringLiteral("update.key"));
    if (!options.secretKeyFile.isEmpty()) {
        // An explicitly named key must decode to 64 bytes. Failure is fatal here, and no key is
        // generated in its place.
        secretKey_ = update::DecodeKey(QString::fromLatin1(ReadFile(options.secretKeyFile)), 64);
        if (secretKey_.isEmpty()) {
            error = QStringLiteral("cannot read the secret key %1").arg(options.secretKeyFile);
            return false;
        }
    } else {
        // Reuses the stored key if it decodes. Otherwise a new pair is made and saved as base64,
        // so restarts keep the same public key for clients.
        secretKey_ = update::DecodeKey(QString::fromLatin1(ReadFile(secretFile)), 64);
        if (secretKey_.isEmpty()) {
            secretKey_ = update::GenerateKeyPair().secretKey;
            if (secretKey_.isEmpty() || !WriteFile(secretFile, secretKey_.toBase64() + '\n')) {
                error = QStringLiteral("cannot make the test update key in %1").arg(dir.path());
                return false;
            }
        }
    }
    // An Ed25519 secret key carries its public half in its last 32 bytes.
    publicKey_ = secretKey_.right(32);
    // Made afresh on each prepare() and never stored. Only badsig replies are signed with it, so
    // their signature matches no key a client holds.
    otherSecretKey_ = update::GenerateKeyPair().secretKey;

    if (!options.archive.isEmpty()) {
        archive_ = ReadFile(options.archive);
        if (archive_.isEmpty()) {
            error = QStringLiteral("cannot read the update archive %1").arg(options.archive);
            return false;
        }
    } else {
        // The made archive is cached under a name that includes the version, so a new version
        // builds a new archive while an existing one is reused as is.
        const QString made = dir.filePath(archiveName());
        archive_ = ReadFile(made);
        if (archive_.isEmpty()) {
            if (!MakeArchive(dir.path(), version_, made, error))
                return false;
            archive_ = ReadFile(made);
        }
    }
    return !archive_.isEmpty();
}

QString UpdateFeed::archiveName() const {
    return QStringLiteral("quenbypc-%1.tar.gz").arg(version_);
}

// An unknown name leaves mode untouched and returns false.
bool UpdateFeed::modeByName(const QString &name, Mode &mode) {
    static const QHash<QString, Mode> names{
        {QStringLiteral("none"), Mode::None},         {QStringLiteral("new"), Mode::New},
        {QStringLiteral("tampered"), Mode::Tampered}, {QStringLiteral("badsig"), Mode::BadSignature},
        {QStringLiteral("short"), Mode::Short},       {QStringLiteral("down"), Mode::Down},
        {QStringLiteral("expired"), Mode::Expired},   {QStringLiteral("replay"), Mode::Replay}};
    if (!names.contains(name))
        return false;
    mode = names.value(name);
    return true;
}

// A prefix match: any path under the folder is claimed, and handle() answers unknown ones with
// 404.
bool UpdateFeed::handlesPath(const QString &path) const {
    return path.startsWith(kFolder);
}

QByteArray UpdateFeed::description(const QString &version) const {
    update::UpdateDescription d;
    d.version = version;
    // The url is the bare archive name, with no folder or host.
    d.url = archiveName();
    d.size = archive_.size();
    d.sha256 = QCryptographicHash::hash(archive_, QCryptographicHash::Sha256).toHex();
    // Replay lowers the sequence by one, to 999 against the usual 1000.
    d.sequence = mode_ == Mode::Replay ? kSequence - 1 : kSequence;
    // Whole seconds: the description is signed as served, and the text must read back.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Served at 15:40 UTC, expires is midnight UTC of that day plus 30 days. In expired mode it is
    // midnight of the day before.
    d.expires = QDateTime(now.date(), QTime(0, 0), Qt::UTC).addDays(mode_ == Mode::Expired ? -1 : 30);
    return update::FormatDescription(d);
}

WebReply UpdateFeed::handle(const QString &path) const {
    // Down mode answers 503 for every path, including paths that would otherwise be 404.
    if (mode_ == Mode::Down)
        return WebReply::text("<html><body><h1>503 Service Unavailable</h1></body></html>", "text/html", 503);
    // In none mode the description names kCurrentVersion, while archiveName() still uses the new
    // version, so the archive check below fails and the archive answers 404.
    const QString version = mode_ == Mode::None ? QString::fromLatin1(kCurrentVersion) : version_;
    if (path == kDescription)
        return WebReply::text(description(version), "text/plain; charset=utf-8");
    if (path == kDescription + QStringLiteral(".sig")) {
        // Badsig signs the same description text with the unstored second key.
        const QByteArray &key = mode_ == Mode::BadSignature ? otherSecretKey_ : secretKey_;
        return WebReply::text(update::EncodeSignature(update::SignDescription(description(version), key)),
                              "text/plain; charset=utf-8");
    }
    if (path == kFolder + archiveName() && mode_ != Mode::None) {
        QByteArray body = archive_;
        // Tampered flips bits of the middle byte (byte 500 of a 1000-byte archive), so the size
        // still matches and only the SHA-256 check tells. Short halves it: 1001 bytes give 500.
        if (mode_ == Mode::Tampered)
            body[body.size() / 2] = static_cast<char>(body.at(body.size() / 2) ^ 0x5a);
        else if (mode_ == Mode::Short)
            body.truncate(body.size() / 2);
        return WebReply::text(body, "application/gzip");
    }
    return WebReply::text("<html><body><h1>404 Not Found</h1></body></html>", "text/html", 404);
}
