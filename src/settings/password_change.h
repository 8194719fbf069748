#pragma once
// The checks of a store password change, without a window: what the fields become, which
// check stops the change (in the order they are made) and what is sent to the maker's
// web server.

#include "web/form_encoding.h"

#include <QString>

enum class PasswordChangeVerdict {
    MissingOld, // the existing password is empty
    WrongOld,   // it differs from the one the store logged in with (case aside)
    MissingNew, // the new password is empty (after the disallowed characters went)
    Mismatch,   // the new password and its confirmation differ: both are emptied
    Malformed,  // allowed characters, but not every kind or too short: ask before sending
    Ready,      // send it
};

struct PasswordChangeCheck {
    PasswordChangeVerdict verdict = PasswordChangeVerdict::Ready;
    QString newPassword;  // the first field as it is to be shown and sent
    QString confirmation; // the second field as it is to be shown and sent
};

// Lower-cases both new fields and reduces the first to the allowed characters (the
// confirmation keeps what was typed, so a dropped character shows as a mismatch), then
// runs the checks in order. `storepass` is the session's password.
PasswordChangeCheck CheckPasswordChange(const QString &oldPassword, const QString &newPassword,
                                        const QString &confirmation, const QString &storepass);

// At least 8 characters holding a special character, a letter and a digit.
bool IsWellFormedPassword(const QString &password);

// The items of "companypassedit" after key1 and key2, in the server's order.
web::FormItems PasswordChangeItems(const QString &storeid, const QString &oldPassword, const QString &centerid,
                                   const QString &newPassword, const QString &confirmation);
