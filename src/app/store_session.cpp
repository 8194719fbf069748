/*
 * Converts between the login reply, the stored settings rows and the StoreSession record.
 * Single-field helpers turn the agency's texts into the forms the session keeps.
 * FillSessionFromLoginRow reads a reply row field by field, while the FillSessionFromStored
 * functions rebuild a session for the offline login. The StoredFromSession functions build the
 * rows written back. Both the reply path and the stored-user path take the store id, the password
 * and the terminal id from what was typed.
 */
#include "app/store_session.h"

#include "core/wire_text.h"
#include "core/numbers.h"
#include "core/settings_rows.h"
#include "web/web_reply.h"

QString NormalizeServiceTime(const QString &text) {
    // Example: an empty text or "9:00" (four characters) becomes "23:59", while "09:00" passes
    // unchanged.
    return text.size() < 5 ? QStringLiteral("23:59") : text;
}

std::optional<int> NormalizeArriveMinute(const QString &text) {
    // Text that TryToInt cannot read gives nothing, and the login attempt then fails; a read
    // number goes through the default rule.
    const std::optional<int> minutes = TryToInt(text);
    if (!minutes)
        return std::nullopt;
    return ArriveMinutesOrDefault(*minutes);
}

QString CenterTelText(const QString &centertel, const QString &centertel2) {
    // Example: "02-123-4567" with "12" gives the first number alone; a second number of three or
    // more characters is appended after a comma.
    if (centertel2.size() > 2)
        return centertel + QLatin1Char(',') + centertel2;
    return centertel;
}

QString NoticeText(const QString &note2) {
    QString text = note2;
    // replace works on the local copy, so the caller's text is not changed.
    return text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
}

QString StatusPanelMarkup(const QString &value) {
    // The value comes from the agency's server: it is escaped, the markup around it is ours.
    return QStringLiteral("<font color=\"clBlue\" size=\"10\"><b>") + value.toHtmlEscaped() +
           QStringLiteral("</b></font>");
}

QString ServiceTimeText(const QTime &time) {
    // Example: 09:05 gives "09:05"; an invalid time gives an empty text.
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : QString();
}

void SetTypedCredentials(StoreSession &session, const QString &typedId, const QString &typedPass) {
    const QString id = typedId.trimmed();
    // Example: " Shop1 " gives storeid "shop1" and terminalid "shop1-pc", because "-pc" is
    // appended before the lowering.
    session.identity.storeid = id.toLower();
    session.storepass = typedPass.trimmed().toLower();
    session.identity.terminalid = (id + QStringLiteral("-pc")).toLower();
}

void SetStoreAddress1(StoreProfile &profile, const QString &addr1) {
    profile.addr1 = addr1;
    // sido and gugun are fields 0 and 1 of addr1 split at spaces, as SplitField returns them.
    profile.sido = SplitField(addr1, QLatin1Char(' '), 0);
    profile.gugun = SplitField(addr1, QLatin1Char(' '), 1);
}

bool FillSessionFromLoginRow(StoreSession &session, const web::WebReply &row,
                             const QString &typedId, const QString &typedPass) {
    // An exception from require for an absent field is caught at the end of the function, and the
    // function then returns false.
    const auto trimmed = [&row](const char *name) {
        return row.require(QString::fromLatin1(name)).trimmed();
    };
    const auto raw = [&row](const char *name) { return row.require(QString::fromLatin1(name)); };
    // A switch is on when its text is "1"; digits are read as the agency sends them.
    const auto digitSwitch = [&trimmed](const char *name) {
        // The text is compared with "1" after DigitsOrDefault, with "0" as the fallback, so the
        // switch is on only for "1".
        return DigitsOrDefault(trimmed(name), QStringLiteral("0")) == QLatin1String("1");
    };
    StoreIdentity &identity = session.identity;
    StoreProfile &profile = session.profile;
    try {
        identity.centerid = trimmed("centerid");
        identity.centerip = trimmed("centerip");
        session.note2 = NoticeText(trimmed("note2"));
        profile.company = trimmed("company");
        // The credentials are set between the reads, so a row that lacks a later field still
        // leaves them changed.
        SetTypedCredentials(session, typedId, typedPass);
        profile.tel1 = trimmed("tel1");
        SetStoreAddress1(profile, trimmed("addr1"));
        profile.addr2 = trimmed("addr2");
        profile.addr3 = trimmed("addr3");
        // Weekday flags from Sunday; "0" marks a day without service.
        const struct {
            const char *name;
            Qt::DayOfWeek day;
        } days[] = {{"sunday", Qt::Sunday},     {"monday", Qt::Monday}, {"tuesday", Qt::Tuesday},
                    {"wednesday", Qt::Wednesday}, {"thursday", Qt::Thursday}, {"friday", Qt::Friday},
                    {"saturday", Qt::Saturday}};
        for (const auto &d : days)
            session.schedule.days.set(d.day, trimmed(d.name) != QLatin1String("0"));
        session.schedule.start = ReadServiceTime(NormalizeServiceTime(trimmed("ptime1")));
        session.schedule.end = ReadServiceTime(NormalizeServiceTime(trimmed("ptime2")));
        session.terms.vanCode = trimmed("vanzcode");
        session.vancompany = trimmed("vancompany");
        session.terms.positionRequired = SendSwitch::fromText(trimmed("sendtype1"));
        session.terms.phoneRequired = SendSwitch::fromText(trimmed("sendtype2"));
        profile.position.x = trimmed("comktmx");
        profile.position.y = trimmed("comktmy");
        const std::optional<int> arriveMinutes = NormalizeArriveMinute(trimmed("arriveminute"));
        if (!arriveMinutes)
            return false; // a number out of range: the attempt ends here
        session.terms.arriveMinutes = *arriveMinutes;
        session.terms.severalCopies = digitSwitch("multishow");
        session.terms.arriveMinus5 = digitSwitch("arrivetimeminus");
        session.centertel = CenterTelText(trimmed("centertel"), trimmed("centertel2"));
        // These two fields and logurl are read untrimmed, so " 1" leaves a detail view off.
        session.terms.detailView1 = raw("detailview1") == QLatin1String("1");
        session.terms.detailView2 = raw("detailview2") == QLatin1String("1");
        session.logserver = raw("logurl");
        session.terms.pickupToSettle = digitSwitch("pickupToSettle");
        session.deliverybankinfo = trimmed("deliverybankinfo");
    } catch (const std::exception &) {
        // MissingMember: the attempt ends here.
        return false;
    }
    // Every field was present and the arrival minutes were readable.
    return true;
}

// Only the fields in the stored user row are set; the VAN company, the notice and the centre
// telephone keep their current values.
void FillSessionFromStoredUser(StoreSession &session, const StoreUserRow &user,
                               const QString &typedId, const QString &typedPass) {
    session.profile.company = user.company;
    SetTypedCredentials(session, typedId, typedPass);
    session.profile.tel1 = user.tel1;
    SetStoreAddress1(session.profile, user.addr1);
    session.profile.addr2 = user.addr2;
    session.profile.addr3 = user.addr3;
    session.terms.vanCode = user.vanCode;
}

// Offline, only the agency row's fields are set; the notice, the centre telephone and the display
// switches are not touched.
void FillSessionFromStoredAgency(StoreSession &session, const AgencyRow &agency) {
    session.identity.centerid = agency.centerId;
    session.identity.centerip = agency.centerIp;
    session.schedule.start = ReadServiceTime(agency.serviceFrom);
    session.schedule.end = ReadServiceTime(agency.serviceTo);
    session.deliverybankinfo = agency.bankInfo;
    // A row inserted with only its keys holds 0, which means the default here too.
    session.terms.arriveMinutes = ArriveMinutesOrDefault(agency.arriveMinute);
    session.terms.positionRequired = SendSwitch::fromStored(agency.sendType1);
    session.terms.phoneRequired = SendSwitch::fromStored(agency.sendType2);
}

StoreUserRow StoredUserFromSession(const StoreSession &session, const QString &typedId) {
    StoreUserRow row;
    // loginId is the typed id trimmed but not lowered, unlike storeid.
    row.loginId = typedId.trimmed();
    row.company = session.profile.company;
    row.tel1 = session.profile.tel1;
    row.addr1 = session.profile.addr1;
    row.addr2 = session.profile.addr2;
    row.addr3 = session.profile.addr3;
    row.vanCode = session.terms.vanCode;
    return row;
}

AgencyRow StoredAgencyFromSession(const StoreSession &session) {
    AgencyRow row;
    row.centerId = session.identity.centerid;
    row.centerIp = session.identity.centerip;
    // An invalid start or end time is stored as an empty text.
    row.serviceFrom = ServiceTimeText(session.schedule.start);
    row.serviceTo = ServiceTimeText(session.schedule.end);
    row.bankInfo = session.deliverybankinfo;
    row.arriveMinute = session.terms.arriveMinutes;
    // The integer columns take numbers only; a switch whose text held none is stored as 0.
    row.sendType1 = session.terms.positionRequired.stored();
    row.sendType2 = session.terms.phoneRequired.stored();
    return row;
}
