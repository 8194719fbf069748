// Reading agency replies: values as text, missing members, arrays, and the judges.

#include "web/web_reply.h"

#include <gtest/gtest.h>

using web::WebReply;

namespace {

// Records a failure naming the JSON when parse refuses it, and returns a default WebReply so the
// calling test can go on.
WebReply Parsed(const char *json) {
    auto reply = WebReply::parse(QByteArray(json));
    EXPECT_TRUE(reply.has_value()) << json;
    return reply.value_or(WebReply());
}

// Each case reads member v of the JSON and expects exactly this text.
struct TextCase {
    const char *name;
    const char *json;  // an object with member "v"
    QString text;
};

class ReplyTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReplyTextTest, ReadsMemberAsText) {
    const auto text = Parsed(GetParam().json).text(QStringLiteral("v"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, GetParam().text);
}

// The cases show that text() keeps strings untrimmed, writes numbers without exponent or trailing
// zeros (260101120000 stays whole, 127.5 keeps its fraction), turns null into an empty string
// while still reporting a value, and writes a boolean as true.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyTextTest,
    ::testing::Values(TextCase{"string_untrimmed", R"({"v":" 1 "})", QStringLiteral(" 1 ")},
                      TextCase{"korean", R"({"v":"서울특별시"})", QStringLiteral("서울특별시")},
                      TextCase{"number", R"({"v":1})", QStringLiteral("1")},
                      TextCase{"negative", R"({"v":-15})", QStringLiteral("-15")},
                      TextCase{"fraction", R"({"v":127.5})", QStringLiteral("127.5")},
                      TextCase{"large_whole", R"({"v":260101120000})", QStringLiteral("260101120000")},
                      TextCase{"null_is_empty", R"({"v":null})", QString()},
                      TextCase{"bool", R"({"v":true})", QStringLiteral("true")}),
    [](const auto &info) { return std::string(info.param.name); });

// Only a complete JSON object counts as a reply: a leading UTF-8 byte order mark is accepted,
// while an HTML error page, a top-level array, an empty body and a truncated object all make parse
// return no value.
TEST(ReplyParseTest, OnlyJsonObjectsAreReplies) {
    const struct {
        const char *name;
        QByteArray body;
        bool isReply;
    } cases[] = {
        {"object", R"({"results":"1"})", true},
        {"byte_order_mark", "\xEF\xBB\xBF{\"results\":\"1\"}", true},
        {"html_page", "<html><body><h1>500 Internal Server Error</h1></body></html>", false},
        {"array", R"([{"results":"1"}])", false},
        {"empty", "", false},
        {"truncated", R"({"results":"1","rows":[)", false},
    };
    // The case name is streamed into the message so a failing row can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(WebReply::parse(c.body).has_value(), c.isReply) << c.name;
}

// Shows the split between optional and throwing accessors: text and textOr report a missing member
// as no value or as the fallback, while require throws MissingMember carrying the member's name.
TEST(ReplyReadTest, MissingMembersAreFailures) {
    const WebReply reply = Parsed(R"({"results":"1","rows":[{"company":"한빛식당","tel1":null},7]})");
    EXPECT_FALSE(reply.text(QStringLiteral("msg")).has_value());
    EXPECT_EQ(reply.textOr(QStringLiteral("msg"), QStringLiteral("none")), QStringLiteral("none"));
    // ADD_FAILURE runs only if require returns normally; catching the exception lets the test
    // check the name it carries.
    try {
        reply.require(QStringLiteral("serverdate"));
        ADD_FAILURE() << "a missing member must throw";
    } catch (const web::MissingMember &e) {
        EXPECT_EQ(e.member(), QStringLiteral("serverdate"));
    }

    // arraySize counts elements of any kind (the object and the 7 give 2) and has no value when
    // the member is not an array.
    ASSERT_EQ(reply.arraySize(QStringLiteral("rows")), 2);
    EXPECT_FALSE(reply.arraySize(QStringLiteral("results")).has_value());
    const auto row = reply.element(QStringLiteral("rows"), 0);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->require(QStringLiteral("company")), QStringLiteral("한빛식당"));
    // A null member satisfies require as an empty string; only an absent member throws.
    EXPECT_EQ(row->require(QStringLiteral("tel1")), QString());
    EXPECT_THROW(row->require(QStringLiteral("addr1")), web::MissingMember);

    // element yields a value only for an object at a valid index of an existing array member;
    // requireElement throws MissingMember in those cases instead.
    EXPECT_FALSE(reply.element(QStringLiteral("rows"), 1).has_value());   // not an object
    EXPECT_FALSE(reply.element(QStringLiteral("rows"), 2).has_value());   // past the end
    EXPECT_FALSE(reply.element(QStringLiteral("rows"), -1).has_value());
    EXPECT_FALSE(reply.element(QStringLiteral("rows_card"), 0).has_value());
    EXPECT_THROW(reply.requireElement(QStringLiteral("rows"), 2), web::MissingMember);
}

struct JudgeCase {
    const char *name;
    const char *json;
    bool common;
    bool login;
    bool centerInfo;
};

class ReplyJudgeTest : public ::testing::TestWithParam<JudgeCase> {};

// Every reply goes through all three judges, so each case fixes their three results together.
TEST_P(ReplyJudgeTest, Judges) {
    const WebReply reply = Parsed(GetParam().json);
    EXPECT_EQ(web::JudgeCommon(reply), GetParam().common);
    EXPECT_EQ(web::JudgeLogin(reply), GetParam().login);
    EXPECT_EQ(web::JudgeCenterInfo(reply), GetParam().centerInfo);
}

// JudgeCommon accepts only results 1 with records exactly 1; JudgeLogin also accepts records 3;
// JudgeCenterInfo refuses the padded and zero-led texts that the other two accept. Results 0,
// records 0, a records value too large to count, or a missing member make all three false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyJudgeTest,
    ::testing::Values(
        JudgeCase{"records_number_1", R"({"results":"1","records":1})", true, true, true},
        JudgeCase{"records_text_1", R"({"results":"1","records":"1"})", true, true, true},
        JudgeCase{"results_number_1", R"({"results":1,"records":"1"})", true, true, true},
        JudgeCase{"results_0_refused", R"({"results":"0","records":"1"})", false, false, false},
        JudgeCase{"records_0", R"({"results":"1","records":"0"})", false, false, false},
        JudgeCase{"records_3", R"({"results":"1","records":3})", false, true, false},
        JudgeCase{"records_padded", R"({"results":" 1 ","records":" 1"})", true, true, false},
        JudgeCase{"records_leading_zero", R"({"results":"1","records":"01"})", true, true, false},
        JudgeCase{"records_out_of_range", R"({"results":"1","records":"99999999999"})", false, false, false},
        JudgeCase{"records_missing", R"({"results":"1"})", false, false, false},
        JudgeCase{"results_missing", R"({"records":1})", false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
