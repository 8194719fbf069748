// The safe-number requests' items and the reading of their replies.

#include "customers/safe_number.h"

#include <gtest/gtest.h>

using namespace safenumber;

namespace {

// Flattens items into name=value strings in their order, so one list comparison checks names,
// values and order together.
QStringList Names(const web::FormItems &items) {
    QStringList out;
    for (const auto &i : items)
        out << i.name + QLatin1Char('=') + i.value;
    return out;
}

TEST(SafeNumber, ItemsInTheirOrder) {
    // Separators are stripped from the phone, so 010-1234-5678 is sent as 01012345678. The empty
    // last argument still yields an in_EPD_DATE item with no value.
    EXPECT_EQ(Names(PrimaryAssignItems(QStringLiteral("20270411"), QStringLiteral("010-1234-5678"),
                                       QStringLiteral("food"), QString())),
              (QStringList{"SERVICE_CODE=DVRY_IN_ANSIM_CT", "TRACE_NO=20270411", "in_ORDER_TEL=01012345678",
                           "in_MPT_TYPE=food", "in_EPD_DATE="}));
    EXPECT_EQ(Names(PrimaryReleaseItems(QStringLiteral("1"), QStringLiteral("010 1234 5678"),
                                        QStringLiteral("0504-123-4567"))),
              (QStringList{"SERVICE_CODE=DVRY_IN_ANSIM_RT", "TRACE_NO=1", "in_ORDER_TEL=01012345678",
                           "in_ORDER_ANSIM=05041234567"}));
    EXPECT_EQ(Names(FallbackAssignItems(QStringLiteral("02-555-1234"))),
              (QStringList{"called=025551234", "term=1", "subcode=tarvex"}));
    // The fallback release sends the caller's digits, 05041234 from 050-41234, and a called item
    // that stays empty.
    EXPECT_EQ(Names(FallbackReleaseItems(QStringLiteral("050-41234"))),
              (QStringList{"code=4", "caller=05041234", "called=", "in_ment=company/abcddd.pcm",
                           "out_ment=company/abbaa.pcm", "subcode=tarvex"}));
}

TEST(SafeNumber, DigitRules) {
    EXPECT_TRUE(HasMoreDigitsThan(QStringLiteral("010-1234-5678"), 7));
    EXPECT_FALSE(HasMoreDigitsThan(QStringLiteral("1234567"), 7));
    EXPECT_TRUE(HasMoreDigitsThan(QStringLiteral("1234567"), 6)); // released by the fallback only
    EXPECT_FALSE(HasMoreDigitsThan(QStringLiteral("031.123.4567"), 7)); // two points read as "0"
    EXPECT_TRUE(IsSafeNumber(QStringLiteral("0504-123-4567")));
    // Containing 0504 after another prefix is not enough to make a safe number.
    EXPECT_FALSE(IsSafeNumber(QStringLiteral("010-0504-1234")));
}

TEST(SafeNumber, AcceptedResult) {
    struct Case {
        const char *body;
        const char *result;
    };
    // Only a RESULT value of at least ten characters is returned, counted as characters rather
    // than digits. So 0504-12345 passes with its hyphen, while the nine-character 050412345 does
    // not. Error codes, other keys, HTML and an empty body all give an empty string.
    const Case cases[] = {
        {R"({"RESULT":"05041234567"})", "05041234567"},
        {R"({"RESULT":"0504-12345"})", "0504-12345"}, // 10 characters
        {R"({"RESULT":"050412345"})", ""},            // 9 characters: ignored
        {R"({"RESULT":"E101"})", ""},
        {R"({"OTHER":"05041234567"})", ""},
        {"<html>busy</html>", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AcceptedResult(QByteArray(c.body)), QString::fromUtf8(c.result)) << c.body;
}

} // namespace
