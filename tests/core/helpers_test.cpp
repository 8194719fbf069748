/*
 * Checks the text, number, format, region, password, address and file helpers of core against
 * tables of inputs and expected outputs. Each test stands alone. Only the file search test touches
 * the disk, inside a TempHome folder. Each table row streams its input on failure, so a broken
 * case can be found in the output.
 */
#include "core/wire_text.h"
#include "core/numbers.h"
#include "core/display_formats.h"
#include "core/region_names.h"
#include "core/password_rules.h"
#include "core/machine_info.h"
#include "core/cp949.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <gtest/gtest.h>

namespace {

// Builds QStrings from UTF-8 literals, since many cases hold Korean text.
QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// One input and its expected output, shared by the table-driven tests.
struct TextCase {
    const char *in;
    const char *out;
};

} // namespace

TEST(Helpers, CharacterStripping) {
    // Each of & | ^ * $ # + is dropped while - stays.
    EXPECT_EQ(StripProtocolChars(U("a&b|c^d*e$f#g+h-i")), U("abcdefgh-i"));
    // Only & | ^ are removed here, so * and $ survive; when nothing is left the fallback is
    // returned instead.
    EXPECT_EQ(StripFieldSeparators(U("가&|^나*$"), U("x")), U("가나*$"));
    EXPECT_EQ(StripFieldSeparators(U("&|^"), U("x")), U("x"));
    EXPECT_EQ(StripFieldSeparators(QString(), U(" ")), U(" "));
    EXPECT_EQ(StripFieldSeparators(U(" "), U("x")), U(" ")); // a blank is something left
    // The match is case-sensitive, so #n# stays while every #N# is replaced; an empty placeholder
    // leaves the text unchanged.
    EXPECT_EQ(ReplacePlaceholder(U("#N# and #n# and #N#"), U("#N#"), U("7")), U("7 and #n# and 7"));
    EXPECT_EQ(ReplacePlaceholder(U("abc"), QString(), U("7")), U("abc"));
    EXPECT_EQ(TrimCharLeft(U("000120"), QLatin1Char('0')), U("120"));
    EXPECT_EQ(TrimCharRight(U("1200"), QLatin1Char('0')), U("12"));
    // Trimming every character gives an empty string.
    EXPECT_EQ(TrimCharRight(U("000"), QLatin1Char('0')), QString());
}

TEST(Helpers, DigitsAndNumericText) {
    // DigitsOnly keeps ASCII digits, and keeps a minus only at the start and only when a digit
    // follows; a minus after other text is dropped, as in a-1 giving 1.
    const TextCase digits[] = {
        {" 010-1234-5678 ", "01012345678"}, {"-12a3", "-123"}, {"-", ""},
        {"-abc", ""}, {"a-1", "1"}, {"", ""}, {"１２", ""} /* full-width digits are not digits */,
    };
    for (const auto &c : digits)
        EXPECT_EQ(DigitsOnly(U(c.in)), U(c.out)) << c.in;

    // NumericText also keeps a decimal point and drops commas; a second point, or text with no
    // digit, empties the result.
    const TextCase numeric[] = {
        {" -12.50원", "-12.50"}, {"1.2.3", ""}, {".", ""}, {"-.", ""}, {"-", ""},
        {".5", ".5"}, {"1,234.5", "1234.5"}, {"abc", ""},
    };
    for (const auto &c : numeric)
        EXPECT_EQ(NumericText(U(c.in)), U(c.out)) << c.in;

    EXPECT_EQ(IntegerPart(U("12.9")), U("12"));
    // IntegerPart cuts at the point without checking what remains, so -.5 gives a bare minus.
    EXPECT_EQ(IntegerPart(U("-.5")), U("-"));
}

// DigitsOrDefault truncates toward zero, so -7.99 gives -7; it returns the fallback when no
// integer digit is left, as for -, -.5 and the malformed 1.2.3.
TEST(Helpers, NumbersWithFallbacks) {
    const struct {
        const char *in;
        const char *fallback;
        const char *out;
    } cases[] = {
        {"12.9", "0", "12"}, {"-", "0", "0"}, {"", "x", "x"}, {"-7.99", "0", "-7"},
        {"-.5", "0", "0"}, {"1.2.3", "0", "0"}, {" 3,500 원", "0", "3500"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DigitsOrDefault(U(c.in), U(c.fallback)), U(c.out)) << c.in;

    // NumberOrDefault keeps the fraction, so 37.5m gives 37.5, and still falls back on a malformed
    // number.
    EXPECT_EQ(NumberOrDefault(U("1.2.3"), U("0")), U("0"));
    EXPECT_EQ(NumberOrDefault(U("37.5m"), U("0")), U("37.5"));
}

TEST(Helpers, TryToIntReadsOrGivesNothingOutOfRange) {
    // TryToInt reads the leading integer and ignores what follows, and empty or non-numeric text
    // reads as 0 rather than no value; the minimum is written as -2147483647 - 1 because the
    // literal 2147483648 does not fit in an int.
    const struct {
        const char *in;
        int out;
    } cases[] = {
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"", 0},
        {"abc", 0}, {"15분", 15}, {"12.9", 12}, {"-3", -3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TryToInt(U(c.in)), std::optional<int>(c.out)) << c.in;

    // Only values beyond the 32-bit int range give no value at all.
    for (const char *big : {"2147483648", "-2147483649", "99999999999999999999"})
        EXPECT_FALSE(TryToInt(U(big)).has_value()) << big;
    EXPECT_EQ(OutOfRangeText(U("3000000000")), U("number out of range: 3000000000"));
}

// Digits past the given count are cut, never rounded: 2.999 at 0 places is 2 and -1.789 at 1 place
// is -1.7; a negative count acts like 0.
TEST(Helpers, ToFloatTruncatedDropsDigitsWithoutRounding) {
    const struct {
        const char *in;
        int places;
        double out;
    } cases[] = {
        {"3.14159", 2, 3.14}, {"1.15", 2, 1.15}, {"2.999", 0, 2.0}, {"-1.789", 1, -1.7},
        {".5", 3, 0.5}, {"abc", 2, 0.0}, {"7.", 2, 7.0}, {"12.3456", -1, 12.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(ToFloatTruncated(U(c.in), c.places), c.out) << c.in;
}

// FormatThousands drops leading zeros and non-numeric characters, keeps the fraction as written
// and turns -0 into 0; text with no valid number gives 0; a twenty-digit value is still grouped in
// full.
TEST(Helpers, FormatThousands) {
    const TextCase cases[] = {
        {"1234567.89", "1,234,567.89"}, {"-1500", "-1,500"}, {"원", "0"}, {"", "0"},
        {"999", "999"}, {"1000", "1,000"}, {"0012345", "12,345"}, {"-0.50", "-0.50"},
        {"-0", "0"}, {"1.2.3", "0"}, {"12345678901234567890", "12,345,678,901,234,567,890"},
        {"1,500원", "1,500"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatThousands(U(c.in)), U(c.out)) << c.in;
}

// Both results are trimmed; without the separator each side gives the whole text, and only the
// first occurrence splits, so a=b=c gives a and b=c.
TEST(Helpers, TextBeforeAndAfter) {
    const struct {
        const char *in;
        const char *sep;
        const char *before;
        const char *after;
    } cases[] = {
        {" 이름 : 홍길동 ", ":", "이름", "홍길동"},
        {"no separator ", ":", "no separator", "no separator"},
        {":abc", ":", "", "abc"},
        {":", ":", "", ""},
        {"", ":", "", ""},
        {"a=b=c", "=", "a", "b=c"},
        {"k->v", "->", "k", "v"},
        {"a:b", "", "a", "b"}, // an empty separator is ":"
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextBefore(U(c.in), U(c.sep)), U(c.before)) << c.in;
        EXPECT_EQ(TextAfter(U(c.in), U(c.sep)), U(c.after)) << c.in;
    }
    // With no separator given, ':' is used.
    EXPECT_EQ(TextBefore(U("x:y")), U("x"));
    EXPECT_EQ(TextAfter(U("x:y")), U("y"));
}

// Zero-length fields are skipped while a blank one counts and trims to empty; line breaks and NUL
// also end a field, text in single or double quotes keeps its separators and quotes, and an index
// past the end or below zero gives empty.
TEST(Helpers, SplitField) {
    const struct {
        const char *text;
        char sep;
        int index;
        const char *out;
    } cases[] = {
        {"a,,b", ',', 1, "b"},
        {"a,,b", ',', 2, ""},
        {",a", ',', 0, "a"},
        {"A||B", '|', 1, "B"},
        {"TD1020|123| x |", '|', 2, "x"},
        {"a, ,b", ',', 1, ""}, // a blank field counts, and trims to empty
        {"a, ,b", ',', 2, "b"},
        {"\"x,y\",z", ',', 0, "\"x,y\""},
        {"'x|y'|z", '|', 1, "z"},
        {"'it\"s,ok',w", ',', 0, "'it\"s,ok'"},
        {"a\r\nb", '|', 1, "b"},
        {"one|\r\n two\t|three", '|', 1, "two"},
        {"경기 안산시 단원구", ' ', 1, "안산시"},
        {"a|b", '|', -1, ""},
        {"", '|', 0, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitField(U(c.text), QLatin1Char(c.sep), c.index), U(c.out))
            << c.text << " #" << c.index;

    const QString withNul = U("a") + QChar(0) + U("b");
    EXPECT_EQ(SplitField(withNul, QLatin1Char('|'), 1), U("b"));
}

// CopyWholeChars copies at most n CP949 bytes and stops before a two-byte character that would
// cross the limit, so the byte length never exceeds n.
TEST(Helpers, CopyWholeCharsNeverSplitsADoubleByteCharacter) {
    const QString a49 = QString(49, QLatin1Char('a'));
    const QString a48 = QString(48, QLatin1Char('a'));
    const struct {
        QString in;
        int n;
        QString out;
    } cases[] = {
        {a49 + U("가나"), 50, a49},               // byte 50 opens 가: 49 bytes
        {a48 + U("가나"), 50, a48 + U("가")},     // 가 ends exactly at byte 50
        {U("가나다"), 5, U("가나")},
        {U("짧은"), 50, U("짧은")},
        {U("abc"), 0, QString()},
        {U("ab가"), 3, U("ab")},
    };
    for (const auto &c : cases) {
        const QString got = CopyWholeChars(c.in, c.n);
        EXPECT_EQ(got, c.out) << c.n;
        // std::max holds the bound at 0 for a zero count.
        EXPECT_LE(cp949::ByteLength(got), std::max(c.n, 0));
    }
    // After 49 ASCII letters, byte 50 would be the first half of 가, so 가 is left out and 49 bytes
    // remain.
    EXPECT_EQ(cp949::ByteLength(CopyWholeChars(a49 + U("가나"), 50)), 49);
}

TEST(Helpers, TimeFormats) {
    const QDateTime moment(QDate(2026, 3, 7), QTime(9, 5, 3));
    // FormatDay puts the given separator between the parts, or none when it is empty; every field
    // is zero-padded.
    EXPECT_EQ(FormatDay(U("-"), moment), U("2026-03-07"));
    EXPECT_EQ(FormatDay(QString(), moment), U("20260307"));
    EXPECT_EQ(FormatClock(moment), U("09:05:03"));
    EXPECT_EQ(FormatStamp(moment), U("2026-03-07 09:05:03"));
}

// Direction 1 gives the short province name, and 0, empty or 2 give the full one, each followed by
// | and a number; a text whose province is not found is returned whole with -1, and blank input
// gives empty.
TEST(Helpers, ConvertRegionName) {
    const struct {
        const char *in;
        const char *direction;
        const char *out;
    } cases[] = {
        {"경기도 안산시", "1", "경기|9"},
        {"서울 중구", "0", "서울특별시|0"},
        {"서울 중구", "", "서울특별시|0"},
        {"제주특별자치도 제주시", "1", "제주|14"},
        {"충북 청주시", "2", "충청북도|16"},
        {"어딘가 마을", "1", "어딘가 마을|-1"},
        {"경상남도", "0", "경상남도|-1"}, // the short name 경남 does not occur in it
        {"   ", "1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConvertRegionName(U(c.in), U(c.direction)), U(c.out)) << c.in;

    ASSERT_EQ(RegionShortNames().size(), 17);
    ASSERT_EQ(RegionFullNames().size(), 17);
    EXPECT_EQ(RegionShortNames().at(7), U("세종"));
    EXPECT_EQ(RegionFullNames().at(7), U("세종특별자치시"));
}

// KeepPasswordChars keeps lower-case letters, digits and only some symbols, dropping upper case,
// Hangul, % & and -; PasswordHasAllKinds needs a lower-case letter, a digit and a symbol, and
// upper-case letters do not count.
TEST(Helpers, PasswordCharacters) {
    EXPECT_EQ(KeepPasswordChars(U("Ab1!#$*@^%&-가z")), U("b1!#$*@^z"));
    const struct {
        const char *in;
        bool ok;
    } cases[] = {
        {"abc12!", true}, {"abc123", false}, {"!!!123", false}, {"abc!!!", false},
        {"ABC12!", false}, {"", false}, {"a1^", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PasswordHasAllKinds(U(c.in)), c.ok) << c.in;
}

// Whatever interfaces the machine has, each entry must parse as IPv4 and none may repeat; an empty
// list passes.
TEST(Helpers, LocalAddressesAreDottedIPv4) {
    const QStringList addresses = LocalAddresses();
    for (const QString &a : addresses) {
        QHostAddress ip;
        EXPECT_TRUE(ip.setAddress(a)) << a.toStdString();
        EXPECT_EQ(ip.protocol(), QAbstractSocket::IPv4Protocol) << a.toStdString();
    }
    EXPECT_EQ(addresses.size(), QSet<QString>(addresses.begin(), addresses.end()).size());
}

TEST(Helpers, FindFilesByMaskFlatAndRecursive) {
    TempHome home;
    QDir root(home.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("logs/old")));
    for (const char *name : {"logs/b.log", "logs/a.LOG", "logs/c.txt", "logs/old/d.log"}) {
        QFile f(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString logs = root.filePath(QStringLiteral("logs"));

    QStringList flat{QStringLiteral("kept")};
    // The flat search appends bare names after what the list already holds, matches the mask
    // regardless of case and sorts by name.
    FindFiles(logs, QStringLiteral("*.log"), flat, false, false);
    EXPECT_EQ(flat, (QStringList{QStringLiteral("kept"), QStringLiteral("a.LOG"), QStringLiteral("b.log")}));

    QStringList deep;
    // With both flags set, the search returns full paths and descends into subfolders.
    FindFiles(logs, QStringLiteral("*.log"), deep, true, true);
    EXPECT_EQ(deep, (QStringList{logs + QStringLiteral("/a.LOG"), logs + QStringLiteral("/b.log"),
                                 logs + QStringLiteral("/old/d.log")}));

    QStringList all;
    // *.* matches all three files in logs, c.txt included, but not the subfolder.
    FindFiles(logs, QStringLiteral("*.*"), all, false, false);
    EXPECT_EQ(all.size(), 3);

    QStringList none;
    // A missing folder adds nothing and does not fail.
    FindFiles(root.filePath(QStringLiteral("missing")), QStringLiteral("*"), none, true, true);
    EXPECT_TRUE(none.isEmpty());
}

// A failed comparison of Qt strings shows their text.
TEST(Helpers, FailureMessagesShowQtStringsAsText) {
    // Strings print in quotes with inner quotes left as they are, and a list prints as braces
    // around quoted items.
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("행복치킨 a\"b")), "\"행복치킨 a\"b\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray("TD2001|x")), "\"TD2001|x\"");
    EXPECT_EQ(::testing::PrintToString(QStringList{QStringLiteral("가"), QStringLiteral("b")}), "{ \"가\", \"b\" }");
}
