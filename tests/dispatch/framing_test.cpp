/*
 * Pins down the dispatch wire framing. DispatchLineBuffer cuts a raw byte stream into complete
 * newline-ended lines, DecodeLine turns CP949 bytes into text plus fields, and SplitFields splits
 * that text on '|'. The buffer tests also fix its bound: pending bytes never exceed kMaxLineBytes,
 * and an overlong line is discarded up to its newline.
 */
#include "dispatch/dispatch_framing.h"
#include "core/cp949.h"

#include <gtest/gtest.h>

namespace {

// One table row: a readable case name, the raw line, and the fields SplitFields must return for
// it.
struct SplitCase {
    const char *name;
    QString line;
    QStringList fields;
};

class SplitFieldsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFieldsTest, FieldsAsTheServerMeansThem) {
    const SplitCase &c = GetParam();
    EXPECT_EQ(DispatchFraming::SplitFields(c.line), c.fields) << c.name;
}

// Together the rows fix the rules. Blank-only fields vanish. Leading blanks are stripped but
// trailing ones stay. A CR ends a field wherever it sits. A '|' inside a double-quote or
// apostrophe pair stays in its field along with the marks, and an unclosed quote keeps the rest of
// the line as one field.
INSTANTIATE_TEST_SUITE_P(
    Rule, SplitFieldsTest,
    ::testing::Values(
        SplitCase{"plain", "TD1090|12345", {"TD1090", "12345"}},
        SplitCase{"empty field dropped", "TD2200|A||B", {"TD2200", "A", "B"}},
        SplitCase{"leading blanks dropped", "TD1090|  15000", {"TD1090", "15000"}},
        SplitCase{"trailing blanks kept", "TD2001|hi  |x", {"TD2001", "hi  ", "x"}},
        SplitCase{"blank-only field dropped", "TD1000| |A", {"TD1000", "A"}},
        SplitCase{"trailing separator", "CONN|s1|", {"CONN", "s1"}},
        SplitCase{"CR ends a field", "TD1090|500\r", {"TD1090", "500"}},
        SplitCase{"CR inside a line cuts", "A|b\rc|d", {"A", "b", "c", "d"}},
        SplitCase{"double quotes protect |", "TD2001|\"a|b\"|c", {"TD2001", "\"a|b\"", "c"}},
        SplitCase{"apostrophes protect |", "TD2001|x'a|b'y|c", {"TD2001", "x'a|b'y", "c"}},
        SplitCase{"other mark inside quotes", "A|\"it's|ok\"|z", {"A", "\"it's|ok\"", "z"}},
        SplitCase{"unclosed quote runs to the end", "A|\"b|c", {"A", "\"b|c"}},
        SplitCase{"empty line", "", {}},
        SplitCase{"separators only", "|||", {}},
        SplitCase{"Korean text", QStringLiteral("TD2001|배차 지연|1"), {"TD2001", QStringLiteral("배차 지연"), "1"}}),
    [](const auto &info) {
        // Test names may hold only letters, digits and '_', so every other character becomes '_',
        // e.g. "CR ends a field" -> "CR_ends_a_field".
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Bytes wait until a newline arrives, and the line comes out without it. The empty line between
// two newlines comes out as an empty QByteArray.
TEST(DispatchLineBuffer, HandsOutOnlyCompleteLinesInOrder) {
    DispatchLineBuffer buffer;
    EXPECT_TRUE(buffer.append("TD1090|1").isEmpty());
    const QList<QByteArray> first = buffer.append("00\nTD3011|a|b");
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0], QByteArray("TD1090|100"));
    const QList<QByteArray> second = buffer.append("|c\n\nT030|9\n");
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(second[0], QByteArray("TD3011|a|b|c"));
    EXPECT_EQ(second[1], QByteArray());
    EXPECT_EQ(second[2], QByteArray("T030|9"));
    EXPECT_EQ(buffer.pendingBytes(), 0);
}

TEST(DispatchLineBuffer, ClearDropsTheUnfinishedLine) {
    DispatchLineBuffer buffer;
    buffer.append("TD9999|half");
    buffer.clear();
    const QList<QByteArray> lines = buffer.append("TD1090|5\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QByteArray("TD1090|5"));
}

// Once a line passes kMaxLineBytes, everything up to its next newline is thrown away, even bytes
// from later appends.
TEST(DispatchLineBuffer, OverlongLineIsDroppedUpToItsEnd) {
    DispatchLineBuffer buffer;
    const QByteArray huge(DispatchLineBuffer::kMaxLineBytes + 10, 'a');
    EXPECT_TRUE(buffer.append(huge).isEmpty());
    EXPECT_TRUE(buffer.append("still the same line").isEmpty());
    const QList<QByteArray> lines = buffer.append("\nTD1090|1\n");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QByteArray("TD1090|1"));
}

// 128 chunks of 65529 bytes is over 8 MiB with no newline. The trailing "tail" belongs to that
// overlong line, so it is dropped too.
TEST(DispatchLineBuffer, MegabytesWithoutLineEndKeepTheBufferBounded) {
    DispatchLineBuffer buffer;
    const QByteArray chunk(64 * 1024 - 7, 'x'); // chunks not aligned with the bound
    for (int i = 0; i < 8 * 16; ++i) {          // 8 MiB and more
        EXPECT_TRUE(buffer.append(chunk).isEmpty());
        ASSERT_LE(buffer.pendingBytes(), DispatchLineBuffer::kMaxLineBytes) << i;
    }
    const QList<QByteArray> lines = buffer.append("tail\nTD1090|5\n");
    EXPECT_EQ(lines, QList<QByteArray>{QByteArray("TD1090|5")});
    EXPECT_EQ(buffer.pendingBytes(), 0);
}

// DecodeLine keeps the whole text next to the split fields, and code() is field 0.
TEST(DispatchFraming, DecodesCp949AndKeepsTheWholeText) {
    const QString text = QStringLiteral("TPHONE002_1|01012345678|도착했습니다");
    const DispatchLine line = DispatchFraming::DecodeLine(cp949::Encode(text));
    EXPECT_EQ(line.text, text);
    EXPECT_EQ(line.code(), QStringLiteral("TPHONE002_1"));
    ASSERT_EQ(line.fields.size(), 3);
    EXPECT_EQ(line.fields[2], QStringLiteral("도착했습니다"));
    // Two bytes per syllable on the wire.
    EXPECT_EQ(DispatchFraming::EncodeLine(QStringLiteral("가\n")), QByteArray("\xB0\xA1\n"));
}

} // namespace
