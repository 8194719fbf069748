/*
 * Validates a store password change without any window and builds the form items sent to the
 * server. CheckPasswordChange normalises the two new-password fields and then applies its checks
 * in a fixed order, stopping at the first one that fails. The caller uses the verdict and the
 * returned fields to decide what to show and whether to send PasswordChangeItems.
 */
#include "settings/password_change.h"

#include "core/password_rules.h"

PasswordChangeCheck CheckPasswordChange(const QString &oldPassword, const QString &newPassword,
                                        const QString &confirmation, const QString &storepass) {
    PasswordChangeCheck check;
    // Only the new password goes through KeepPasswordChars. If a typed character is removed from
    // it, it no longer equals the lower-cased confirmation, and the change stops as a mismatch.
    check.newPassword = KeepPasswordChars(newPassword.toLower());
    check.confirmation = confirmation.toLower();
    // The checks run in order. For example, an empty old password reports MissingOld even when the
    // new fields also disagree, and a mismatch is reported before the format is checked.
    if (oldPassword.isEmpty())
        check.verdict = PasswordChangeVerdict::MissingOld;
    // The session keeps the password in lower case (as the login took it), so the typed one
    // is compared without regard to case: a password with capitals typed exactly passes.
    else if (oldPassword.trimmed().toLower() != storepass.trimmed().toLower())
        check.verdict = PasswordChangeVerdict::WrongOld;
    else if (check.newPassword.isEmpty())
        check.verdict = PasswordChangeVerdict::MissingNew;
    else if (check.newPassword.trimmed() != check.confirmation.trimmed())
        check.verdict = PasswordChangeVerdict::Mismatch;
    else if (!IsWellFormedPassword(check.newPassword))
        check.verdict = PasswordChangeVerdict::Malformed;
    else
        check.verdict = PasswordChangeVerdict::Ready;
    // Only a mismatch clears both returned fields. Every other verdict hands back the normalised
    // text.
    if (check.verdict == PasswordChangeVerdict::Mismatch)
        check.newPassword = check.confirmation = QString();
    return check;
}

bool IsWellFormedPassword(const QString &password) {
    return password.size() >= 8 && PasswordHasAllKinds(password);
}

web::FormItems PasswordChangeItems(const QString &storeid, const QString &oldPassword, const QString &centerid,
                                   const QString &newPassword, const QString &confirmation) {
    // The two ids are trimmed and lower-cased. The passwords are only trimmed, so their case is
    // sent as given.
    return {{QStringLiteral("param1"), storeid.trimmed().toLower()},
            {QStringLiteral("param2"), oldPassword.trimmed()},
            {QStringLiteral("param4"), centerid.trimmed().toLower()},
            {QStringLiteral("param11"), newPassword.trimmed()},
            {QStringLiteral("param12"), confirmation.trimmed()}};
}
