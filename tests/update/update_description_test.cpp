/*
 * Tests the update pieces: reading and writing the update description, signing and verifying it,
 * strict reading of keys and signature files, expiry and replay checks, which keys are trusted,
 * version comparison, archive member names, and keeping the public key in the configuration. Most
 * description tests start from GoodDescription, which every check accepts, and change one thing at
 * a time, so a refusal can only come from that change. Each signing test makes fresh key pairs
 * with GenerateKeyPair, so no test depends on fixed key bytes.
 */
#include "update/update_description.h"
#include "update/update_installer.h"
#include "update/update_keys.h"

#include "core/config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace update;

namespace {

// Exactly 64 lower-case hex characters, the only digest shape the parser takes; the short,
// upper-case and non-hex cases below are refused.
const QByteArray kSha(64, 'a');

// The header line, each of the six keys once, a positive sequence and an expiry far ahead: the
// baseline every refusal case alters.
QByteArray GoodDescription() {
    return QByteArrayLiteral("quenbypc-update 1\nversion=1.2.0\nurl=quenbypc-1.2.0.tar.gz\nsize=1234\nsha256=") + kSha +
           QByteArrayLiteral("\nsequence=7\nexpires=2099-01-01T00:00:00Z\n");
}

// One input the parser must refuse, with the name reported when it is wrongly accepted.
struct ParseCase {
    const char *name;
    QByteArray text;
};

} // namespace

TEST(UpdateDescription, ReadsEveryFieldOfAGoodDescription) {
    QString error;
    const auto d = ParseDescription(GoodDescription(), &error);
    ASSERT_TRUE(d) << error.toStdString();
    EXPECT_EQ(d->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(d->url, QStringLiteral("quenbypc-1.2.0.tar.gz"));
    EXPECT_EQ(d->size, 1234);
    EXPECT_EQ(d->sha256, kSha);
    EXPECT_EQ(d->sequence, 7);
    // The trailing Z makes the expiry UTC; the "expiry without zone" case shows that a time
    // without a zone is refused.
    EXPECT_EQ(d->expires, QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC));
    // The archive lies beside the description unless the description says otherwise.
    EXPECT_EQ(d->archiveUrl(QUrl(QStringLiteral("http://h:81/velmora/quenbypc/quenbypc.inf"))),
              QUrl(QStringLiteral("http://h:81/velmora/quenbypc/quenbypc-1.2.0.tar.gz")));
    // The keys may come in any order; the last line need not end with LF.
    const QByteArray reordered = QByteArrayLiteral("quenbypc-update 1\nsha256=") + kSha +
                                 QByteArrayLiteral("\nexpires=2099-01-01T00:00:00Z\nsize=1234\nsequence=1\n"
                                                   "url=http://maker.example/a.tar.gz\nversion=2");
    // A full URL in url= is taken as it is, while the bare file name above is resolved against the
    // description's own folder.
    const auto r = ParseDescription(reordered, &error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_EQ(r->archiveUrl(QUrl(QStringLiteral("http://h/x.inf"))),
              QUrl(QStringLiteral("http://maker.example/a.tar.gz")));
}

// Formatting then parsing must give back every field, including a ten-digit sequence and a
// four-part version, the most parts allowed (five are refused below).
TEST(UpdateDescription, WhatTheMakersToolWritesReadsBackTheSame) {
    UpdateDescription d;
    d.version = QStringLiteral("3.4.5.6");
    d.url = QStringLiteral("quenbypc-3.4.5.6.tar.gz");
    d.size = 99;
    d.sha256 = QByteArray(64, 'f');
    d.sequence = 1734000000;
    d.expires = QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC);
    QString error;
    const auto back = ParseDescription(FormatDescription(d), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->sequence, d.sequence);
    EXPECT_EQ(back->expires, d.expires);
    EXPECT_EQ(back->version, d.version);
    EXPECT_EQ(back->url, d.url);
    EXPECT_EQ(back->size, d.size);
    EXPECT_EQ(back->sha256, d.sha256);
}

TEST(UpdateDescription, RefusesEverythingOutOfForm) {
    const QByteArray good = GoodDescription();
    // Copies the good text and replaces every occurrence of `from`, so replacing "\n" turns every
    // line end into CRLF.
    auto replaced = [&](const char *from, const QByteArray &to) {
        QByteArray t = good;
        return t.replace(from, to);
    };
    // Each case breaks one rule. The long line is url= plus kMaxLineChars letters, so past the
    // line limit; the oversize text is kMaxDescriptionBytes past a text that is already valid. The
    // NUL case is split into two literals so that the NUL escape and the following "34" are not
    // read as one octal escape, and the length 10 keeps all of "size=12", the NUL and "34".
    const ParseCase cases[] = {
        {"empty", QByteArray()},
        {"no header", good.mid(good.indexOf('\n') + 1)},
        {"other format version", replaced("quenbypc-update 1", "quenbypc-update 2")},
        {"blank line", replaced("\nsize=", "\n\nsize=")},
        {"CRLF", replaced("\n", "\r\n")},
        {"comment", replaced("\nsize=", "\n# note\nsize=")},
        {"unknown key", good + "extra=1\n"},
        {"key twice", good + "size=1234\n"},
        {"no version", replaced("version=1.2.0\n", "")},
        {"no url", replaced("url=quenbypc-1.2.0.tar.gz\n", "")},
        {"no size", replaced("size=1234\n", "")},
        {"no sha256", replaced(QByteArray("sha256=" + kSha + '\n').constData(), "")},
        {"no sequence", replaced("sequence=7\n", "")},
        {"no expiry", replaced("expires=2099-01-01T00:00:00Z\n", "")},
        {"sequence zero", replaced("sequence=7", "sequence=0")},
        {"sequence not a number", replaced("sequence=7", "sequence=7x")},
        {"expiry without zone", replaced("2099-01-01T00:00:00Z", "2099-01-01T00:00:00")},
        {"expiry not a date", replaced("2099-01-01T00:00:00Z", "2099-13-45T00:00:00Z")},
        {"version with letters", replaced("1.2.0\n", "1.2.0b\n")},
        {"version with five parts", replaced("1.2.0\n", "1.2.0.0.1\n")},
        {"empty version", replaced("version=1.2.0", "version=")},
        {"size zero", replaced("size=1234", "size=0")},
        {"negative size", replaced("size=1234", "size=-5")},
        {"size with sign", replaced("size=1234", "size=+5")},
        {"size above the cap", replaced("size=1234", QByteArray::number(kMaxArchiveBytes + 1).prepend("size="))},
        {"size not a number", replaced("size=1234", "size=12a")},
        {"short digest", replaced(kSha.constData(), QByteArray(63, 'a'))},
        {"upper-case digest", replaced(kSha.constData(), QByteArray(64, 'A'))},
        {"digest not hex", replaced(kSha.constData(), QByteArray(64, 'g'))},
        {"url with a blank", replaced("url=quenbypc-1.2.0.tar.gz", "url=a b.tar.gz")},
        {"url of another scheme", replaced("url=quenbypc-1.2.0.tar.gz", "url=file:///etc/passwd")},
        {"empty url", replaced("url=quenbypc-1.2.0.tar.gz", "url=")},
        {"line too long", replaced("url=quenbypc-1.2.0.tar.gz", "url=" + QByteArray(kMaxLineChars, 'a'))},
        {"NUL byte", replaced("size=1234", QByteArray("size=12\0"
                                                      "34",
                                                      10))},
        {"oversize", good + QByteArray(kMaxDescriptionBytes, 'x')},
    };
    // A refusal must also give a non-empty reason; EXPECT rather than ASSERT lets every case run
    // even after one fails.
    for (const ParseCase &c : cases) {
        QString error;
        EXPECT_FALSE(ParseDescription(c.text, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(UpdateSignature, OnlyTheMakersKeyOverTheExactBytesVerifies) {
    const KeyPair maker = GenerateKeyPair();
    const KeyPair other = GenerateKeyPair();
    // The key and signature sizes are fixed: 32-byte public keys, 64-byte secret keys, 64-byte
    // signatures.
    ASSERT_EQ(maker.publicKey.size(), 32);
    ASSERT_EQ(maker.secretKey.size(), 64);
    const QByteArray text = GoodDescription();
    const QByteArray signature = SignDescription(text, maker.secretKey);
    ASSERT_EQ(signature.size(), 64);

    EXPECT_TRUE(VerifyDescription(text, signature, maker.publicKey));
    // The signature file round trip.
    EXPECT_EQ(DecodeSignature(EncodeSignature(signature)), signature);
    EXPECT_TRUE(VerifyDescription(text, DecodeSignature(EncodeSignature(signature)), maker.publicKey));

    // One changed digit, or one extra trailing byte below, breaks the signature: it covers the
    // exact bytes, not the parsed fields.
    QByteArray changed = text;
    changed.replace("size=1234", "size=1235");
    EXPECT_FALSE(VerifyDescription(changed, signature, maker.publicKey)) << "changed description";
    EXPECT_FALSE(VerifyDescription(text + '\n', signature, maker.publicKey)) << "one byte more";
    EXPECT_FALSE(VerifyDescription(text, SignDescription(text, other.secretKey), maker.publicKey)) << "other key";
    EXPECT_FALSE(VerifyDescription(text, signature, other.publicKey)) << "other public key";
    QByteArray flipped = signature;
    // Flips the lowest bit of a single signature byte.
    flipped[10] = static_cast<char>(flipped.at(10) ^ 1);
    EXPECT_FALSE(VerifyDescription(text, flipped, maker.publicKey)) << "damaged signature";
    EXPECT_FALSE(VerifyDescription(text, QByteArray(), maker.publicKey)) << "missing signature";
    EXPECT_FALSE(VerifyDescription(text, signature.left(63), maker.publicKey)) << "short signature";
    EXPECT_FALSE(VerifyDescription(text, signature, QByteArray())) << "no key";
    // Passing the 32-byte public key where the 64-byte secret key belongs yields an empty
    // signature.
    EXPECT_TRUE(SignDescription(text, maker.publicKey).isEmpty()) << "a public key cannot sign";
}

TEST(UpdateSignature, KeysAndSignatureFilesAreReadStrictly) {
    const KeyPair maker = GenerateKeyPair();
    // Base64 and hex in either letter case all decode to the same key, and blanks around the text
    // are trimmed.
    EXPECT_EQ(DecodePublicKey(QString::fromLatin1(maker.publicKey.toBase64())), maker.publicKey);
    EXPECT_EQ(DecodePublicKey(QString::fromLatin1(maker.publicKey.toHex())), maker.publicKey);
    EXPECT_EQ(DecodePublicKey(QString::fromLatin1(maker.publicKey.toHex().toUpper())), maker.publicKey);
    EXPECT_EQ(
        DecodePublicKey(QStringLiteral("  ") + QString::fromLatin1(maker.publicKey.toBase64()) + QStringLiteral("\n")),
        maker.publicKey);
    EXPECT_TRUE(DecodePublicKey(QString()).isEmpty());
    // Valid base64 of the wrong length, here the 64-byte secret key, gives an empty result rather
    // than a key.
    EXPECT_TRUE(DecodePublicKey(QString::fromLatin1(maker.secretKey.toBase64())).isEmpty()) << "wrong length";
    EXPECT_TRUE(DecodePublicKey(QStringLiteral("not a key at all!")).isEmpty());
    EXPECT_TRUE(DecodeSignature("").isEmpty());
    EXPECT_TRUE(DecodeSignature("%%%%").isEmpty());
    // Well-formed base64 of 32 bytes is refused for its decoded length.
    EXPECT_TRUE(DecodeSignature(QByteArray(32, 'x').toBase64()).isEmpty()) << "wrong length";
    // One byte over kMaxSignatureBytes is refused even though every byte is a base64 letter.
    EXPECT_TRUE(DecodeSignature(QByteArray(kMaxSignatureBytes + 1, 'A')).isEmpty()) << "oversize";
}

TEST(UpdateDescription, AnExpiredOrReplayedDescriptionIsRefused) {
    const auto d = ParseDescription(GoodDescription());
    ASSERT_TRUE(d);
    const QDateTime now(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
    // The third argument is the last sequence accepted. For a description with sequence 7, the
    // values 0, 3 and 7 itself pass, while 8 means something newer was already taken, so this one
    // counts as replayed.
    EXPECT_TRUE(DescriptionProblem(*d, now, 0).isEmpty());
    EXPECT_TRUE(DescriptionProblem(*d, now, 7).isEmpty()) << "the same description again";
    EXPECT_TRUE(DescriptionProblem(*d, now, 3).isEmpty());
    EXPECT_TRUE(DescriptionProblem(*d, now, 8).contains(QStringLiteral("replayed")));
    // The expiry moment itself already counts as expired; one second earlier does not.
    EXPECT_TRUE(DescriptionProblem(*d, d->expires, 0).contains(QStringLiteral("expired")));
    EXPECT_TRUE(DescriptionProblem(*d, d->expires.addSecs(1), 0).contains(QStringLiteral("expired")));
    EXPECT_TRUE(DescriptionProblem(*d, d->expires.addSecs(-1), 0).isEmpty());
}

TEST(UpdateKeys, ShippedKeysStayAndTheConfigurationAddsMore) {
    const KeyPair first = GenerateKeyPair();
    const KeyPair second = GenerateKeyPair();
    const KeyPair added = GenerateKeyPair();
    QTemporaryDir dir;
    // A package's layout: <prefix>/bin/quenbypc and <prefix>/share/quenbypc/update-keys.pub.
    const QString program = QDir(dir.path()).filePath(QStringLiteral("bin/quenbypc"));
    ASSERT_TRUE(QDir().mkpath(QDir(dir.path()).filePath(QStringLiteral("share/quenbypc"))));
    QFile keys(QDir(dir.path()).filePath(QStringLiteral("share/quenbypc/update-keys.pub")));
    ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
    // The file mixes a comment, a blank line, a hex key with blanks around it, a line that is no
    // key, and the first key repeated.
    keys.write("# the maker's keys\n" + first.publicKey.toBase64() + "\n\n  " + second.publicKey.toHex() +
               "  \nnot a key\n" + first.publicKey.toBase64() + "\n");
    keys.close();
    // Only the two distinct keys come back, in file order: the junk lines are skipped and the
    // repeat dropped.
    EXPECT_EQ(ReadKeyFile(keys.fileName()), (QByteArrayList{first.publicKey, second.publicKey}));

    Config config;
    // The configuration holds a comma-separated list that repeats the first shipped key.
    config.setUpdatePublicKey(QString::fromLatin1(added.publicKey.toBase64() + ", " + first.publicKey.toBase64()));
    // Shipped keys come first, then the configured keys not already among them, so the first key
    // appears once.
    EXPECT_EQ(TrustedUpdateKeys(config, program), (QByteArrayList{first.publicKey, second.publicKey, added.publicKey}));
    // Without the file only the configuration's keys, without either none.
    QTemporaryDir elsewhere;
    const QString bare = QDir(elsewhere.path()).filePath(QStringLiteral("bin/quenbypc"));
    // Without the file, both configured keys come back in the configuration's own order.
    EXPECT_EQ(TrustedUpdateKeys(config, bare), (QByteArrayList{added.publicKey, first.publicKey}));
    EXPECT_TRUE(TrustedUpdateKeys(Config(), bare).isEmpty());

    // A description signed with either shipped key verifies: the key can be rotated.
    const QByteArray text = GoodDescription();
    // With an empty configuration only the shipped keys are trusted, so a signature made with the
    // added key fails below.
    const QByteArrayList trusted = TrustedUpdateKeys(Config(), program);
    EXPECT_TRUE(VerifyDescriptionWithAny(text, SignDescription(text, second.secretKey), trusted));
    EXPECT_TRUE(VerifyDescriptionWithAny(text, SignDescription(text, first.secretKey), trusted));
    EXPECT_FALSE(VerifyDescriptionWithAny(text, SignDescription(text, added.secretKey), trusted));
}

TEST(UpdateVersions, CompareNumberByNumber) {
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    const Case cases[] = {
        {"1.0.0", "1.0.0", 0},
        {"1.0", "1.0.0.0", 0},
        {"1.0.1", "1.0.0", 1},
        {"1.0.0", "1.0.1", -1},
        {"1.10.0", "1.9.9", 1},
        {"2", "1.99.99", 1},
        {"1.0.0.1", "1.0.0", 1},
        {"010.0", "9.0", 1},
        {"x", "1.0", -1},
        {"1.0", "", 1},
        {"", "", 0},
    };
    for (const Case &c : cases) {
        const int r = CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign of the result is compared, so any positive or negative value will do.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(IsVersionText(QStringLiteral("1.0.0.0")));
    // An empty part, a trailing dot, or a single ten-digit part is not version text.
    EXPECT_FALSE(IsVersionText(QStringLiteral("1..0")));
    EXPECT_FALSE(IsVersionText(QStringLiteral("1.0.")));
    EXPECT_FALSE(IsVersionText(QStringLiteral("1234567890")));
}

TEST(UpdateArchive, MemberNamesThatLeaveTheFolderAreRefused) {
    struct Case {
        const char *name;
        bool ok;
    };
    // A ".." part anywhere is refused, even when it lands back in the folder, as in "lib/..".
    // "a..b" is accepted because its ".." is not a whole part. Absolute paths, empty names,
    // backslashes and line breaks are refused too.
    const Case cases[] = {
        {"quenbypc", true},     {"lib/libx.so.1", true}, {"./quenbypc", true},   {"share/", true},  {"a..b", true},
        {"/etc/passwd", false}, {"../quenbypc", false},  {"lib/../../x", false}, {"lib/..", false}, {"", false},
        {"a\\b", false},        {"a\nb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveMemberProblem(QString::fromLatin1(c.name)).isEmpty(), c.ok) << c.name;
}

TEST(UpdateConfiguration, ThePublicKeyIsKeptInTheProgramsConfiguration) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("quenbypc.conf"));
    const QString key = QString::fromLatin1(GenerateKeyPair().publicKey.toBase64());
    Config c;
    c.setUpdatePublicKey(key);
    // Saving then loading keeps the key text unchanged, and it still decodes to 32 bytes.
    ASSERT_TRUE(c.save(file));
    EXPECT_EQ(Config::load(file).updatePublicKey(), key);
    EXPECT_EQ(DecodePublicKey(Config::load(file).updatePublicKey()).size(), 32);
    // A configuration file that does not exist loads with an empty key.
    EXPECT_TRUE(Config::load(QDir(dir.path()).filePath(QStringLiteral("none.conf"))).updatePublicKey().isEmpty());
}
