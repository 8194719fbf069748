/*
 * Checks how a store session is built from a login reply row and kept for offline logins.
 * FullRow() gives a row whose fields are all the text "1", apart from a few set to known values.
 * The table-driven tests change one field each, fill a fresh session, and check the typed value it
 * produces. Standalone tests cover the text rules the fill relies on: service times, arrival
 * minutes, centre phone, notices and typed credentials. Further tests cover the write to stored
 * user and agency rows, the read back from them, and the status panel markup.
 */
#include "app/store_session.h"
#include "core/settings_rows.h"
#include "web/web_reply.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a reply row with every field the fill reads. FillSessionFromLoginRow returns false on the
// first missing field, so this row must hold all of them.
QJsonObject FullRow() {
    QJsonObject row;
    const char *text[] = {"centerid", "centerip", "note2", "company", "tel1", "addr1", "addr2", "addr3",
                          "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday",
                          "ptime1", "ptime2", "vanzcode", "vancompany", "sendtype1", "sendtype2",
                          "comktmx", "comktmy", "arriveminute", "multishow", "arrivetimeminus",
                          "centertel", "centertel2", "detailview1", "detailview2", "logurl",
                          "pickupToSettle", "deliverybankinfo"};
    for (const char *name : text)
        row.insert(QString::fromLatin1(name), QStringLiteral("1"));
    // Padding here shows which fields are trimmed: the centre id comes back as C001, while
    // detailview1 and logurl keep their spaces.
    row[QStringLiteral("centerid")] = QStringLiteral(" C001 ");
    row[QStringLiteral("centerip")] = QStringLiteral("10.0.0.5");
    // The first two space-separated words become sido and gugun.
    row[QStringLiteral("addr1")] = QStringLiteral("서울특별시 중구 태평로1가");
    row[QStringLiteral("ptime1")] = QStringLiteral("09:00");
    row[QStringLiteral("ptime2")] = QStringLiteral("22:30");
    // A JSON number rather than text; the fill still reads it as 30 minutes.
    row[QStringLiteral("arriveminute")] = 30;
    row[QStringLiteral("detailview1")] = QStringLiteral(" 1 ");
    row[QStringLiteral("logurl")] = QStringLiteral(" log.example ");
    return row;
}

} // namespace

// A four-character or empty value becomes 23:59, while a five-character hh:mm is kept as it is.
TEST(StoreSessionRules, ServiceTime) {
    const struct { const char *in; const char *out; } cases[] = {
        {"9:00", "23:59"}, {"", "23:59"}, {"09:00", "09:00"}, {"22:30", "22:30"}};
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeServiceTime(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Leading digits are read and a trailing unit is dropped ("20분" → 20), and a decimal is cut
// ("12.9" → 12). Empty input, no digits or 0 give the default 15. A number too large for int gives
// no value instead of the default.
TEST(StoreSessionRules, ArriveMinute) {
    const struct { const char *in; int out; } cases[] = {
        {"", 15}, {"분", 15}, {"0", 15}, {"20분", 20}, {"25", 25}, {"12.9", 12}};
    for (const auto &c : cases)
        EXPECT_EQ(NormalizeArriveMinute(QString::fromUtf8(c.in)), std::optional<int>(c.out)) << c.in;
    EXPECT_FALSE(NormalizeArriveMinute(QStringLiteral("99999999999")).has_value());
}

// The second number is appended after a comma for "1234", but not for "12" or an empty value. Each
// <br> becomes CRLF, including a trailing one.
TEST(StoreSessionRules, CenterTelAndNotice) {
    EXPECT_EQ(CenterTelText(QStringLiteral("02-111"), QStringLiteral("12")), QStringLiteral("02-111"));
    EXPECT_EQ(CenterTelText(QStringLiteral("02-111"), QStringLiteral("1234")), QStringLiteral("02-111,1234"));
    EXPECT_EQ(CenterTelText(QStringLiteral("02-111"), QString()), QStringLiteral("02-111"));
    EXPECT_EQ(NoticeText(QStringLiteral("공지<br>둘째 줄<br>")), QStringLiteral("공지\r\n둘째 줄\r\n"));
}

// Id and password are trimmed and lowered, and the terminal id is the id plus "-pc". The stored
// user's login id is trimmed but keeps the case as typed.
TEST(StoreSessionRules, TypedCredentialsAreTrimmedAndLowered) {
    StoreSession s;
    SetTypedCredentials(s, QStringLiteral(" Store01 "), QStringLiteral(" PassWord "));
    EXPECT_EQ(s.identity.storeid, QStringLiteral("store01"));
    EXPECT_EQ(s.storepass, QStringLiteral("password"));
    EXPECT_EQ(s.identity.terminalid, QStringLiteral("store01-pc"));
    EXPECT_EQ(StoredUserFromSession(s, QStringLiteral(" Store01 ")).loginId, QStringLiteral("Store01"));
}

// With centertel and centertel2 both "1", the second is dropped, so centertel stays "1". A
// four-character centre id and a four-part IP make the agency info valid.
TEST(StoreSessionFill, FromLoginRow) {
    StoreSession s;
    ASSERT_TRUE(FillSessionFromLoginRow(s, web::WebReply(FullRow()), QStringLiteral("Store01"), QStringLiteral("pw")));
    EXPECT_EQ(s.identity.centerid, QStringLiteral("C001"));
    EXPECT_EQ(s.profile.sido, QStringLiteral("서울특별시"));
    EXPECT_EQ(s.profile.gugun, QStringLiteral("중구"));
    EXPECT_EQ(s.schedule.start, QTime(9, 0));
    EXPECT_EQ(s.schedule.end, QTime(22, 30));
    EXPECT_EQ(s.terms.arriveMinutes, 30);
    EXPECT_FALSE(s.terms.detailView1) << "not trimmed: \" 1 \" is not \"1\"";
    EXPECT_EQ(s.logserver, QStringLiteral(" log.example ")) << "not trimmed";
    EXPECT_EQ(s.centertel, QStringLiteral("1"));
    EXPECT_TRUE(s.identity.agencyInfoValid());
}

// One field of the reply row changed from FullRow(), and what the session reads of it.
TEST(StoreSessionFill, ReplyFieldsBecomeTypedValues) {
    using Check = std::function<bool(const StoreSession &)>;
    // Each case has a label, the field to replace, its new JSON value, and a predicate on the
    // filled session.
    const struct {
        const char *name;
        const char *field;
        QJsonValue value;
        Check check;
    } cases[] = {
        {"multishow 1 allows copies", "multishow", "1", [](const StoreSession &s) { return s.terms.severalCopies; }},
        {"multishow 0", "multishow", "0", [](const StoreSession &s) { return !s.terms.severalCopies; }},
        {"multishow without digits is 0", "multishow", "yes", [](const StoreSession &s) { return !s.terms.severalCopies; }},
        {"multishow 2 is not 1", "multishow", "2", [](const StoreSession &s) { return !s.terms.severalCopies; }},
        {"arrivetimeminus 1", "arrivetimeminus", " 1 ", [](const StoreSession &s) { return s.terms.arriveMinus5; }},
        {"arrivetimeminus 0", "arrivetimeminus", "0", [](const StoreSession &s) { return !s.terms.arriveMinus5; }},
        {"detailview2 0 hides the column", "detailview2", "0", [](const StoreSession &s) { return !s.terms.detailView2; }},
        {"detailview2 1", "detailview2", "1", [](const StoreSession &s) { return s.terms.detailView2; }},
        {"detailview1 1", "detailview1", "1", [](const StoreSession &s) { return s.terms.detailView1; }},
        {"pickupToSettle 1", "pickupToSettle", "1", [](const StoreSession &s) { return s.terms.pickupToSettle; }},
        {"pickupToSettle empty", "pickupToSettle", "", [](const StoreSession &s) { return !s.terms.pickupToSettle; }},
        {"tuesday 0 is a day off", "tuesday", "0",
         [](const StoreSession &s) { return !s.schedule.days.contains(Qt::Tuesday) && s.schedule.days.contains(Qt::Monday); }},
        {"sunday blank is served", "sunday", " ", [](const StoreSession &s) { return s.schedule.days.contains(Qt::Sunday); }},
        {"saturday 0", "saturday", " 0 ", [](const StoreSession &s) { return !s.schedule.days.contains(Qt::Saturday); }},
        {"ptime1 of four characters is 23:59", "ptime1", "9:00", [](const StoreSession &s) { return s.schedule.start == QTime(23, 59); }},
        {"ptime1 unreadable", "ptime1", "ab:cd", [](const StoreSession &s) { return !s.schedule.start.isValid(); }},
        {"ptime2 read", "ptime2", " 02:00 ", [](const StoreSession &s) { return s.schedule.end == QTime(2, 0); }},
        {"arriveminute empty is 15", "arriveminute", "", [](const StoreSession &s) { return s.terms.arriveMinutes == 15; }},
        {"arriveminute with a unit", "arriveminute", "20분", [](const StoreSession &s) { return s.terms.arriveMinutes == 20; }},
        {"position kept as text", "comktmx", " 314123.5 ",
         [](const StoreSession &s) { return s.profile.position.x == QStringLiteral("314123.5"); }},
        {"no position", "comktmx", "", [](const StoreSession &s) { return !s.profile.hasPosition(); }},
        {"sendtype1 as sent", "sendtype1", " 2 ", [](const StoreSession &s) {
             // " 2 " is trimmed and kept as the number 2, yet it counts as neither on nor off.
             return s.terms.positionRequired.state() == SendSwitch::State::Neither &&
                    s.terms.positionRequired.stored() == 2;
         }},
        {"centertel2 appended", "centertel2", "010-1", [](const StoreSession &s) { return s.centertel == QStringLiteral("1,010-1"); }},
        {"notice lines", "note2", "a<br>b", [](const StoreSession &s) { return s.note2 == QStringLiteral("a\r\nb"); }},
    };
    // Each case starts from a fresh FullRow() and a fresh session, so only the named field
    // differs.
    for (const auto &c : cases) {
        QJsonObject row = FullRow();
        row[QString::fromLatin1(c.field)] = c.value;
        StoreSession s;
        ASSERT_TRUE(FillSessionFromLoginRow(s, web::WebReply(row), QStringLiteral("id"), QStringLiteral("pw"))) << c.name;
        EXPECT_TRUE(c.check(s)) << c.name;
    }
}

// The flags of the reply become the store's terms, and the offline login reads the same
// terms back from the stored copy the online login wrote.
TEST(StoreSessionFill, WireFlagsBecomeStoreTerms) {
    // The terms that FullRow() produces; each case edits only the members its field changes.
    StoreTerms all; // every flag of FullRow() is "1" but detailview1 (" 1 ", read untrimmed)
    all.positionRequired = SendSwitch::on();
    all.phoneRequired = SendSwitch::on();
    all.arriveMinutes = 30;
    all.vanCode = QStringLiteral("1");
    all.arriveMinus5 = true;
    all.pickupToSettle = true;
    all.severalCopies = true;
    all.detailView1 = false;
    all.detailView2 = true;
    using Edit = std::function<void(StoreTerms &)>;
    const struct {
        const char *field;
        QJsonValue value;
        Edit expect;
    } cases[] = {
        {"sendtype1", "1", [](StoreTerms &) {}},
        {"sendtype1", "0", [](StoreTerms &t) { t.positionRequired = SendSwitch::off(); }},
        {"sendtype1", "", [](StoreTerms &t) { t.positionRequired = SendSwitch::fromText(QString()); }},
        {"sendtype2", " 0 ", [](StoreTerms &t) { t.phoneRequired = SendSwitch::off(); }},
        {"sendtype2", "Y", [](StoreTerms &t) { t.phoneRequired = SendSwitch::fromText(QStringLiteral("Y")); }},
        {"arriveminute", "0", [](StoreTerms &t) { t.arriveMinutes = 15; }},
        {"vanzcode", " 123456 ", [](StoreTerms &t) { t.vanCode = QStringLiteral("123456"); }},
        {"arrivetimeminus", "0", [](StoreTerms &t) { t.arriveMinus5 = false; }},
        {"pickupToSettle", "x", [](StoreTerms &t) { t.pickupToSettle = false; }},
        {"multishow", "2", [](StoreTerms &t) { t.severalCopies = false; }},
        {"detailview1", "1", [](StoreTerms &t) { t.detailView1 = true; }},
        {"detailview2", " 1 ", [](StoreTerms &t) { t.detailView2 = false; }},
    };
    // The online fill is compared over the whole terms. Then a second session is filled the
    // offline way, from a stored user row and a stored agency row written from the first session.
    // Only four terms are compared after that round trip.
    for (const auto &c : cases) {
        // Label for failure messages, such as "sendtype2= 0 ".
        const QString what = QString::fromLatin1(c.field) + QLatin1Char('=') + c.value.toString();
        QJsonObject row = FullRow();
        row[QString::fromLatin1(c.field)] = c.value;
        StoreSession s;
        ASSERT_TRUE(FillSessionFromLoginRow(s, web::WebReply(row), QStringLiteral("id"), QStringLiteral("pw")))
            << what.toStdString();
        StoreTerms expected = all;
        c.expect(expected);
        EXPECT_EQ(s.terms, expected) << what.toStdString();

        StoreSession offline;
        FillSessionFromStoredUser(offline, StoredUserFromSession(s, QStringLiteral("id")), QStringLiteral("id"),
                                  QStringLiteral("pw"));
        FillSessionFromStoredAgency(offline, StoredAgencyFromSession(s));
        // For positionRequired the stored number must survive. phoneRequired is compared only on
        // isOn, since its stored column keeps 0 for a value such as "Y".
        EXPECT_EQ(offline.terms.positionRequired.stored(), s.terms.positionRequired.stored()) << what.toStdString();
        EXPECT_EQ(offline.terms.phoneRequired.isOn(), s.terms.phoneRequired.isOn()) << what.toStdString();
        EXPECT_EQ(offline.terms.arriveMinutes, s.terms.arriveMinutes) << what.toStdString();
        EXPECT_EQ(offline.terms.vanCode, s.terms.vanCode) << what.toStdString();
    }
}

// Fields are read in a fixed order: ptime2 comes before vanzcode and comktmx after it. On a
// missing field the fill returns false and leaves the session partly filled.
TEST(StoreSessionFill, MissingFieldStopsWhereItIs) {
    QJsonObject row = FullRow();
    row.remove(QStringLiteral("vanzcode"));
    StoreSession s;
    EXPECT_FALSE(FillSessionFromLoginRow(s, web::WebReply(row), QStringLiteral("id"), QStringLiteral("pw")));
    EXPECT_EQ(s.schedule.end, QTime(22, 30)) << "fields before the gap are read";
    EXPECT_TRUE(s.profile.position.x.isEmpty()) << "fields after it are not";
}

// A centre id needs at least three characters in these cases, and the IP needs four dot-separated
// parts.
TEST(StoreSessionFill, AgencyInfoLimits) {
    const struct { const char *id; const char *ip; bool valid; } cases[] = {
        {"AB", "10.0.0.5", false}, {"ABC", "10.0.0.5", true}, {"ABC", "1.2.3", false}, {"ABC", "1.2.3.4", true}};
    for (const auto &c : cases) {
        StoreIdentity s;
        s.centerid = QString::fromLatin1(c.id);
        s.centerip = QString::fromLatin1(c.ip);
        EXPECT_EQ(s.agencyInfoValid(), c.valid) << c.id << " " << c.ip;
    }
}

// Writing to an AgencyRow turns "1" into sendType1 1 and "Y" into sendType2 0. Times are written
// as hh:mm, and an invalid time is written empty. Reading back gives an invalid end time and
// serves every day.
TEST(StoreSessionFill, StoredAgencyRoundTrip) {
    StoreSession s;
    s.identity.centerid = QStringLiteral("C001");
    s.terms.positionRequired = SendSwitch::fromText(QStringLiteral("1"));
    s.terms.phoneRequired = SendSwitch::fromText(QStringLiteral("Y"));
    s.terms.arriveMinutes = 20;
    s.schedule.start = QTime(9, 0);
    const AgencyRow row = StoredAgencyFromSession(s);
    EXPECT_EQ(row.sendType1, 1);
    EXPECT_EQ(row.sendType2, 0);
    EXPECT_EQ(row.serviceFrom, QStringLiteral("09:00")) << "stored as the agency sends it";
    EXPECT_EQ(row.serviceTo, QString()) << "an unreadable limit is stored empty";

    StoreSession back;
    FillSessionFromStoredAgency(back, row);
    EXPECT_EQ(back.identity.centerid, QStringLiteral("C001"));
    EXPECT_EQ(back.terms.arriveMinutes, 20);
    EXPECT_TRUE(back.terms.positionRequired.isOn());
    EXPECT_EQ(back.schedule.start, QTime(9, 0));
    EXPECT_FALSE(back.schedule.end.isValid());
    EXPECT_EQ(back.schedule.days, ServiceDays::everyDay()) << "offline every day is served";

    // A default AgencyRow filled over the same session resets arriveMinutes from 20 to 15, so the
    // fill overwrites rather than keeps earlier values.
    AgencyRow keysOnly;
    FillSessionFromStoredAgency(back, keysOnly);
    EXPECT_EQ(back.terms.arriveMinutes, 15);
}

// The value is wrapped in a blue bold font tag, and <, > and & in server text are escaped while
// the Korean text passes unchanged.
TEST(StatusPanelMarkupTest, WrapsTheValueAndEscapesServerText) {
    EXPECT_EQ(StatusPanelMarkup(QStringLiteral("02-555-1234")),
              QStringLiteral("<font color=\"clBlue\" size=\"10\"><b>02-555-1234</b></font>"));
    EXPECT_EQ(StatusPanelMarkup(QStringLiteral("<i>국민&농협</i>")),
              QStringLiteral("<font color=\"clBlue\" size=\"10\"><b>&lt;i&gt;국민&amp;농협&lt;/i&gt;</b></font>"));
}
