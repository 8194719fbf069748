/*
 * Writes, parses and checks the signed update description: a header line followed by six key=value
 * lines. It also signs and verifies it with libsodium's detached crypto_sign signatures. Parsing
 * is strict, so any unknown, repeated, missing or malformed key rejects the whole text, with the
 * error naming the line. Signatures are always checked over the exact bytes. Keys and signatures
 * are decoded to libsodium's fixed lengths before use, and version checking and comparison share
 * one pattern.
 */
#include "update/update_description.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <sodium.h>

namespace update {

namespace {

const QByteArray kHeader = QByteArrayLiteral("quenbypc-update 1");

// sodium_init runs once, through the function-local static. If it fails, signing, verifying and
// key generation all fail.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool Fail(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

// Only 0-9 and a-f pass, and an empty text passes too. The callers fix the length themselves.
bool IsLowerHex(const QByteArray &s) {
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Unlike IsLowerHex, an empty text fails here.
bool IsDigits(const QByteArray &s) {
    if (s.isEmpty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool ValidUrl(const QString &text) {
    // An empty or over-long text is refused, and so is any space, control character or DEL.
    if (text.isEmpty() || text.size() > kMaxLineChars)
        return false;
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // A relative reference is allowed only without a host. "quenbypc-1.1.0.tar.gz" passes, while
    // "//other.host/x" has a host and fails, so a relative url stays on the description's host.
    if (url.isRelative())
        return url.host().isEmpty();
    const QString scheme = url.scheme().toLower();
    // An absolute url must be http or https (in any case) and must name a host.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

QUrl UpdateDescription::archiveUrl(const QUrl &descriptionUrl) const {
    // An absolute url replaces descriptionUrl entirely; a relative one is resolved against it.
    return descriptionUrl.resolved(QUrl(url));
}

// Keys are written in a fixed order, and the expiry is written in UTC ISO form with whole seconds
// and a trailing Z. ParseDescription reads this form back.
QByteArray FormatDescription(const UpdateDescription &d) {
    QByteArray out = kHeader + '\n';
    out += "version=" + d.version.toUtf8() + '\n';
    out += "url=" + d.url.toUtf8() + '\n';
    out += "size=" + QByteArray::number(d.size) + '\n';
    out += "sha256=" + d.sha256 + '\n';
    out += "sequence=" + QByteArray::number(d.sequence) + '\n';
    out += "expires=" + d.expires.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    return out;
}

std::optional<UpdateDescription> ParseDescription(const QByteArray &bytes, QString *error) {
    if (bytes.size() > kMaxDescriptionBytes) {
        Fail(error, QStringLiteral("description larger than %1 bytes").arg(kMaxDescriptionBytes));
        return std::nullopt;
    }
    QByteArray body = bytes;
    // Only one trailing newline is dropped. A second one would leave an empty last line, which is
    // refused below.
    if (body.endsWith('\n'))
        body.chop(1);
    const QList<QByteArray> lines = body.split('\n');
    if (lines.isEmpty() || lines.first() != kHeader) {
        Fail(error, QStringLiteral("not an update description (first line)"));
        return std::nullopt;
    }
    UpdateDescription d;
    QSet<QByteArray> seen;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const QString where = QStringLiteral("line %1").arg(i + 1);
        // Length is counted in bytes, so a multibyte UTF-8 character counts per byte. A "\r"
        // catches files with CRLF line ends.
        if (line.isEmpty() || line.size() > kMaxLineChars || line.contains('\r') || line.contains('\0')) {
            Fail(error, where + QStringLiteral(": empty, too long or with a control character"));
            return std::nullopt;
        }
        const int eq = line.indexOf('=');
        // A result of -1 means no "=", and 0 means an empty key. Only the first "=" splits, so a
        // value may itself contain "=".
        if (eq <= 0) {
            Fail(error, where + QStringLiteral(": not key=value"));
            return std::nullopt;
        }
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (seen.contains(key)) {
            Fail(error, where + QStringLiteral(": %1 given twice").arg(QString::fromLatin1(key)));
            return std::nullopt;
        }
        seen.insert(key);
        if (key == "version") {
            d.version = QString::fromLatin1(value);
            if (!IsDigits(value.left(1)) || !IsVersionText(d.version)) {
                Fail(error, where + QStringLiteral(": bad version"));
                return std::nullopt;
            }
        } else if (key == "url") {
            d.url = QString::fromUtf8(value);
            if (!ValidUrl(d.url)) {
                Fail(error, where + QStringLiteral(": bad url"));
                return std::nullopt;
            }
        } else if (key == "size") {
            bool ok = false;
            d.size = value.toLongLong(&ok);
            // The cap of 12 digits is checked alongside ok. The size must lie in
            // 1..kMaxArchiveBytes, and leading zeros are accepted ("007" gives 7).
            if (!IsDigits(value) || value.size() > 12 || !ok || d.size <= 0 || d.size > kMaxArchiveBytes) {
                Fail(error, where + QStringLiteral(": bad size"));
                return std::nullopt;
            }
        } else if (key == "sha256") {
            // The value must be exactly 64 lowercase hex characters. Uppercase is refused, and the
            // value is kept as text, not decoded.
            if (value.size() != 64 || !IsLowerHex(value)) {
                Fail(error, where + QStringLiteral(": bad sha256"));
                return std::nullopt;
            }
            d.sha256 = value;
        } else if (key == "sequence") {
            bool ok = false;
            d.sequence = value.toLongLong(&ok);
            // Up to 18 digits always fit in a qint64, whose maximum is about 9.2e18. Zero is
            // refused.
            if (!IsDigits(value) || value.size() > 18 || !ok || d.sequence <= 0) {
                Fail(error, where + QStringLiteral(": bad sequence"));
                return std::nullopt;
            }
        } else if (key == "expires") {
            static const QRegularExpression stamp(
                QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
            d.expires = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            // The pattern fixes the form to UTC with a Z, with no fraction and no offset.
            // fromString still rejects a well-formed but impossible value, such as month 13.
            if (!stamp.match(QString::fromLatin1(value)).hasMatch() || !d.expires.isValid()) {
                Fail(error, where + QStringLiteral(": bad expiry (YYYY-MM-DDTHH:MM:SSZ)"));
                return std::nullopt;
            }
            d.expires = d.expires.toUTC();
        } else {
            Fail(error, where + QStringLiteral(": unknown key"));
            return std::nullopt;
        }
    }
    // After the loop, each of the six keys must have appeared; duplicates were already refused.
    for (const char *key : {"version", "url", "size", "sha256", "sequence", "expires"}) {
        if (!seen.contains(key)) {
            Fail(error, QStringLiteral("%1 missing").arg(QLatin1String(key)));
            return std::nullopt;
        }
    }
    return d;
}

QString DescriptionProblem(const UpdateDescription &d, const QDateTime &now, qint64 lastSequence) {
    // An expiry equal to now counts as expired.
    if (!d.expires.isValid() || d.expires <= now)
        return QStringLiteral("the description expired at %1").arg(d.expires.toString(Qt::ISODate));
    // Only a lower sequence is a replay. With lastSequence 7, a sequence of 7 passes and 6 is
    // refused.
    if (d.sequence < lastSequence)
        return QStringLiteral("the description's sequence %1 is lower than %2, seen before: a replayed description")
            .arg(d.sequence)
            .arg(lastSequence);
    return {};
}

QString VersionFromArchiveName(const QString &fileName) {
    // "quenbypc-1.1.0.tar.gz" gives "1.1.0". The capture is not checked with IsVersionText, so
    // "quenbypc-1..2.tar.gz" gives "1..2".
    static const QRegularExpression named(QStringLiteral("^quenbypc-([0-9.]+)\\.tar\\.gz$"));
    const auto m = named.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool IsVersionText(const QString &version) {
    // Each part has at most nine digits, so toLongLong in CompareVersions cannot overflow.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    return re.match(version).hasMatch();
}

int CompareVersions(const QString &a, const QString &b) {
    const bool va = IsVersionText(a);
    const bool vb = IsVersionText(b);
    // When only one side is valid, the valid side is the greater: the result is 1 if only a is
    // valid and -1 if only b is. Two invalid texts compare as equal.
    if (!va || !vb)
        return int(va) - int(vb);
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // Missing parts count as 0, so "1.2" equals "1.2.0". Parts compare as numbers, so "1.10" is
    // greater than "1.9".
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa.at(i).toLongLong() : 0;
        const qint64 y = i < pb.size() ? pb.at(i).toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QByteArray DecodeKey(const QString &text, int bytes) {
    const QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty())
        return {};
    // Hex is tried first, and only at exactly twice the byte length. Either case is accepted,
    // since the check runs on a lowercased copy and fromHex reads both cases.
    if (t.size() == bytes * 2 && IsLowerHex(t.toLower()))
        return QByteArray::fromHex(t);
    const auto decoded = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    // Base64 must decode without error and to exactly the expected byte count; anything else gives
    // an empty result.
    if (decoded && decoded.decoded.size() == bytes)
        return decoded.decoded;
    return {};
}

QByteArray DecodePublicKey(const QString &text) {
    return DecodeKey(text, crypto_sign_PUBLICKEYBYTES);
}

QByteArray DecodeSignature(const QByteArray &fileContent) {
    if (fileContent.size() > kMaxSignatureBytes)
        return {};
    // Trimming lets the trailing newline written by EncodeSignature through. The decoded signature
    // must be exactly crypto_sign_BYTES long.
    const auto decoded = QByteArray::fromBase64Encoding(fileContent.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        return {};
    return decoded.decoded;
}

QByteArray EncodeSignature(const QByteArray &signature) {
    return signature.toBase64() + '\n';
}

bool VerifyDescription(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKey) {
    // Wrong-sized inputs fail before libsodium is called, so it is never handed a short buffer.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES || !SodiumReady())
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

bool VerifyDescriptionWithAny(const QByteArray &bytes, const QByteArray &signature, const QByteArrayList &publicKeys) {
    // The first key that verifies gives true. An empty list gives false.
    for (const QByteArray &key : publicKeys)
        if (VerifyDescription(bytes, signature, key))
            return true;
    return false;
}

KeyPair GenerateKeyPair() {
    KeyPair k;
    // If initialisation failed, both keys come back empty.
    if (!SodiumReady())
        return k;
    k.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
    k.secretKey.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(k.publicKey.data()),
                        reinterpret_cast<unsigned char *>(k.secretKey.data()));
    return k;
}

QByteArray SignDescription(const QByteArray &bytes, const QByteArray &secretKey) {
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || !SodiumReady())
        return {};
    QByteArray sig(crypto_sign_BYTES, '\0');
    // The length output is null, since a detached signature is always crypto_sign_BYTES long.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return sig;
}

} // namespace update
