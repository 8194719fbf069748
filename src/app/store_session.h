#pragma once
// The logged-in store: who it is, which agency centre serves it and where that centre's
// dispatch server is, its service days and hours, its position, and the display and
// sending switches the agency sets for it. One record, owned by the main window for the
// whole run and filled by the login window, online from the login reply or offline
// from the copy kept in the settings rows.

#include <QString>

struct StoreUserRow;
struct AgencyRow;

namespace web {
class WebReply;
}

struct StoreSession {
    QString storeid;    // typed ID, trimmed, lower case
    QString storepass;  // typed password, trimmed, lower case; memory only
    QString terminalid; // typed ID, trimmed, + "-pc", lower case
    QString centerid;
    QString centerip;   // host of the dispatch server
    QString company;
    QString tel1;
    QString addr1, addr2, addr3;
    QString sido, gugun; // words 0 and 1 of addr1
    QString sunday, monday, tuesday, wednesday, thursday, friday, saturday;
    QString ptime1, ptime2; // service hours "HH:NN"
    QString vanzcode;
    QString vancompany;
    QString sendtype1, sendtype2;
    QString comktmx, comktmy; // store position, tm128
    int arriveminute = 15;
    QString multishow = QStringLiteral("0");
    QString arrivetimeminus = QStringLiteral("0");
    QString centertel;
    QString note2;
    QString detailview1 = QStringLiteral("0");
    QString detailview2 = QStringLiteral("1");
    QString pickupToSettle = QStringLiteral("0");
    QString deliverybankinfo;
    QString logserver;  // host of the history web server
    QString pcserial;
    QString netstate = QStringLiteral("0");
    QString loginstate; // "T" accepted, "F" refused, "C" cancelled, empty before

    // What the main window shows from the session.
    QString captionPrefix() const { return company + QStringLiteral("   "); }
    bool showCardTypePanel() const { return vanzcode.size() >= 6; }
    bool showVanButton() const { return !vancompany.isEmpty(); }
    bool showArriveMinus5() const { return arrivetimeminus == QLatin1String("1"); }
    bool allowsSeveralCopies() const { return multishow == QLatin1String("1"); }
    // The centre ID and dispatch address are long enough to be real.
    bool agencyInfoValid() const { return centerid.size() > 2 && centerip.size() >= 7; }
};

// --- the rules of single fields -------------------------------------------------------

// A service-hours limit shorter than five characters becomes "23:59".
QString NormalizeServiceTime(const QString &text);
// Default arrival minutes: ToIntSafe of the text, 0 becoming 15. Throws ConversionError
// for a number out of range, like ToIntSafe.
int NormalizeArriveMinute(const QString &text);
// "centertel", followed by "," and "centertel2" when that is longer than two characters.
QString CenterTelText(const QString &centertel, const QString &centertel2);
// Every "<br>" of the agency's notice becomes CR LF.
QString NoticeText(const QString &note2);
// The markup of a status-bar panel of the main window.
QString StatusPanelMarkup(const QString &value);

// storeid, storepass and terminalid from what was typed.
void SetTypedCredentials(StoreSession &session, const QString &typedId, const QString &typedPass);
// addr1 with sido and gugun.
void SetStoreAddress1(StoreSession &session, const QString &addr1);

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
