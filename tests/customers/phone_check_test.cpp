#include "customers/phone_check.h"

#include <gtest/gtest.h>

#include <array>

TEST(CheckCustomerPhone, ByLengthAndLeadingDigits) {
    struct Case {
        const char *phone;
        bool plausible;
    };
    const std::array<Case, 27> cases{{
        {"010-1234-5678", true},   // 11 digits, 010 reads as 10
        {"01012345678", true},
        {" 010 1234 5678 ", true},
        {"070-1234-5678", true},   // 70 is the upper bound
        {"071-1234-5678", false},
        {"0101234567", true},      // 10 digits, not 02: 010 -> 10
        {"0801234567", false},     // 080 -> 80, above 70
        {"0091234567", false},     // 009 -> 9, below 10
        {"031.123.4567", false},   // two points: no number at all
        {"1588-1234", true},       // 8 digits, 15 >= 15
        {"1234-5678", false},      // 12 < 15
        {"1500-0000", true},
        {"1499-9999", false},
        {"02-123-4567", true},     // 9 digits beginning 02
        {"031234567", false},      // 9 digits, not 02
        {"02-0123-4567", false},   // 10 digits, 02 then 0123 < 200
        {"02-0200-4567", true},    // 0200 -> 200
        {"02-0199-4567", false},
        {"02-1234-5678", true},
        {"050-1234-5678-9", true}, // 12 digits always
        {"0501234567890", false},  // 13 digits never
        {"1234567", false},        // fewer than 8
        {"", false},
        {"전화없음", false},
        {"010-1234-5678.9", true}, // the decimals after one point are dropped
        {"-01012345678", true},    // a leading minus is not a digit
        {"05012345678", true},     // a safe number is a plausible number too
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phone);
        EXPECT_EQ(CheckCustomerPhone(QString::fromUtf8(c.phone)), c.plausible);
    }
}
