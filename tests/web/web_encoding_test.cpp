// The form body: escaping of names and values and the joining of items.

#include "web/form_encoding.h"

#include <gtest/gtest.h>

using web::EncodeForm;
using web::EncodeFormComponent;
using web::FormItems;

namespace {

// Each case pairs a label, used as the test name by the instantiation's name generator, with input
// text and the exact bytes expected.
struct ComponentCase {
    const char *name;
    QString text;
    QByteArray encoded;
};

class FormComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(FormComponentTest, Escapes) {
    EXPECT_EQ(EncodeFormComponent(GetParam().text), GetParam().encoded);
}

// The expected bytes fix the escaping rules: ASCII letters, digits and -_.* stay as they are, each
// blank becomes + (two blanks give ++), and every other byte, including each UTF-8 byte of
// non-ASCII text, becomes % with two upper-case hex digits; a null QString gives empty bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormComponentTest,
    ::testing::Values(
        ComponentCase{"empty", QString(), QByteArray()},
        ComponentCase{"letters_digits", QStringLiteral("abcXYZ0189"), "abcXYZ0189"},
        ComponentCase{"kept_marks", QStringLiteral("-_.*"), "-_.*"},
        ComponentCase{"blank_is_plus", QStringLiteral("a b  c"), "a+b++c"},
        ComponentCase{"form_specials", QStringLiteral("&=+%"), "%26%3D%2B%25"},
        ComponentCase{"other_ascii", QStringLiteral("~/?:|^\"'"), "%7E%2F%3F%3A%7C%5E%22%27"},
        ComponentCase{"line_break", QStringLiteral("a\r\nb"), "a%0D%0Ab"},
        ComponentCase{"korean_utf8", QStringLiteral("서울 중구"), "%EC%84%9C%EC%9A%B8+%EC%A4%91%EA%B5%AC"}),
    [](const auto &info) { return std::string(info.param.name); });

// Items come out in the given order, not sorted (key2 before param2 before param1), and an empty
// value still keeps its = sign.
TEST(FormEncodingTest, JoinsItemsInOrder) {
    const FormItems items{{QStringLiteral("key1"), QStringLiteral("companyload")},
                          {QStringLiteral("key2"), QStringLiteral("20270101")},
                          {QStringLiteral("param2"), QStringLiteral("a&b=c")},
                          {QStringLiteral("param1"), QString()}};
    EXPECT_EQ(EncodeForm(items), QByteArray("key1=companyload&key2=20270101&param2=a%26b%3Dc&param1="));
}

// An item with an empty name and value still yields "=" and its & separator, while an empty list
// yields no bytes at all.
TEST(FormEncodingTest, EmptyItemStillSeparated) {
    const FormItems items{{QString(), QString()}, {QStringLiteral("a"), QStringLiteral("1")}};
    EXPECT_EQ(EncodeForm(items), QByteArray("=&a=1"));
    EXPECT_EQ(EncodeForm({}), QByteArray());
}

} // namespace
