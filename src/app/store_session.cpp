#include "app/store_session.h"

#include "store/GlobalModule.h"
#include "store/settings_rows.h"
#include "web/web_reply.h"

QString NormalizeServiceTime(const QString &text) {
    return text.size() < 5 ? QStringLiteral("23:59") : text;
}

int NormalizeArriveMinute(const QString &text) {
    const int minutes = ToIntSafe(text);
    return minutes == 0 ? 15 : minutes;
}

QString CenterTelText(const QString &centertel, const QString &centertel2) {
    if (centertel2.size() > 2)
        return centertel + QLatin1Char(',') + centertel2;
    return centertel;
}

QString NoticeText(const QString &note2) {
    QString text = note2;
    return text.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
}

QString StatusPanelMarkup(const QString &value) {
    // The value comes from the agency's server: it is escaped, the markup around it is ours.
    return QStringLiteral("<font color=\"clBlue\" size=\"10\"><b>") + value.toHtmlEscaped() +
           QStringLiteral("</b></font>");
}

void SetTypedCredentials(StoreSession &session, const QString &typedId, const QString &typedPass) {
    const QString id = typedId.trimmed();
    session.storeid = id.toLower();
    session.storepass = typedPass.trimmed().toLower();
    session.terminalid = (id + QStringLiteral("-pc")).toLower();
}

void SetStoreAddress1(StoreSession &session, const QString &addr1) {
    session.addr1 = addr1;
    session.sido = SplitField(addr1, QLatin1Char(' '), 0);
    session.gugun = SplitField(addr1, QLatin1Char(' '), 1);
}

bool FillSessionFromLoginRow(StoreSession &session, const web::WebReply &row,
                             const QString &typedId, const QString &typedPass) {
    const auto trimmed = [&row](const char *name) {
        return row.require(QString::fromLatin1(name)).trimmed();
    };
    const auto raw = [&row](const char *name) { return row.require(QString::fromLatin1(name)); };
    try {
        session.centerid = trimmed("centerid");
        session.centerip = trimmed("centerip");
        session.note2 = NoticeText(trimmed("note2"));
        session.company = trimmed("company");
        SetTypedCredentials(session, typedId, typedPass);
        session.tel1 = trimmed("tel1");
        SetStoreAddress1(session, trimmed("addr1"));
        session.addr2 = trimmed("addr2");
        session.addr3 = trimmed("addr3");
        session.sunday = trimmed("sunday");
        session.monday = trimmed("monday");
        session.tuesday = trimmed("tuesday");
        session.wednesday = trimmed("wednesday");
        session.thursday = trimmed("thursday");
        session.friday = trimmed("friday");
        session.saturday = trimmed("saturday");
        session.ptime1 = NormalizeServiceTime(trimmed("ptime1"));
        session.ptime2 = NormalizeServiceTime(trimmed("ptime2"));
        session.vanzcode = trimmed("vanzcode");
        session.vancompany = trimmed("vancompany");
        session.sendtype1 = trimmed("sendtype1");
        session.sendtype2 = trimmed("sendtype2");
        session.comktmx = trimmed("comktmx");
        session.comktmy = trimmed("comktmy");
        session.arriveminute = NormalizeArriveMinute(trimmed("arriveminute"));
        session.multishow = DigitsOrDefault(trimmed("multishow"), QStringLiteral("0"));
        session.arrivetimeminus = DigitsOrDefault(trimmed("arrivetimeminus"), QStringLiteral("0"));
        session.centertel = CenterTelText(trimmed("centertel"), trimmed("centertel2"));
        session.detailview1 = raw("detailview1");
        session.detailview2 = raw("detailview2");
        session.logserver = raw("logurl");
        session.pickupToSettle = DigitsOrDefault(trimmed("pickupToSettle"), QStringLiteral("0"));
        session.deliverybankinfo = trimmed("deliverybankinfo");
    } catch (const std::exception &) {
        // MissingMember or ConversionError: the attempt ends here.
        return false;
    }
    return true;
}

void FillSessionFromStoredUser(StoreSession &session, const StoreUserRow &user,
                               const QString &typedId, const QString &typedPass) {
    session.company = user.company;
    SetTypedCredentials(session, typedId, typedPass);
    session.tel1 = user.tel1;
    SetStoreAddress1(session, user.addr1);
    session.addr2 = user.addr2;
    session.addr3 = user.addr3;
    session.vanzcode = user.vanCode;
}

void FillSessionFromStoredAgency(StoreSession &session, const AgencyRow &agency) {
    session.centerid = agency.centerId;
    session.centerip = agency.centerIp;
    session.ptime1 = agency.serviceFrom;
    session.ptime2 = agency.serviceTo;
    session.deliverybankinfo = agency.bankInfo;
    // A row inserted with only its keys holds 0, which means the default here too.
    session.arriveminute = agency.arriveMinute == 0 ? 15 : agency.arriveMinute;
    session.sendtype1 = QString::number(agency.sendType1);
    session.sendtype2 = QString::number(agency.sendType2);
}

StoreUserRow StoredUserFromSession(const StoreSession &session, const QString &typedId) {
    StoreUserRow row;
    row.loginId = typedId.trimmed();
    row.company = session.company;
    row.tel1 = session.tel1;
    row.addr1 = session.addr1;
    row.addr2 = session.addr2;
    row.addr3 = session.addr3;
    row.vanCode = session.vanzcode;
    return row;
}

AgencyRow StoredAgencyFromSession(const StoreSession &session) {
    AgencyRow row;
    row.centerId = session.centerid;
    row.centerIp = session.centerip;
    row.serviceFrom = session.ptime1;
    row.serviceTo = session.ptime2;
    row.bankInfo = session.deliverybankinfo;
    row.arriveMinute = session.arriveminute;
    // The integer columns take numbers only; a switch that is not one is stored as 0.
    row.sendType1 = TryToInt(session.sendtype1).value_or(0);
    row.sendType2 = TryToInt(session.sendtype2).value_or(0);
    return row;
}
