#pragma once
// The logged-in store: who it is, which agency centre serves it and where that centre's
// dispatch server is, its service days and hours, its position, and the display and
// sending switches the agency sets for it. One record, owned by the main window for the
// whole run and filled by the login window, online from the login reply or offline
// from the copy kept in the settings rows. The reply's texts are read here, once, into
// typed parts; each subsystem is handed the part it needs.

#include "core/settings_rows.h"
#include "core/store_profile.h"
#include "core/store_terms.h"
#include "dispatch/dispatch_rules.h"

#include <QString>

#include <optional>

namespace web {
class WebReply;
}

// How the login window ended.
enum class LoginOutcome {
    None,      // no attempt has ended the window yet
    Accepted,  // online or offline
    Refused,   // for good: the agency data is unusable, or another copy runs
    Cancelled, // "종 료" or the window closed
};

struct StoreSession {
    StoreIdentity identity;
    QString storepass;         // typed password, trimmed, lower case; memory only, never handed on
    StoreProfile profile;
    ServiceSchedule schedule;
    StoreTerms terms;          // the sending and display switches, arrival minutes, card terminal
    QString vancompany;        // card VAN company
    QString centertel;         // centre telephone(s) for the status bar
    QString note2;             // the agency's notice, lines broken with CR LF
    QString deliverybankinfo;  // the agency's deposit account text
    QString logserver;         // host of the history web server
    QString pcserial;
    bool online = false;       // the opening connection check got a reply
    LoginOutcome outcome = LoginOutcome::None;

    // What the main window shows from the session.
    QString captionPrefix() const { return profile.company + QStringLiteral("   "); }
    bool showVanButton() const { return !vancompany.isEmpty(); }
};

// --- the rules of single fields -------------------------------------------------------

// A service-hours limit shorter than five characters becomes "23:59".
QString NormalizeServiceTime(const QString &text);
// Default arrival minutes: TryToInt of the text, 0 becoming 15; nothing for a number
// out of range.
std::optional<int> NormalizeArriveMinute(const QString &text);
// "centertel", followed by "," and "centertel2" when that is longer than two characters.
QString CenterTelText(const QString &centertel, const QString &centertel2);
// Every "<br>" of the agency's notice becomes CR LF.
QString NoticeText(const QString &note2);
// The markup of a status-bar panel of the main window.
QString StatusPanelMarkup(const QString &value);
// The "HH:NN" text a service-hours limit is stored as; empty for an unreadable one.
QString ServiceTimeText(const QTime &time);

// storeid, storepass and terminalid from what was typed.
void SetTypedCredentials(StoreSession &session, const QString &typedId, const QString &typedPass);
// addr1 with sido and gugun.
void SetStoreAddress1(StoreProfile &profile, const QString &addr1);

// Fills the session from the first row of the login reply, field by field in the
// order the login reads them. False when the row lacks one of the fields (or a number
// in it is out of range); the fields read before that keep their new values.
bool FillSessionFromLoginRow(StoreSession &session, const web::WebReply &row,
                             const QString &typedId, const QString &typedPass);

// Fills the session from the stored copy, for the offline login.
void FillSessionFromStoredUser(StoreSession &session, const StoreUserRow &user,
                               const QString &typedId, const QString &typedPass);
void FillSessionFromStoredAgency(StoreSession &session, const AgencyRow &agency);

// The stored copy written by an accepted online login ("myinfo"/"user" without its
// verifier, which the caller sets, and "myinfo"/"delivery").
StoreUserRow StoredUserFromSession(const StoreSession &session, const QString &typedId);
AgencyRow StoredAgencyFromSession(const StoreSession &session);
