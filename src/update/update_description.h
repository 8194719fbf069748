#pragma once
// The update description the maker publishes beside the program's archive, its detached
// Ed25519 signature and the version order.
//
// The description is a small UTF-8 text, signed byte for byte:
//
//   quenbypc-update 1
//   version=1.2.0
//   url=quenbypc-1.2.0.tar.gz
//   size=1834512
//   sha256=<64 lower-case hex digits>
//   sequence=42
//   expires=2027-01-15T00:00:00Z
//
// The first line names the format; every other line is one key=value, each of the six
// keys exactly once, in any order, and nothing else (no blank lines, no comments; the last
// line may end with LF). `url` is an http(s) address or a path relative to the
// description's own address. `sequence` (1 or more) grows with every description the maker
// signs and `expires` (UTC) ends its validity: a replayed old description is refused (see
// DescriptionProblem). The signature file (the description's name plus ".sig") holds
// the 64-byte signature in base64 on one line.

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace update {

inline constexpr qint64 kMaxDescriptionBytes = 4096;
inline constexpr qint64 kMaxSignatureBytes = 256;
inline constexpr qint64 kMaxArchiveBytes = 512LL * 1024 * 1024;
inline constexpr int kMaxLineChars = 1024;

struct UpdateDescription {
    QString version;   // dotted numbers, 1 to 4 parts
    QString url;       // as written
    qint64 size = 0;   // bytes of the archive
    QByteArray sha256; // 64 lower-case hex digits
    qint64 sequence = 0;
    QDateTime expires; // UTC

    // The archive's address, relative addresses resolved against the description's.
    QUrl archiveUrl(const QUrl &descriptionUrl) const;
};

// The description's text for these values (what the maker's tool writes and signs).
QByteArray FormatDescription(const UpdateDescription &d);

// Reads a description strictly; nullopt with `error` set for anything out of form.
std::optional<UpdateDescription> ParseDescription(const QByteArray &bytes, QString *error = nullptr);

// Why a well-formed, correctly signed description must still be refused at `now`, given the
// highest sequence number accepted before (0: none); empty when it may be used.
QString DescriptionProblem(const UpdateDescription &d, const QDateTime &now, qint64 lastSequence);

// True when a version text is dotted numbers (1 to 4 parts of at most 9 digits each).
bool IsVersionText(const QString &version);
// The version an update archive's file name carries ("quenbypc-<version>.tar.gz"); empty when
// the name is not of that form.
QString VersionFromArchiveName(const QString &fileName);
// Orders two version texts part by part; missing parts count as 0 ("1.2" == "1.2.0").
// A text that is not a version sorts before every version. Returns <0, 0 or >0.
int CompareVersions(const QString &a, const QString &b);

// True when `signature` is the signature of `bytes` by any of `publicKeys`.
bool VerifyDescriptionWithAny(const QByteArray &bytes, const QByteArray &signature, const QByteArrayList &publicKeys);

// The public key of the configuration: 32 bytes, written in base64 or hex. Empty when
// the text is neither.
QByteArray DecodePublicKey(const QString &text);
// A key of `bytes` bytes written in base64 or hex (surrounding blanks ignored); empty when
// the text is neither or has another length.
QByteArray DecodeKey(const QString &text, int bytes);
// The signature file's content: 64 bytes in base64 (surrounding blanks ignored). Empty
// when it is not that.
QByteArray DecodeSignature(const QByteArray &fileContent);
// The signature file's content for a signature.
QByteArray EncodeSignature(const QByteArray &signature);

// True when `signature` (64 bytes) is the Ed25519 signature of `bytes` by the holder of
// the secret key that belongs to `publicKey` (32 bytes). Any wrong size is false.
bool VerifyDescription(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey);

// The maker's side: a new key pair and a signature. The secret key is 64 bytes.
struct KeyPair {
    QByteArray publicKey;
    QByteArray secretKey;
};
KeyPair GenerateKeyPair();
// Empty when the secret key has the wrong size.
QByteArray SignDescription(const QByteArray &bytes, const QByteArray &secretKey);

} // namespace update
