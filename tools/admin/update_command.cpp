// quenbypc-admin update: the maker's side of signed updates.

#include "admin_commands.h"

#include "core/paths.h"
#include "update/update_description.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

int usage(QTextStream &err) {
    err << adminUsage();
    return 2;
}

bool readAll(const QString &path, QByteArray &bytes, qint64 cap, QTextStream &err) {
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

bool writeAll(const QString &path, const QByteArray &bytes, QTextStream &err) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        err << "cannot write " << path << '\n';
        return false;
    }
    return true;
}

// A key given as a file holding it, or as the text itself.
QByteArray readKey(const QString &fileOrText, int bytes) {
    QFile f(fileOrText);
    if (QFileInfo(fileOrText).isFile() && f.open(QIODevice::ReadOnly))
        return update::DecodeKey(QString::fromLatin1(f.read(4096)), bytes);
    return update::DecodeKey(fileOrText, bytes);
}

// update keygen <secret-key-file> <public-key-file>
int keygen(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 2)
        return usage(err);
    const update::KeyPair keys = update::GenerateKeyPair();
    if (keys.secretKey.isEmpty()) {
        err << "libsodium could not be initialised\n";
        return 1;
    }
    if (!writeAll(args.at(0), keys.secretKey.toBase64() + '\n', err))
        return 1;
    Paths::makePrivate(args.at(0));
    if (!writeAll(args.at(1), keys.publicKey.toBase64() + '\n', err))
        return 1;
    out << "update_public_key=" << keys.publicKey.toBase64() << '\n';
    return 0;
}

// update sign <archive> <secret-key-file> [<version>]
int sign(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 2 && args.size() != 3)
        return usage(err);
    const QFileInfo archive(args.at(0));
    QString version = args.size() == 3 ? args.at(2) : QString();
    if (version.isEmpty()) {
        static const QRegularExpression named(QStringLiteral("^quenbypc-([0-9.]+)\\.tar\\.gz$"));
        const auto m = named.match(archive.fileName());
        version = m.hasMatch() ? m.captured(1) : QString();
    }
    if (!update::IsVersionText(version)) {
        err << "give the version (the archive is not named quenbypc-<version>.tar.gz)\n";
        return 2;
    }
    const QByteArray secretKey = readKey(args.at(1), 64);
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
    const QByteArray description = update::FormatDescription(d);
    const QByteArray signature = update::SignDescription(description, secretKey);
    const QDir dir = archive.absoluteDir();
    const QString descriptionFile = dir.filePath(QStringLiteral("quenbypc.inf"));
    const QString signatureFile = descriptionFile + QStringLiteral(".sig");
    if (signature.isEmpty() || !writeAll(descriptionFile, description, err) ||
        !writeAll(signatureFile, update::EncodeSignature(signature), err))
        return 1;
    out << descriptionFile << '\n' << signatureFile << '\n';
    return 0;
}

// update verify <description> <signature> <public-key>
int verify(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.size() != 3)
        return usage(err);
    QByteArray description, signatureFile;
    if (!readAll(args.at(0), description, update::kMaxDescriptionBytes, err) ||
        !readAll(args.at(1), signatureFile, update::kMaxSignatureBytes, err))
        return 1;
    const QByteArray publicKey = readKey(args.at(2), 32);
    if (publicKey.isEmpty()) {
        err << "cannot read the public key " << args.at(2) << " (32 bytes, base64 or hex)\n";
        return 1;
    }
    if (!update::VerifyDescription(description, update::DecodeSignature(signatureFile), publicKey)) {
        out << "bad signature\n";
        return 1;
    }
    QString error;
    const auto d = update::ParseDescription(description, &error);
    if (!d) {
        out << "signed, but out of form: " << error << '\n';
        return 1;
    }
    out << "ok version=" << d->version << " size=" << d->size << " sha256=" << d->sha256 << " url=" << d->url << '\n';
    return 0;
}

} // namespace

int runUpdate(const QStringList &args, QTextStream &out, QTextStream &err) {
    if (args.isEmpty())
        return usage(err);
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("keygen"))
        return keygen(rest, out, err);
    if (sub == QLatin1String("sign"))
        return sign(rest, out, err);
    if (sub == QLatin1String("verify"))
        return verify(rest, out, err);
    return usage(err);
}
