// The public services and the address and message actions, against the executable.

#include "support/sim_harness.h"

#include <QDate>
#include <QJsonArray>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

Items ActionItems(const QString &key1, const Items &rest) {
    return Items{{QStringLiteral("key1"), key1}, {QStringLiteral("key2"), TodayKey()}} + rest;
}

// The texts of every element with this name, in document order.
QStringList XmlTexts(const QByteArray &xml, const QString &name) {
    // Collects matches by scanning every token. readElementText reads up to the element's end tag,
    // so this suits leaf elements such as totalCount or lat. A parse error also ends the loop
    // early, because atEnd() turns true once the reader has an error, and the texts found so far
    // are returned.
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == name)
            out << r.readElementText();
    }
    return out;
}

// Reuses the form-body encoding for query strings, so Korean keywords in a URL are encoded the
// same way as the posted forms.
QString Query(const Items &items) {
    return QString::fromUtf8(FormBody(items));
}

// Each test gets its own simulator process through SetUp. If the process fails to start, the
// ASSERT there stops the test before its body runs.
class Services : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    // Path of the CA certificate inside the simulator's state directory, handed to the HTTPS
    // requests below.
    QString ca() const { return sim.stateDir + QStringLiteral("/tls/ca.crt"); }
    SimProcess sim;
};

TEST_F(Services, GeocodingAnswersKnownLotsOverTls) {
    const QString key = QStringLiteral("5f2b8c1e9a7d4036b1e8c2f9a4d7e013");
    // Every geocode call asks for XML output and goes to the HTTPS port with the simulator's CA;
    // only the API key and the query vary.
    auto geocode = [&](const QString &apikey, const QString &q) {
        return HttpGet(sim.httpsPort,
                       QStringLiteral("/local/geo/addr2coord?") +
                           Query({{QStringLiteral("apikey"), apikey}, {QStringLiteral("output"), QStringLiteral("xml")},
                                  {QStringLiteral("q"), q}}),
                       true, ca());
    };
    // A known lot must give exactly one hit, within 0.02 degrees of latitude 37.50 and 0.03
    // degrees of longitude 127.04.
    const HttpResult found = geocode(key, QStringLiteral("서울 강남구 역삼동 600"));
    ASSERT_EQ(found.status, 200);
    EXPECT_EQ(XmlTexts(found.body, QStringLiteral("totalCount")), QStringList{QStringLiteral("1")});
    EXPECT_NEAR(XmlTexts(found.body, QStringLiteral("lat")).value(0).toDouble(), 37.50, 0.02);
    EXPECT_NEAR(XmlTexts(found.body, QStringLiteral("lng")).value(0).toDouble(), 127.04, 0.03);
    // The road-form address of the hit must be exactly two space-separated words.
    EXPECT_EQ(XmlTexts(found.body, QStringLiteral("newAddress")).value(0).split(QLatin1Char(' ')).size(), 2);

    // An unknown lot number is still answered with a body that reports totalCount 0, rather than
    // leaving the element out.
    EXPECT_EQ(XmlTexts(geocode(key, QStringLiteral("서울 강남구 역삼동 99999")).body, QStringLiteral("totalCount")),
              QStringList{QStringLiteral("0")});

    // A key the simulator does not accept gets status 401, and the refusal must also show up in
    // the journal.
    EXPECT_EQ(geocode(QStringLiteral("00000000000000000000000000000000"), QStringLiteral("서울 강남구 역삼동 600")).status, 401);
    // Scans the whole journal and sets the flag if any geocode record carries a non-empty
    // violations array. Records for other actions, or records with no violations, leave the flag
    // unchanged.
    bool flagged = false;
    for (const QJsonObject &rec : sim.journal())
        flagged |= rec.value(QStringLiteral("violations")).toArray().size() > 0
            && rec.value(QStringLiteral("action")).toString() == QLatin1String("geocode");
    EXPECT_TRUE(flagged);
}

TEST_F(Services, RoadSearchGivesRoadAndLotForms) {
    // The query ends in a doubled '&' before the keyword item is appended, so a 200 here means the
    // simulator accepts an empty item in the query.
    const HttpResult r = HttpGet(sim.httpPort,
                                 QStringLiteral("/addrlink/addrLinkApi.do?confmKey=U01TX0FVVEgyMDI2MTIxNTEyMDAwMDAx"
                                                "&currentPage=1&countPerPage=100&&") +
                                     Query({{QStringLiteral("keyword"), QStringLiteral("서울 강남구 테헤란로")}}));
    ASSERT_EQ(r.status, 200);
    const QStringList road = XmlTexts(r.body, QStringLiteral("roadAddrPart1"));
    const QStringList lots = XmlTexts(r.body, QStringLiteral("jibunAddr"));
    ASSERT_FALSE(road.isEmpty());
    // Each road-form address must come with a lot-form one, and totalCount must equal the number
    // of rows returned.
    ASSERT_EQ(road.size(), lots.size());
    EXPECT_EQ(XmlTexts(r.body, QStringLiteral("totalCount")).value(0).toInt(), road.size());
    // The keyword uses the short first word, but every result must spell it out in full and keep
    // the road name.
    for (const QString &a : road)
        EXPECT_TRUE(a.startsWith(QStringLiteral("서울특별시 강남구 테헤란로 "))) << a.toStdString();
    EXPECT_TRUE(lots.first().startsWith(QStringLiteral("서울특별시 강남구 ")));

    const HttpResult village = HttpGet(sim.httpPort, QStringLiteral("/addrlink/addrLinkApi.do?confmKey=U01TX0FVVEgyMDI2MTIxNTEyMDAwMDAx"
                                                                    "&currentPage=1&countPerPage=100&&") +
                                                         Query({{QStringLiteral("keyword"), QStringLiteral("경기 양수리")}}));
    // The same search with the key's first four characters changed must return no juso rows and an
    // errorCode other than 0.
    const HttpResult wrongKey = HttpGet(sim.httpPort, QStringLiteral("/addrlink/addrLinkApi.do?confmKey=AAAATX0FVVEgyMDI2MTIxNTEyMDAwMDAx"
                                                                     "&currentPage=1&countPerPage=100&&") +
                                                          Query({{QStringLiteral("keyword"), QStringLiteral("서울 강남구 테헤란로")}}));
    EXPECT_TRUE(XmlTexts(wrongKey.body, QStringLiteral("juso")).isEmpty());
    EXPECT_NE(XmlTexts(wrongKey.body, QStringLiteral("errorCode")).value(0), QStringLiteral("0"));

    const QStringList villageRoad = XmlTexts(village.body, QStringLiteral("roadAddrPart1"));
    ASSERT_FALSE(villageRoad.isEmpty());
    EXPECT_EQ(villageRoad.first().split(QLatin1Char(' ')).size(), 5); // 경기도 양평군 양서면 <road> <no>
}

TEST_F(Services, SafeNumbersFromBothServices) {
    const QDate d = KoreanNow().date();
    // The trace number is today's date read as yyyymmdd plus 24680. For example, 2026-12-15 gives
    // 20261215 + 24680 = 20285895.
    const QString trace = QString::number(d.year() * 10000LL + d.month() * 100 + d.day() + 24680);
    // Posts one assignment to the first safe-number service and returns its RESULT field. The
    // result is an empty string if the reply has no such field.
    auto assign = [&](const QString &traceNo, const QString &tel) {
        return HttpPost(sim.httpPort, QStringLiteral("/ansim/index.f.php"),
                        {{QStringLiteral("SERVICE_CODE"), QStringLiteral("DVRY_IN_ANSIM_CT")},
                         {QStringLiteral("TRACE_NO"), traceNo}, {QStringLiteral("in_ORDER_TEL"), tel},
                         {QStringLiteral("in_MPT_TYPE"), QStringLiteral("food")}, {QStringLiteral("in_EPD_DATE"), QString()}})
            .json().value(QStringLiteral("RESULT")).toString();
    };
    // A valid request gets a number that starts with 050 and is longer than nine characters.
    // Repeating it with the same trace and phone must return that same number.
    const QString safe = assign(trace, QStringLiteral("01022223333"));
    EXPECT_TRUE(safe.startsWith(QStringLiteral("050")));
    EXPECT_GT(safe.size(), 9);
    EXPECT_EQ(assign(trace, QStringLiteral("01022223333")), safe);
    // With a trace number that does not follow the date rule, RESULT is at most nine characters,
    // so it is shorter than any number the valid request got.
    EXPECT_LE(assign(QStringLiteral("1"), QStringLiteral("01022223333")).size(), 9);

    // The second service, called for a different phone, must also give a 050 number, and it must
    // differ from the first one.
    const QString fallback = HttpPost(sim.httpPort, QStringLiteral("/ansim1/index_assign.jsp"),
                                      {{QStringLiteral("called"), QStringLiteral("01044445555")},
                                       {QStringLiteral("term"), QStringLiteral("1")},
                                       {QStringLiteral("subcode"), QStringLiteral("tarvex")}})
                                 .json().value(QStringLiteral("RESULT")).toString();
    EXPECT_TRUE(fallback.startsWith(QStringLiteral("050")));
    EXPECT_NE(fallback, safe);
    // Releasing that number with code 4 and an empty called party must be answered with RESULT 1.
    const HttpResult release = HttpPost(sim.httpPort, QStringLiteral("/ansim1/index2.jsp"),
                                        {{QStringLiteral("code"), QStringLiteral("4")}, {QStringLiteral("caller"), fallback},
                                         {QStringLiteral("called"), QString()},
                                         {QStringLiteral("in_ment"), QStringLiteral("company/abcddd.pcm")},
                                         {QStringLiteral("out_ment"), QStringLiteral("company/abbaa.pcm")},
                                         {QStringLiteral("subcode"), QStringLiteral("tarvex")}});
    EXPECT_EQ(release.json().value(QStringLiteral("RESULT")).toString(), QStringLiteral("1"));
}

TEST_F(Services, MapUpdateAndSupportPages) {
    const HttpResult map = HttpGet(sim.httpPort, QStringLiteral("/api/daum/dmap.html"));
    ASSERT_EQ(map.status, 200);
    // The map page must define each listed JavaScript function and name the demo address. The
    // streamed fn names whichever function is missing.
    for (const char *fn : {"function addMarker(", "function centerHouse(", "function _zoomIn(", "function _zoomOut(",
                           "function coordsToAddr("})
        EXPECT_TRUE(map.body.contains(fn)) << fn;
    EXPECT_TRUE(QString::fromUtf8(map.body).contains(QStringLiteral("서울 강남구 역삼동 600")));
    // The page draws with Leaflet from the installed package.
    const HttpResult leaflet = HttpGet(sim.httpPort, QStringLiteral("/api/daum/leaflet/leaflet.js"));
    // Both Leaflet assets must be served next to the page, and the script must contain the word
    // Leaflet.
    EXPECT_EQ(leaflet.status, 200);
    EXPECT_TRUE(leaflet.body.contains("Leaflet"));
    EXPECT_EQ(HttpGet(sim.httpPort, QStringLiteral("/api/daum/leaflet/leaflet.css")).status, 200);
    // The .inf file is checked only for a version= entry and the support page only for status 200.
    // Any unknown path must get 404.
    EXPECT_TRUE(HttpGet(sim.httpPort, QStringLiteral("/velmora/quenbypc/quenbypc.inf")).body.contains("version="));
    EXPECT_EQ(HttpGet(sim.httpPort, QStringLiteral("/seetrol/default.html")).status, 200);
    EXPECT_EQ(HttpGet(sim.httpPort, QStringLiteral("/nowhere")).status, 404);
}

TEST_F(Services, AddressBookAndMessages) {
    const QString load = QStringLiteral("/appdata/quenbypc/quenbypcload.asp");
    // Asks for the zone list with param4 gn01, which must hold at least three rows, and then
    // collects each row's code.
    const QJsonObject areas = HttpPost(sim.httpPort, load, ActionItems(QStringLiteral("zonemasterlist"),
                                                                  {{QStringLiteral("param4"), QStringLiteral("gn01")}})).json();
    ASSERT_GE(areas.value(QStringLiteral("records")).toInt(), 3);
    QStringList codes;
    for (const QJsonValue &a : areas.value(QStringLiteral("rows")).toArray())
        codes << a.toObject().value(QStringLiteral("code")).toString();
    // The codes are sent joined with '|' and ending in '|'. For example, codes A, B and C become
    // A|B|C|.
    const QJsonObject details = HttpPost(sim.httpPort, load, ActionItems(QStringLiteral("zonedetaillist"),
                                                                    {{QStringLiteral("param4"), QStringLiteral("gn01")},
                                                                     {QStringLiteral("param6"), codes.join(QLatin1Char('|')) + QLatin1Char('|')}})).json();
    // All zones together must give at least 200 detail rows. records must equal that row count,
    // the first code must start with JU, and records_group must be positive.
    EXPECT_GE(details.value(QStringLiteral("rows_detail")).toArray().size(), 200);
    EXPECT_EQ(details.value(QStringLiteral("records")).toInt(), details.value(QStringLiteral("rows_detail")).toArray().size());
    EXPECT_TRUE(details.value(QStringLiteral("rows_detail")).toArray().at(0).toObject()
                    .value(QStringLiteral("code")).toString().startsWith(QStringLiteral("JU")));
    EXPECT_GT(details.value(QStringLiteral("records_group")).toInt(), 0);
    // Sending only the first code must give fewer records than all codes together, which shows the
    // code list filters the result.
    const QJsonObject one = HttpPost(sim.httpPort, load, ActionItems(QStringLiteral("zonedetaillist"),
                                                                {{QStringLiteral("param4"), QStringLiteral("gn01")},
                                                                 {QStringLiteral("param6"), codes.first() + QLatin1Char('|')}})).json();
    EXPECT_LT(one.value(QStringLiteral("records")).toInt(), details.value(QStringLiteral("records")).toInt());

    const QJsonObject changes = HttpPost(sim.httpPort, QStringLiteral("/appdata/_public/addaddrload.asp"),
                                         ActionItems(QStringLiteral("jibunchangelist"), {{QStringLiteral("param4"), QStringLiteral("gn01")}})).json();
    // The lot-change list reports success as the string 1, not a number, and must hold rows.
    EXPECT_EQ(changes.value(QStringLiteral("results")).toString(), QStringLiteral("1"));
    EXPECT_GT(changes.value(QStringLiteral("rows")).toArray().size(), 0);

    const QString edit2 = QStringLiteral("/appdata/quenbypc/quenbypcedit2.php");
    // Builds the msgsave body by hand. key3 carries the message type, param21 the rider argument
    // (empty for none) and param31 the text.
    auto save = [&](const QString &type, const QString &text, const QString &rider) {
        return HttpPost(sim.httpPort, edit2,
                        {{QStringLiteral("key1"), QStringLiteral("msgsave")}, {QStringLiteral("key2"), TodayKey()},
                         {QStringLiteral("key3"), type}, {QStringLiteral("param1"), QStringLiteral("demo")},
                         {QStringLiteral("param4"), QStringLiteral("gn01")}, {QStringLiteral("param21"), rider},
                         {QStringLiteral("param31"), text}});
    };
    // Saves one type 3 message with no rider and one TPHONE002_1 message with a phone number, so
    // the history must count two records.
    save(QStringLiteral("3"), QStringLiteral("오늘 재료 소진으로 21시 마감합니다."), QString());
    save(QStringLiteral("TPHONE002_1"), QStringLiteral("5분 후 도착합니다."), QStringLiteral("01023456781"));
    const QJsonObject history = HttpPost(sim.httpPort, QStringLiteral("/appdata/quenbypc/quenbypcload2.php"),
                                         ActionItems(QStringLiteral("deliverymsg2"), {{QStringLiteral("param1"), QStringLiteral("demo")},
                                                                                 {QStringLiteral("param4"), QStringLiteral("gn01")}})).json();
    EXPECT_EQ(history.value(QStringLiteral("records")).toInt(), 2);
    // The row at index 0 must be the type 3 message, with its text unchanged and a ten-character
    // regdate. rows_sawon must hold exactly one row.
    const QJsonObject agency = history.value(QStringLiteral("rows_delivery")).toArray().at(0).toObject();
    EXPECT_EQ(agency.value(QStringLiteral("msgtype")).toString(), QStringLiteral("3"));
    EXPECT_EQ(agency.value(QStringLiteral("msg")).toString(), QStringLiteral("오늘 재료 소진으로 21시 마감합니다."));
    EXPECT_EQ(agency.value(QStringLiteral("regdate")).toString().size(), 10);
    EXPECT_EQ(history.value(QStringLiteral("rows_sawon")).toArray().size(), 1);
}

} // namespace
