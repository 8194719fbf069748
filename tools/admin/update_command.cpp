// quenbypc-admin update: the maker's side of signed updates.

#include "admin_commands.h"

#include "core/paths.h"
#include "update/update_description.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int Usage(QTextStream &err) {
    err << AdminUsage();
    return 2;
}

// The size is checked before reading, so a file over the cap is never loaded into memory.
bool ReadAll(const QString &path, QByteArray &bytes, qint64 cap, QTextStream &err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err << "cannot read " << path << '\n';
        return false;
    }
    if (f.size() > cap) {
        err << path << " is larger than " << cap << " bytes\n";
        return false;
    }
    bytes = f.readAll();
    return true;
}

bool WriteAll(const QString &path, const QByteArray &bytes, QTextStream &err) {
    // QSaveFile writes to a temporary file and renames it on commit, so the target is either fully
    // replaced or left as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        err << "cannot write " << path << '\n';
        return false;
    }
    return true;
}

// A key given as a file holding it, or as the text itself.
QByteArray ReadKey(const QString &fileOrText, int bytes) {
    // A path naming a readable file is read up to 4096 bytes. Anything else is decoded as the key
    // text itself, so a mistyped path is tried as text. An empty result means decoding failed,
    // which the callers test.
    QFile f(fileOrText);
    if (QFileInfo(fileOrText).isFile() && f.open(QIODevice::ReadOnly))
        return update::DecodeKey(QString::fromLatin1(f.read(4096)), bytes);
    return update::DecodeKey(fileOrText, bytes);
}

// Writes a new file that only its owner may read; an existing file (or a link) is never
// replaced, and a file whose permissions cannot be made private is removed again.
bool WriteNewPrivate(const QString &path, const QByteArray &bytes, QTextStream &err) {
    const QByteArray name = QFile::encodeName(path);
    // O_CREAT with O_EXCL fails when anything already exists at the path, and O_NOFOLLOW refuses a
    // symbolic link. The umask can only narrow the 0600 mode.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err << "cannot create " << path << ": " << std::strerror(errno)
            << (errno == EEXIST ? " (an existing key is never overwritten)" : "") << '\n';
        return false;
    }
    struct stat info {};
    // The mode asked for may be widened by nothing but checked anyway (a file system that
    // ignores permissions keeps the key readable by others).
    const bool isPrivate = ::fchmod(fd, 0600) == 0 && ::fstat(fd, &info) == 0 && (info.st_mode & 077) == 0;
    // The short-circuit means nothing is written to a file that is not private. fsync must succeed
    // before the key counts as written.
    const bool written = isPrivate && ::write(fd, bytes.constData(), bytes.size()) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        err << "cannot write " << path << (isPrivate ? "" : ": it cannot be made private (owner-only)") << '\n';
        return false;
    }
    return true;
}

// update keygen <secret-key-file> <public-key-file>
int Keygen(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 2)
        return Usage(err);
    // Both paths are checked before a key is generated, so a taken public-key path stops the
    // command before the secret key file is made.
    for (const QString &file : args) {
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
            err << file << " exists; an existing key is never overwritten\n";
            return 1;
        }
    }
    const update::KeyPair keys = update::GenerateKeyPair();
    // An empty secret key is how GenerateKeyPair reports that libsodium failed to initialise.
    if (keys.secretKey.isEmpty()) {
        err << "libsodium could not be initialised\n";
        return 1;
    }
    // The secret key is written first, owner-only; the public key goes through QSaveFile. Both are
    // base64 with a trailing newline.
    if (!WriteNewPrivate(args.at(0), keys.secretKey.toBase64() + '\n', err))
        return 1;
    if (!WriteAll(args.at(1), keys.publicKey.toBase64() + '\n', err))
        return 1;
    // The public key is printed as a key=value line.
    out << "update_public_key=" << keys.publicKey.toBase64() << '\n';
    return 0;
}

// update sign <archive> <secret-key-file> [<version>] [--sequence N] [--valid-days N]
int Sign(const QStringList &given, QTextStream &out, QTextStream &err) {
    QStringList args;
    // The default sequence is the current Unix time in seconds, so each later signing gets a
    // larger number with no counter to keep.
    qint64 sequence = QDateTime::currentSecsSinceEpoch();
    int validDays = 30;
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString &word = given.at(i);
        if (word == QLatin1String("--sequence") || word == QLatin1String("--valid-days")) {
            bool ok = false;
            // value() returns an empty string when the flag is the last word, so toLongLong fails
            // and the missing number is reported.
            const qint64 n = given.value(i + 1).toLongLong(&ok);
            if (!ok) {
                err << word << " needs a number\n";
                return 2;
            }
            if (word == QLatin1String("--sequence"))
                sequence = n;
            else
                validDays = static_cast<int>(std::clamp<qint64>(n, -1, 3650));
            // Skips the number just consumed.
            ++i;
        } else {
            args.append(word);
        }
    }
    if (args.size() != 2 && args.size() != 3)
        return Usage(err);
    const QFileInfo archive(args.at(0));
    QString version = args.size() == 3 ? args.at(2) : QString();
    // An empty version given explicitly also falls back to the version in the archive's file name.
    if (version.isEmpty())
        version = update::VersionFromArchiveName(archive.fileName());
    if (!update::IsVersionText(version)) {
        err << "give the version (the archive is not named quenbypc-<version>.tar.gz)\n";
        return 2;
    }
    // 64 bytes is the size of a libsodium signing secret key; the public key read in Verify is 32.
    const QByteArray secretKey = ReadKey(args.at(1), 64);
    if (secretKey.isEmpty()) {
        err << "cannot read the secret key " << args.at(1) << " (64 bytes, base64 or hex)\n";
        return 1;
    }
    QFile file(archive.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << archive.filePath() << '\n';
        return 1;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole file through the device, so the archive is hashed without being held
    // in memory.
    hash.addData(&file);
    update::UpdateDescription d;
    d.version = version;
    d.url = archive.fileName();
    d.size = file.size();
    d.sha256 = hash.result().toHex();
    if (d.size <= 0 || d.size > update::kMaxArchiveBytes) {
        err << "the archive must hold 1 to " << update::kMaxArchiveBytes << " bytes\n";
        return 1;
    }
    d.sequence = sequence;
    d.expires = QDateTime::currentDateTimeUtc().addDays(validDays);
    // Drops the milliseconds and keeps whole seconds, so 10:15:42.731 becomes 10:15:42.
    d.expires.setTime(QTime(d.expires.time().hour(), d.expires.time().minute(), d.expires.time().second()));
    const QByteArray description = update::FormatDescription(d);
    // What the program would refuse is not signed.
    QString problem;
    // The formatted bytes are parsed back and checked against the current time with 0 as the third
    // argument. Only a description that passes both is signed.
    const auto readBack = update::ParseDescription(description, &problem);
    if (readBack && problem.isEmpty())
        problem = update::DescriptionProblem(*readBack, QDateTime::currentDateTimeUtc(), 0);
    if (!readBack || !problem.isEmpty()) {
        err << "not signed: the program would refuse this description: " << problem << '\n';
        return 1;
    }
    // An empty signature counts as a failure in the condition below, before any file is written.
    const QByteArray signature = update::SignDescription(description, secretKey);
    const QDir dir = archive.absoluteDir();
    // The description and signature get fixed names beside the archive, replacing any earlier pair
    // through QSaveFile.
    const QString descriptionFile = dir.filePath(QStringLiteral("quenbypc.inf"));
    const QString signatureFile = descriptionFile + QStringLiteral(".sig");
    if (signature.isEmpty() || !WriteAll(descriptionFile, description, err) ||
        !WriteAll(signatureFile, update::EncodeSignature(signature), err))
        return 1;
    out << descriptionFile << '\n' << signatureFile << '\n';
    return 0;
}

// update verify <description> <signature> <public-key>
int Verify(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 3)
        return Usage(err);
    QByteArray description, signatureFile;
    // Each input is bounded by its own cap before reading.
    if (!ReadAll(args.at(0), description, update::kMaxDescriptionBytes, err) ||
        !ReadAll(args.at(1), signatureFile, update::kMaxSignatureBytes, err))
        return 1;
    const QByteArray publicKey = ReadKey(args.at(2), 32);
    if (publicKey.isEmpty()) {
        err << "cannot read the public key " << args.at(2) << " (32 bytes, base64 or hex)\n";
        return 1;
    }
    // The signature is checked over the raw bytes before parsing, so unsigned content never
    // reaches the parser. A bad signature is reported on out with status 1.
    if (!update::VerifyDescription(description, update::DecodeSignature(signatureFile), publicKey)) {
        out << "bad signature\n";
        return 1;
    }
    QString error;
    // Only the form is parsed here; DescriptionProblem is not called, so an expired but correctly
    // signed description still prints ok.
    const auto d = update::ParseDescription(description, &error);
    if (!d) {
        out << "signed, but out of form: " << error << '\n';
        return 1;
    }
    out << "ok version=" << d->version << " size=" << d->size << " sha256=" << d->sha256 << " url=" << d->url
        << " sequence=" << d->sequence << " expires=" << d->expires.toString(Qt::ISODate) << '\n';
    return 0;
}

} // namespace

int RunUpdate(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.isEmpty())
        return Usage(err);
    const QString sub = args.first();
    // The sub-handlers receive the arguments without the subcommand word.
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("keygen"))
        return Keygen(rest, out, err);
    if (sub == QLatin1String("sign"))
        return Sign(rest, out, err);
    if (sub == QLatin1String("verify"))
        return Verify(rest, out, err);
    return Usage(err);
}
