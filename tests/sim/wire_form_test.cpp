// The rules agency-sim reads received lines and form bodies by.

#include "dispatch_wire.h"
#include "form_body.h"
#include "katec.h"
#include "core/cp949.h"

#include <gtest/gtest.h>

namespace {

// Builds a 31-field line joined by '|', and fieldCount keeps only the leading fields, so 30 drops
// the last one. The violation texts count fields from 0, with the code as field 0. So field 12 is
// the x after the two 1s, and field 16 is the 01 after 15000.
QString DispatchLine(int fieldCount = 31) {
    QStringList f{QStringLiteral("TD1010"), QStringLiteral("demo"), QStringLiteral("261215120000"),
                  QStringLiteral("2026-12-15 12:00:01"), QStringLiteral("고향집 역삼점"), QStringLiteral("02-555-1234"),
                  QStringLiteral("서울 강남구 역삼동"), QStringLiteral("736-1"), QStringLiteral("1층"),
                  QStringLiteral("demo-pc"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("x"),
                  QStringLiteral("77"), QStringLiteral("3"), QStringLiteral("15000"), QStringLiteral("01"),
                  QStringLiteral("x"), QStringLiteral("2026-12-15 12:20:00"), QStringLiteral("3500"),
                  QStringLiteral("05041230001"), QStringLiteral("서울 강남구 역삼동"), QStringLiteral("754"),
                  QStringLiteral("101동 1203호"), QStringLiteral("812"), QStringLiteral("314987"),
                  QStringLiteral("544750"), QStringLiteral("315500"), QStringLiteral("544200"),
                  QStringLiteral("테헤란로"), QStringLiteral("152")};
    return f.mid(0, fieldCount).join(QLatin1Char('|'));
}

// One line to check. The name becomes the test name, and the bytes are passed as they are.
struct LineCase {
    const char *name;
    QByteArray bytes;
    QString expectedViolation; // empty: the line is well formed
};

class StoreLineTest : public ::testing::TestWithParam<LineCase> {};

// For a bad line, one violation text containing the expected phrase is enough. Other violations in
// the same list do not fail the test.
TEST_P(StoreLineTest, FlagsWhatTheServerWouldRefuse) {
    const LineCase &c = GetParam();
    // The store id demo and the PC name demo-pc match fields 1 and 9 of the dispatch line.
    const wire::StoreLine line = wire::ReadStoreLine(c.bytes, QStringLiteral("demo"), QStringLiteral("demo-pc"));
    if (c.expectedViolation.isEmpty()) {
        EXPECT_TRUE(line.violations.isEmpty()) << line.violations.join(QStringLiteral("; ")).toStdString();
    } else {
        EXPECT_TRUE(line.violations.join(QStringLiteral("; ")).contains(c.expectedViolation))
            << "got: " << line.violations.join(QStringLiteral("; ")).toStdString();
    }
}

// Each mutated case replaces one unique substring of a valid line. For example, |1|1|x| becomes
// |1|4|x|, so fields 10 and 11 differ. The names double as test names, so they must stay unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Lines, StoreLineTest,
    ::testing::Values(
        LineCase{"dispatch", cp949::Encode(DispatchLine()), {}},
        LineCase{"dispatch30", cp949::Encode(DispatchLine(30)), QStringLiteral("has 30 fields, expected 31")},
        LineCase{"emptyField", cp949::Encode(QString(DispatchLine()).replace(QStringLiteral("|x|77|"), QStringLiteral("||77|"))),
                 QStringLiteral("field 12 empty")},
        LineCase{"cancelMismatch", cp949::Encode(QString(DispatchLine()).replace(QStringLiteral("|1|1|x|"), QStringLiteral("|1|4|x|"))),
                 QStringLiteral("fields 10 and 11 differ")},
        LineCase{"badPayment", cp949::Encode(QString(DispatchLine()).replace(QStringLiteral("|15000|01|"), QStringLiteral("|15000|05|"))),
                 QStringLiteral("field 16 malformed")},
        LineCase{"trailingBar", QByteArray("TD1090|demo|"), QStringLiteral("before the line end")},
        LineCase{"notCp949", QByteArray("TD2001|demo|\xff\xff"), QStringLiteral("not valid CP949")},
        LineCase{"carriageReturn", QByteArray("TD1090|demo\r"), QStringLiteral("CR in line")},
        LineCase{"unknownCode", QByteArray("TD0000|demo"), QStringLiteral("unknown code")},
        LineCase{"otherStore", QByteArray("TD1090|other"), QStringLiteral("field 1 malformed")},
        LineCase{"precheckNew", cp949::Encode(QStringLiteral("TD1000|demo| |서울 강남구 역삼동|754|x|0|0")), {}},
        LineCase{"precheckShort", cp949::Encode(QStringLiteral("TD1000|demo| |서울 강남구 역삼동|754|x|0")),
                 QStringLiteral("has 7 fields, expected 8")},
        LineCase{"feeClock", QByteArray("TD7004|demo|261215120000|15000|812.5|1220|x|x|x|0|0|demo-pc"),
                 QStringLiteral("field 5 malformed")},
        LineCase{"separator", QByteArray("TD2001|demo|a&b"), QStringLiteral("separator character")},
        LineCase{"addressQuenby", QByteArray("TD1006|demo|demo-pc|x|x|x|other"), QStringLiteral("field 6 malformed")}),
    [](const ::testing::TestParamInfo<LineCase> &i) { return std::string(i.param.name); });

// With an empty store and PC passed in, a TD line is flagged as coming before CONN, while the CONN
// line itself has no violation.
TEST(StoreLine, NothingButConnBeforeConn) {
    const wire::StoreLine line = wire::ReadStoreLine("TD1090|demo", {}, {});
    EXPECT_TRUE(line.violations.join(QLatin1Char(';')).contains(QStringLiteral("before CONN")));
    EXPECT_TRUE(wire::ReadStoreLine("CONN|demo|demo-pc", {}, {}).violations.isEmpty());
}

TEST(FormBody, DecodesAsTheServerReadsIt) {
    QStringList problems;
    // Splitting on '&' and '=' happens before percent escapes are decoded, and + becomes a space.
    // So a%26b%3Dc%2B%25+d gives a&b=c+% d. param21= gives an empty value, and a bare x still
    // counts as an item named x.
    const FormItems items = DecodeFormBody("key1=msgsave&param31=a%26b%3Dc%2B%25+d&param21=&x", &problems);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1].value, QStringLiteral("a&b=c+% d"));
    EXPECT_EQ(items[2].value, QString());
    EXPECT_EQ(items[3].name, QStringLiteral("x"));
    EXPECT_TRUE(problems.isEmpty());

    // Percent-encoded UTF-8 bytes decode to Korean text, and + becomes the space between the
    // words.
    const FormItems korean = DecodeFormBody("q=%EC%84%9C%EC%9A%B8+%EA%B0%95%EB%82%A8%EA%B5%AC");
    EXPECT_EQ(ItemValue(korean, QStringLiteral("q")), QStringLiteral("서울 강남구"));

    // problems was still empty before this call, so a size of one means this call added exactly
    // one entry.
    DecodeFormBody("q=%B0%AD", &problems); // CP949 bytes instead of UTF-8
    EXPECT_EQ(problems.size(), 1);
}

TEST(FormBody, RequestKeyIsTheDateNumberPlusTheAddend) {
    // The date becomes the number yyyymmdd, and the addend is added to it. Here 20261214 + 13579 =
    // 20274793, which is no longer a date. With addend 0, the key is just 20270101.
    EXPECT_EQ(RequestKeyFor(QDate(2026, 12, 14), 13579), QStringLiteral("20274793"));
    EXPECT_EQ(RequestKeyFor(QDate(2027, 1, 1), 0), QStringLiteral("20270101"));
}

TEST(FormBody, ItemOrderIsChecked) {
    const QStringList expected{QStringLiteral("key1"), QStringLiteral("key2"), QStringLiteral("param1")};
    // Builds items with empty values, because CheckItemOrder compares only the names.
    auto items = [](std::initializer_list<const char *> names) {
        FormItems out;
        for (const char *n : names)
            out.append({QLatin1String(n), QString()});
        return out;
    };
    EXPECT_TRUE(CheckItemOrder(items({"key1", "key2", "param1"}), expected).isEmpty());
    // Each bad case is read through first(), so it must give at least one message. A swap reports
    // out of order, a short list names the missing item, and an extra item is named as unexpected.
    EXPECT_TRUE(CheckItemOrder(items({"key2", "key1", "param1"}), expected).first().contains(QStringLiteral("out of order")));
    EXPECT_TRUE(CheckItemOrder(items({"key1", "key2"}), expected).first().contains(QStringLiteral("param1 missing")));
    EXPECT_TRUE(CheckItemOrder(items({"key1", "key2", "param1", "param9"}), expected)
                    .first().contains(QStringLiteral("unexpected item param9")));
}

TEST(Katec, SeoulCityHallLandsOnItsKnownGridPoint) {
    // Seoul City Hall, 37.5666 N 126.9784 E: about (309950, 552090) on the KATEC grid,
    // west of the 128 E meridian and south of 38 N.
    const KatecPoint p = Wgs84ToKatec(37.5666, 126.9784);
    // The loose bounds catch a grossly wrong projection first. The next two checks then allow 60
    // grid units either way around the known point.
    EXPECT_LT(p.x, 400000);
    EXPECT_LT(p.y, 600000);
    EXPECT_NEAR(p.x, 309950, 60);
    EXPECT_NEAR(p.y, 552090, 60);
}

} // namespace
