// The password change's checks without a window: how the fields are cleaned, which check
// stops the change first, and the items sent to the server.

#include "settings/password_change.h"

#include <gtest/gtest.h>

namespace {

using V = PasswordChangeVerdict;

// One row of the check table: the three typed fields, the verdict expected, and what the first and
// second fields hold after the check. Both expected fields are empty for the rows whose check
// clears them.
struct CheckCase {
    const char *what;
    const char *oldPassword;
    const char *newPassword;
    const char *confirmation;
    V verdict;
    const char *sentNew;     // the first field afterwards
    const char *sentConfirm; // the second field afterwards
};

// The password the session holds, compared with the typed existing password; passing rows type it
// plainly, with blanks around it, or with capitals.
constexpr const char *kStorepass = "demo1234!";

class PasswordChangeChecks : public ::testing::TestWithParam<CheckCase> {};

// Each row runs CheckPasswordChange once against kStorepass and compares the verdict and both
// returned fields. The row's `what` text goes into every failure message, so a failing row names
// itself.
TEST_P(PasswordChangeChecks, StopAtTheFirstFailingCheck) {
    const CheckCase &c = GetParam();
    const PasswordChangeCheck check =
        CheckPasswordChange(QString::fromUtf8(c.oldPassword), QString::fromUtf8(c.newPassword),
                            QString::fromUtf8(c.confirmation), QString::fromUtf8(kStorepass));
    EXPECT_EQ(check.verdict, c.verdict) << c.what;
    EXPECT_EQ(check.newPassword, QString::fromUtf8(c.sentNew)) << c.what;
    EXPECT_EQ(check.confirmation, QString::fromUtf8(c.sentConfirm)) << c.what;
}

// The rows fix the order of the checks. A missing existing password wins over everything, a wrong
// one comes before any check of the new fields, and malformed new passwords are reported before a
// mismatch. For example "new pass1!" typed twice loses its blank only in the first field, so
// "newpass1!" differs from "new pass1!" and both fields come back empty. A Ready row returns the
// confirmation as typed, blanks included.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordChangeChecks,
    ::testing::Values(
        CheckCase{"capitals are sent in lower case", "demo1234!", "NewPass1!", "NEWPASS1!", V::Ready, "newpass1!",
                  "newpass1!"},
        CheckCase{"a blank is removed from the first field only", "demo1234!", "new pass1!", "new pass1!", V::Mismatch,
                  "", ""},
        CheckCase{"a percent sign is removed from the first field only", "demo1234!", "newpass1%!", "newpass1%!",
                  V::Mismatch, "", ""},
        CheckCase{"no special character asks first", "demo1234!", "newpass12", "newpass12", V::Malformed, "newpass12",
                  "newpass12"},
        CheckCase{"too short asks first", "demo1234!", "ab1!", "ab1!", V::Malformed, "ab1!", "ab1!"},
        CheckCase{"no digit asks first", "demo1234!", "newpass!!", "newpass!!", V::Malformed, "newpass!!", "newpass!!"},
        CheckCase{"the existing password is checked first", "", "", "", V::MissingOld, "", ""},
        CheckCase{"a wrong existing password comes before the new one", "demo1234", "", "", V::WrongOld, "", ""},
        CheckCase{"blanks around the existing password do not count", "  demo1234!  ", "newpass1!", "newpass1!",
                  V::Ready, "newpass1!", "newpass1!"},
        // The session holds the password in lower case, as the login took it: a password with
        // capitals, typed exactly, passes.
        CheckCase{"the existing password typed with its capitals passes", "Demo1234!", "newpass1!", "newpass1!",
                  V::Ready, "newpass1!", "newpass1!"},
        CheckCase{"a new password of disallowed characters only is empty", "demo1234!", "% %", "", V::MissingNew, "",
                  ""},
        CheckCase{"blanks around the confirmation do not count", "demo1234!", "newpass1!", " newpass1! ", V::Ready,
                  "newpass1!", " newpass1! "},
        CheckCase{"a different confirmation empties both", "demo1234!", "newpass1!", "newpass2!", V::Mismatch, "",
                  ""}));

// The true case has exactly eight characters with a letter, a digit and a special character. Each
// false case drops one of these: one character fewer, the special character, the digit, or the
// letters.
TEST(PasswordChange, WellFormedNeedsEightCharactersOfEveryKind) {
    EXPECT_TRUE(IsWellFormedPassword(QStringLiteral("abcd123!")));
    EXPECT_FALSE(IsWellFormedPassword(QStringLiteral("abc123!")));  // seven
    EXPECT_FALSE(IsWellFormedPassword(QStringLiteral("abcd1234"))); // no special character
    EXPECT_FALSE(IsWellFormedPassword(QStringLiteral("abcdefg!"))); // no digit
    EXPECT_FALSE(IsWellFormedPassword(QStringLiteral("1234567!"))); // no letter
}

// The five values come back trimmed, in a fixed order under the names param1, param2, param4,
// param11 and param12. The first and third are lowered ("Demo" to "demo", "GN01" to "gn01") while
// the second keeps its capital ("Old1!").
TEST(PasswordChange, ItemsAreTrimmedAndInTheServersOrder) {
    const web::FormItems items =
        PasswordChangeItems(QStringLiteral(" Demo "), QStringLiteral(" Old1! "), QStringLiteral(" GN01 "),
                            QStringLiteral(" newpass1! "), QStringLiteral("newpass1! "));
    ASSERT_EQ(items.size(), 5);
    const QStringList names{QStringLiteral("param1"), QStringLiteral("param2"), QStringLiteral("param4"),
                            QStringLiteral("param11"), QStringLiteral("param12")};
    const QStringList values{QStringLiteral("demo"), QStringLiteral("Old1!"), QStringLiteral("gn01"),
                             QStringLiteral("newpass1!"), QStringLiteral("newpass1!")};
    // Names and values are compared by position, so a reordering of the items fails as surely as a
    // wrong value.
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, names[i]);
        EXPECT_EQ(items[i].value, values[i]) << names[i].toStdString();
    }
}

} // namespace
