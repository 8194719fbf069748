/*
 * Downloads the update archive a signed description names, checks it, unpacks it into a staging
 * folder with tar and points the install root's "current" link at the new version folder.
 * install() runs the steps in order. download() streams the reply into a newly created file,
 * counting and hashing as it goes. UnpackArchive() lists the archive twice with tar and unpacks
 * only when every member passes. The staged folder is then renamed into place, SwitchCurrentLink()
 * replaces the link by a rename and PruneOldVersions() removes other version folders. cancel()
 * sets a flag and emits cancelRequested, which download() listens to while it awaits the reply.
 */
#include "update/update_installer.h"

#include "update/update_check.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcoroprocess.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace update {

namespace {

// Each wait on tar, once for its start and once for its end, gives up after two minutes.
constexpr int kTarTimeoutMs = 120000;
// Cap on tar's standard output, checked only after tar has exited: a longer listing is refused.
constexpr qint64 kMaxListingBytes = 4 * 1024 * 1024;

// ok is true only when tar started, finished in time, exited normally with code 0 and printed no
// more than kMaxListingBytes; otherwise error says which step failed.
struct TarRun {
    bool ok = false;
    QByteArray out;
    QString error;
};

QCoro::Task<TarRun> RunTar(QStringList arguments) {
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    tar.setArguments(arguments);
    // Member names are listed as they are; no locale may translate the listing.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Options from the environment could make tar follow links, overwrite or run programs.
    env.remove(QStringLiteral("TAR_OPTIONS"));
    env.remove(QStringLiteral("TAR_RSH"));
    tar.setProcessEnvironment(env);
    TarRun run;
    tar.start(QIODevice::ReadOnly);
    // Waiting goes through QCoro, so the caller's event loop keeps running instead of blocking
    // while tar works.
    if (!co_await qCoro(tar).waitForStarted(kTarTimeoutMs)) {
        run.error = QStringLiteral("tar could not be started");
        co_return run;
    }
    const bool finished = co_await qCoro(tar).waitForFinished(kTarTimeoutMs);
    if (!finished) {
        // A tar that overruns is killed and given a second to exit, so it has ended before the
        // QProcess goes out of scope.
        tar.kill();
        tar.waitForFinished(1000);
        run.error = QStringLiteral("tar did not finish");
        co_return run;
    }
    run.out = tar.readAllStandardOutput();
    if (tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        run.error = QStringLiteral("tar failed: %1").arg(QString::fromLocal8Bit(tar.readAllStandardError()).trimmed());
        co_return run;
    }
    if (run.out.size() > kMaxListingBytes) {
        run.error = QStringLiteral("archive listing too long");
        co_return run;
    }
    run.ok = true;
    co_return run;
}

// The final newline is dropped first so it gives no empty last entry, and an empty listing gives
// an empty list rather than one empty string; e.g. "a\nb/\n" gives ["a", "b/"].
QStringList ListingLines(const QByteArray &out) {
    QString text = QString::fromUtf8(out);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

int DownloadDeadlineMs(qint64 size) {
    // Two minutes, and a minute more for every 4 MiB: a slow line still brings a large
    // archive, a feed that drips does not hold the store.
    const qint64 ms = 120000 + size / (4 * 1024 * 1024) * 60000;
    // Integer division counts only whole 4 MiB steps: 100 MiB gives 120000 + 25 * 60000 = 1620000
    // ms, 3 MiB adds nothing, and from 232 MiB on the result stays at the one-hour cap of 3600000
    // ms.
    return static_cast<int>(std::min<qint64>(ms, 60LL * 60 * 1000));
}

QString ArchiveMemberProblem(const QString &name) {
    if (name.isEmpty())
        return QStringLiteral("empty name");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute path");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("escaped or backslash name");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("control character");
    // Empty parts are skipped, so "dir//file" and a folder's trailing "/" pass, and "." parts pass
    // too; only ".." is refused, e.g. "quenbypc/../x".
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("empty name");
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return QStringLiteral("\"..\" in the path");
    return {};
}

// The network manager is a child of the installer, so it lives exactly as long as the installer
// does.
UpdateInstaller::UpdateInstaller(InstallLayout layout, QObject *parent)
    : QObject(parent), layout_(std::move(layout)), manager_(new QNetworkAccessManager(this)) {}

QCoro::Task<InstallResult> UpdateInstaller::install(UpdateDescription description, QUrl archiveUrl) {
    InstallResult result;
    if (!layout_.selfUpdating) {
        result.error =
            QStringLiteral("the program is not in a self-updating install; it is left to the package manager");
        co_return result;
    }
    const QString folderName = VersionFolderName(description.version);
    const QDir root(layout_.root);
    const QString target = root.filePath(folderName);
    // Compared by canonical path, so the running folder reached through another spelling is still
    // caught; a target that does not exist has an empty canonical path and passes.
    if (QFileInfo(target).canonicalFilePath() == layout_.currentFolder) {
        result.error = QStringLiteral("version %1 is the running one").arg(description.version);
        co_return result;
    }
    // Both names start with a dot, so PruneOldVersions' pattern never matches them, and both carry
    // the version, so two versions never share them.
    const QString archive = root.filePath(QStringLiteral(".update-%1.tar.gz").arg(description.version));
    const QString staging = root.filePath(QStringLiteral(".update-%1.partial").arg(description.version));
    // Removes only what this attempt made; when the link switch fails it runs after the rename,
    // when staging is already gone and only the archive is left.
    auto cleanUp = [&] {
        QFile::remove(archive);
        QDir(staging).removeRecursively();
    };

    result.error = co_await download(description, archiveUrl, archive);
    // A cancel that arrives after the download has finished is still honoured before unpacking
    // starts.
    if (result.error.isEmpty() && cancelled_)
        result.error = QStringLiteral("cancelled by the store");
    if (result.error.isEmpty())
        result.error = co_await UnpackArchive(archive, staging);
    if (!result.error.isEmpty()) {
        cleanUp();
        co_return result;
    }
    const QString stagedProgram = QDir(staging).filePath(layout_.programName);
    const QFileInfo program(stagedProgram);
    // The program is looked for at the top of the staged folder; it must be a real executable
    // file, not a link.
    if (!program.isFile() || program.isSymLink() || !program.isExecutable()) {
        result.error = QStringLiteral("the archive holds no program file %1").arg(layout_.programName);
        cleanUp();
        co_return result;
    }
    // A folder of this version left by an attempt that stopped before the switch is not
    // in use: it is replaced by the complete one.
    if (QFileInfo::exists(target) && !QDir(target).removeRecursively()) {
        result.error = QStringLiteral("cannot remove the leftover folder %1").arg(target);
        cleanUp();
        co_return result;
    }
    ::sync();
    // A rename within the root is one step, so the version's folder name either does not exist or
    // names the complete folder, never a partial one.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
        result.error = QStringLiteral("cannot move the new version into place: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        cleanUp();
        co_return result;
    }
    // On failure the link still points at the old version, so the new folder is removed again
    // before cleanUp.
    result.error = SwitchCurrentLink(layout_.root, folderName);
    if (!result.error.isEmpty()) {
        QDir(target).removeRecursively();
        cleanUp();
        co_return result;
    }
    QFile::remove(archive);
    // Keeps the new folder and the one the program runs from, for one rollback; only the last path
    // part of currentFolder is compared.
    PruneOldVersions(layout_.root, folderName, QFileInfo(layout_.currentFolder).fileName());
    result.ok = true;
    result.program = QDir(target).filePath(layout_.programName);
    co_return result;
}

// The flag covers a download not yet started or already finished; the signal ends one in progress.
void UpdateInstaller::cancel() {
    cancelled_ = true;
    emit cancelRequested();
}

QCoro::Task<QString> UpdateInstaller::download(const UpdateDescription &description, QUrl url, QString file) {
    // A new file of our own: a link or file planted under that name is removed, never
    // followed.
    ::unlink(QFile::encodeName(file).constData());
    // O_EXCL with O_NOFOLLOW makes the open fail instead of writing through anything that
    // reappeared under the name after the unlink; mode 0600 makes the file readable and writable
    // by the owner only.
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    QFile out;
    // When QFile::open fails the descriptor is still open and is closed by hand; once open,
    // AutoCloseHandle makes out close it.
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        co_return QStringLiteral("cannot write %1").arg(file);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUpdateUserAgent);
    // Redirects are not followed: a redirect ends the reply with a 3xx status, which the status
    // check below refuses.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The time-out counts from the last byte received, so a large archive on a slow line
    // still arrives while a stalled one is given up.
    request.setTransferTimeout(kUpdateTimeoutMs);
    // The QPointer becomes null if the reply is deleted while the coroutine is suspended; every
    // later use checks it.
    QPointer<QNetworkReply> reply = manager_->get(request);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    QString error;
    const qint64 expected = description.size;
    emit progress(0, expected);
    // Bytes are counted before they are hashed or written, so with 1000 bytes described, 900
    // received and a 200-byte chunk, the count of 1100 aborts before those bytes are written.
    // After an error it does nothing, so signals from the abort add nothing.
    auto readSome = [&] {
        if (!reply || !error.isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        received += chunk.size();
        if (received > expected) {
            error = QStringLiteral("the archive is larger than the %1 bytes described").arg(expected);
            reply->abort();
            return;
        }
        hash.addData(chunk);
        if (out.write(chunk) != chunk.size()) {
            error = QStringLiteral("cannot write %1").arg(file);
            reply->abort();
            return;
        }
        emit progress(received, expected);
    };
    // readSome and the lambdas below capture locals by reference, so their connections are cut
    // before the coroutine returns.
    const QMetaObject::Connection reading = connect(reply.data(), &QIODevice::readyRead, this, readSome);
    // The whole download has a deadline (a feed that drips a byte now and then must not hold
    // the start), and the store may cancel it.
    bool overDeadline = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [&] {
        overDeadline = true;
        if (reply)
            reply->abort();
    });
    // A positive value from setDeadlineMs replaces the deadline computed from the size.
    deadline.start(deadlineMs_ > 0 ? deadlineMs_ : DownloadDeadlineMs(expected));
    const QMetaObject::Connection cancelling = connect(this, &UpdateInstaller::cancelRequested, this, [&] {
        if (reply)
            reply->abort();
    });
    // A cancel() before this point found no listener for its signal, so the reply is aborted here
    // instead of awaited.
    if (!cancelled_)
        co_await qCoro(reply.data()).waitForFinished();
    else
        reply->abort();
    deadline.stop();
    disconnect(reading);
    disconnect(cancelling);
    // A reply deleted elsewhere while awaited counts as cancelled.
    if (!reply)
        co_return QStringLiteral("download cancelled");
    if (cancelled_) {
        reply->deleteLater();
        co_return QStringLiteral("download cancelled by the store");
    }
    if (overDeadline) {
        reply->deleteLater();
        co_return QStringLiteral("download of %1 not finished within its deadline").arg(url.toString());
    }
    // One last read takes bytes that arrived with the finish and had no readyRead of their own.
    readSome();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A size or write error found while reading wins over a network error, which wins over a
    // status other than 200.
    if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
        error = QStringLiteral("download of %1 failed: %2").arg(url.toString(), reply->errorString());
    if (error.isEmpty() && status.toInt() != 200)
        error = QStringLiteral("download of %1: HTTP %2").arg(url.toString()).arg(status.toInt());
    reply->deleteLater();
    out.close();
    if (!error.isEmpty())
        co_return error;
    // A reply that ended normally but short is refused here.
    if (received != expected)
        co_return QStringLiteral("the archive has %1 bytes, %2 described").arg(received).arg(expected);
    // toHex gives lower-case digits, the form the description's sha256 holds, so a plain byte
    // comparison is enough.
    if (hash.result().toHex() != description.sha256)
        co_return QStringLiteral("the archive's SHA-256 differs from the description");
    co_return QString();
}

// -tzf gives bare names one per line and -tvzf gives lines whose first character is the member
// type; the two listings are paired by line index, which is why equal counts are required.
QCoro::Task<QString> UnpackArchive(QString archive, QString folder) {
    // The archive must be the plain file that was downloaded or given, not a link to another.
    const QFileInfo archiveInfo(archive);
    if (archiveInfo.isSymLink() || !archiveInfo.isFile())
        co_return QStringLiteral("the archive %1 is not a plain file").arg(archive);
    // The argument lists are built before each co_await: temporaries of brace lists with
    // string literals that live across a suspension are not accepted by every compiler.
    QStringList listNames{QString::fromLatin1("-tzf"), archive};
    const TarRun names = co_await RunTar(listNames);
    if (!names.ok)
        co_return names.error;
    QStringList listTypes{QString::fromLatin1("-tvzf"), archive};
    const TarRun verbose = co_await RunTar(listTypes);
    if (!verbose.ok)
        co_return verbose.error;
    const QStringList nameLines = ListingLines(names.out);
    const QStringList typeLines = ListingLines(verbose.out);
    if (nameLines.isEmpty())
        co_return QStringLiteral("the archive is empty");
    if (nameLines.size() != typeLines.size())
        co_return QStringLiteral("the archive's listing is not readable");
    for (qsizetype i = 0; i < nameLines.size(); ++i) {
        const QString problem = ArchiveMemberProblem(nameLines.at(i));
        if (!problem.isEmpty())
            co_return QStringLiteral("archive member \"%1\" refused: %2").arg(nameLines.at(i), problem);
        // Only plain files and folders: links could point out of the new folder.
        const QChar type = typeLines.at(i).isEmpty() ? QChar() : typeLines.at(i).at(0);
        // In the verbose listing "-" is a plain file and "d" a folder; every other type, such as a
        // symbolic or hard link, is refused.
        if (type != QLatin1Char('-') && type != QLatin1Char('d'))
            co_return QStringLiteral("archive member \"%1\" refused: not a plain file or folder").arg(nameLines.at(i));
    }
    // A staging folder left by an earlier attempt is removed, so only this archive's members end
    // up in it.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        co_return QStringLiteral("cannot create %1").arg(folder);
    // --no-same-owner leaves the files owned by the user running tar; --no-overwrite-dir keeps the
    // metadata of folders that already exist.
    QStringList extract{QString::fromLatin1("-xzf"),
                        archive,
                        QString::fromLatin1("-C"),
                        folder,
                        QString::fromLatin1("--no-same-owner"),
                        QString::fromLatin1("--no-overwrite-dir")};
    const TarRun unpacked = co_await RunTar(extract);
    if (!unpacked.ok)
        co_return unpacked.error;
    // What was unpacked must be what was listed: no link of any kind.
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || !(info.isFile() || info.isDir()))
            co_return QStringLiteral("unpacked member %1 is not a plain file or folder").arg(info.filePath());
    }
    co_return QString();
}

// The link is made under a temporary name and renamed over "current", so "current" always points
// at one version or the other; e.g. "quenbypc-1.2.0" gives current -> quenbypc-1.2.0.
QString SwitchCurrentLink(const QString &rootPath, const QString &folderName) {
    const QDir root(rootPath);
    const QByteArray link = QFile::encodeName(root.filePath(QStringLiteral("current")));
    const QByteArray temporary = QFile::encodeName(root.filePath(QStringLiteral(".current.new")));
    ::unlink(temporary.constData());
    // A relative target keeps the install root movable.
    if (::symlink(QFile::encodeName(folderName).constData(), temporary.constData()) != 0)
        return QStringLiteral("cannot make the new link: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (std::rename(temporary.constData(), link.constData()) != 0) {
        // errno is read before unlink can change it.
        const QString text = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporary.constData());
        return QStringLiteral("cannot switch the current link: %1").arg(text);
    }
    ::sync();
    return {};
}

// Only real folders are looked at, so the "current" link is never removed; e.g. quenbypc-1.1 goes,
// while quenbypc-1.2.0-beta and .update-1.2.0.partial stay.
void PruneOldVersions(const QString &rootPath, const QString &keepNew, const QString &keepPrevious) {
    static const QRegularExpression versionFolder(QStringLiteral("^quenbypc-[0-9]+(\\.[0-9]+){0,3}$"));
    const QDir root(rootPath);
    for (const QFileInfo &entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString name = entry.fileName();
        if (name == keepNew || name == keepPrevious || !versionFolder.match(name).hasMatch())
            continue;
        QDir(entry.filePath()).removeRecursively();
    }
}

} // namespace update
