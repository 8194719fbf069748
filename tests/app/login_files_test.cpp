/*
 * Checks three login helpers: uuencoding of single lines, the settings file kept as quenbypc.ini
 * in the temporary home, and the salted argon2id password verifier. The file's [ON] section holds
 * the encoded ID in C_I, the password marker in C_P and the multishow value in C_M.
 */
#include "app/login_settings_file.h"
#include "app/password_verifier.h"
#include "support/temp_home.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(UuEncoding, KnownLinesAndRoundTrip) {
    // The first character of each encoded line carries the byte count plus 32, so "#" stands for
    // three bytes and "!" for one; an empty input encodes to an empty line.
    const struct { QByteArray in; QByteArray out; } cases[] = {
        {"Cat", "#0V%T"},
        {"a", "!80``"},        // zero sextets and the fill are "`"
        {"store01", "'<W1O<F4P,0``"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UuEncode(c.in), c.out) << c.in.constData();
        EXPECT_EQ(UuDecode(c.out).value_or("?"), c.in) << c.out.constData();
    }
    // The values i*7 wrap through the whole char range, so the round trip covers high and low
    // bytes alike.
    QByteArray longer;
    for (int i = 0; i < 100; ++i)
        longer.append(static_cast<char>(i * 7));
    EXPECT_EQ(UuDecode(UuEncode(longer)).value_or(QByteArray()), longer);
}

// Each input breaks one rule: too few characters for a count of three, a count character beyond
// any valid length, a trailing extra character, and a lowercase letter outside the encoding's
// range.
TEST(UuEncoding, MalformedIsRefused) {
    for (const QByteArray &bad : {QByteArray("#0V"), QByteArray("~abc"), QByteArray("#0V%T!"), QByteArray("#0v%T")})
        EXPECT_FALSE(UuDecode(bad).has_value()) << bad.constData();
}

TEST(LoginSettingsFile, WritesSectionOnAndKeepsTheRest) {
    TempHome home;
    QFile f(home.file("quenbypc.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[OTHER]\r\nA=1\r\n[ON]\r\nC_I=old\r\nX=keep\r\n");
    f.close();

    LoginSettingsFile file;
    EXPECT_EQ(file.path(), home.file("quenbypc.ini"));
    LoginSettings s;
    s.id = QStringLiteral("store01");
    s.passwordKept = true;
    s.multishow = QStringLiteral("1");
    ASSERT_TRUE(file.write(s));

    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    f.close();
    // Only C_I in [ON] is rewritten; C_P and C_M go in right after it, X and [OTHER] stay, and a
    // kept password shows as "keyring", not as the password.
    EXPECT_EQ(text, QByteArray("[OTHER]\r\nA=1\r\n[ON]\r\nC_I='<W1O<F4P,0``\r\nC_P=keyring\r\nC_M=1\r\nX=keep\r\n"));

    const auto back = file.read();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->id, QStringLiteral("store01"));
    EXPECT_TRUE(back->passwordKept);
    EXPECT_EQ(back->multishow, QStringLiteral("1"));
}

TEST(LoginSettingsFile, MissingFileAndEmptyValues) {
    TempHome home;
    LoginSettingsFile file;
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(file.read().has_value());
    ASSERT_TRUE(file.write(LoginSettings{}));
    QFile f(home.file("quenbypc.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With no file, only an [ON] section is written with every value empty, and an empty C_P reads
    // back as not kept.
    EXPECT_EQ(f.readAll(), QByteArray("[ON]\r\nC_I=\r\nC_P=\r\nC_M=\r\n"));
    const auto back = file.read();
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->id.isEmpty());
    EXPECT_FALSE(back->passwordKept);
}

TEST(PasswordVerifier, FitsTheColumnAndChecksThePassword) {
    const QString v = PasswordVerifier::Make(QStringLiteral("pw!1234"));
    ASSERT_FALSE(v.isEmpty());
    EXPECT_TRUE(v.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_LE(v.toUtf8().size(), PasswordVerifier::kMaxLength);
    EXPECT_FALSE(v.contains(QStringLiteral("pw!1234")));
    // Two verifiers for one password differ, so each carries its own salt.
    EXPECT_NE(PasswordVerifier::Make(QStringLiteral("pw!1234")), v) << "salted";

    EXPECT_TRUE(PasswordVerifier::Verify(v, QStringLiteral("pw!1234")));
    const struct { QString verifier; QString password; } refused[] = {
        {v, QStringLiteral("pw!1235")}, {v, QStringLiteral("PW!1234")}, {v, QString()},
        {QString(), QStringLiteral("pw!1234")}, {QStringLiteral("pw!1234"), QStringLiteral("pw!1234")},
        {QString(200, QLatin1Char('$')), QStringLiteral("pw!1234")},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(PasswordVerifier::Verify(c.verifier, c.password)) << c.password.toStdString();
}
