// The map panel against a recording view: the statements it runs and when, the map
// option, and the map centre taken as the order form's address.

#include "addresses/geo_conv.h"
#include "addresses/map_panel.h"
#include "addresses/map_rules.h"
#include "fake_address_target.h"
#include "support/fake_map_view.h"
#include "support/fake_message_box.h"
#include "support/wait_until.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A store in 역삼동, Seoul, at 37.5010 N, 127.0363 E, in KATEC.
const GeoConverter::Point kStoreKatec = GeoConverter::GeoToTm128().Convert(37.5010, 127.0363);
const QString kStoreX = QString::number(kStoreKatec.x, 'f', 2);
const QString kStoreY = QString::number(kStoreKatec.y, 'f', 2);

map::MapPoint StorePoint() {
    return *map::MapPointOf(GeoConverter::Tm128ToGeo(), kStoreX, kStoreY);
}

// The last quoted argument of addMarker tells the marker kind apart, '0' for the store and '1' for
// the customer, and the degrees go into both statements as the given text, unchanged.
TEST(MapRules, StatementsCarryTheDegreesInSingleQuotes) {
    const map::MapPoint p{QStringLiteral("37.5010"), QStringLiteral("127.0363")};
    EXPECT_EQ(map::AddMarkerStatement(p, map::MarkerKind::Store),
              QStringLiteral("addMarker( '37.5010', '127.0363', '1' , '0' );"));
    EXPECT_EQ(map::AddMarkerStatement(p, map::MarkerKind::Customer),
              QStringLiteral("addMarker( '37.5010', '127.0363', '1' , '1' );"));
    EXPECT_EQ(map::CenterHouseStatement(p), QStringLiteral("centerHouse( '37.5010', '127.0363' );"));
}

// StorePoint rounds the KATEC position to two decimals before converting back, so the check allows
// 1e-6 degrees rather than an exact match. MapPointOf gives no point when either coordinate is not
// a number or is empty.
TEST(MapRules, AKatecPositionBecomesLatitudeAndLongitude) {
    const map::MapPoint p = StorePoint();
    // Back where the store is (to within a few centimetres).
    EXPECT_NEAR(p.lat.toDouble(), 37.5010, 1e-6);
    EXPECT_NEAR(p.lon.toDouble(), 127.0363, 1e-6);
    EXPECT_FALSE(map::MapPointOf(GeoConverter::Tm128ToGeo(), QStringLiteral("x"), kStoreY));
    EXPECT_FALSE(map::MapPointOf(GeoConverter::Tm128ToGeo(), kStoreX, QString()));
}

// One map title and the fields expected from it. Every string is a UTF-8 literal and is read with
// fromUtf8.
struct CentreCase {
    const char *name;
    const char *title;
    const char *area, *lot, *roadName, *buildingNo, *roadSearch, *lat, *lon;
};

// A title holds nine '|' fields: the spoken address, the mountain flag Y/N, the main and sub lot
// numbers, the road name, the main and sub building numbers, and then latitude and longitude. The
// lot words leave the area, so "… 양수리 산 12-3" gives the area "… 양수리". With Y, 12 and 3 become
// "산12-3", and 45 with sub 2 becomes "45-2". A sub number of 0 or empty adds nothing, and an empty
// field still counts in place. The degrees keep five decimals, cut rather than rounded
// (127.3194987 gives 127.31949), with trailing zeros dropped (37.5010005 gives 37.501). Spaces
// around the whole title are trimmed.
TEST(MapRules, TheCentreTitleBecomesTheOrderFormsAddress) {
    const CentreCase cases[] = {
        {"plain lot with sub number", "서울 강남구 역삼동 736-1|N|736|1|테헤란로|201|0|37.5010005|127.0363009",
         "서울 강남구 역삼동", "736-1", "테헤란로", "201", "테헤란로 201", "37.501", "127.0363"},
        {"mountain lot", "경기 양평군 양서면 양수리 산 12-3|Y|12|3|북한강로|45|2|37.5453219|127.3194987",
         "경기 양평군 양서면 양수리", "산12-3", "북한강로", "45-2", "북한강로 45-2", "37.54532", "127.31949"},
        {"sub numbers 0 add nothing", " 서울 강남구 삼성동 159|N|159|0|봉은사로|524|0|37.5140|127.0565 ",
         "서울 강남구 삼성동", "159", "봉은사로", "524", "봉은사로 524", "37.514", "127.0565"},
        {"mountain lot without sub number", "서울 강남구 대치동 산 7|Y|7|0|도곡로|3|0|37.49461999|127.06210999",
         "서울 강남구 대치동", "산7", "도곡로", "3", "도곡로 3", "37.49461", "127.0621"},
        {"empty sub numbers keep the later fields in place", "서울 강남구 역삼동 602|N|602||언주로|31||37.4990|127.0450",
         "서울 강남구 역삼동", "602", "언주로", "31", "언주로 31", "37.499", "127.045"},
    };
    for (const CentreCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<map::CentreAddress> a = map::ReadCentreAddress(QString::fromUtf8(c.title));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->area, QString::fromUtf8(c.area));
        EXPECT_EQ(a->lot, QString::fromUtf8(c.lot));
        EXPECT_EQ(a->roadName, QString::fromUtf8(c.roadName));
        EXPECT_EQ(a->buildingNo, QString::fromUtf8(c.buildingNo));
        EXPECT_EQ(a->roadSearch, QString::fromUtf8(c.roadSearch));
        EXPECT_EQ(a->point.lat, QString::fromUtf8(c.lat));
        EXPECT_EQ(a->point.lon, QString::fromUtf8(c.lon));
    }
    // An empty or blank title gives no address at all, rather than one with empty fields.
    EXPECT_FALSE(map::ReadCentreAddress(QString()));
    EXPECT_FALSE(map::ReadCentreAddress(QStringLiteral("  ")));
}

// The panel owns the fake view through the unique_ptr, and `view` keeps a plain pointer so the
// tests can read its recorded loads and statements while the panel lives. The panel is declared
// after `form`, so it is destroyed first and never outlives the target it was given.
class MapPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<FakeMapView>();
        view = owned.get();
        panel.setView(std::move(owned));
        panel.setTarget(&form);
        panel.setPageUrl(QUrl(QStringLiteral("http://order.example/api/daum/dmap.html")));
        panel.setStorePosition(kStoreX, kStoreY);
        connect();
    }
    // Each heightRequested value is recorded, so the tests can see both the open height and the 0
    // that hides the panel.
    void connect() {
        QObject::connect(&panel, &MapPanel::heightRequested, [this](int h) { heights << h; });
    }
    // The map option on and the start after the login done.
    void startWithMap() {
        panel.setMapEnabled(true);
        panel.ShowMapPanel(true);
        panel.MarkStoreAndCentre();
    }

    FakeMessageBoxPresenter boxes;
    FakeAddressTarget form;
    MapPanel panel;
    FakeMapView *view = nullptr;
    QList<int> heights;
};

// With the option off, ShowMapPanel and MarkStore each ask for height 0, which gives the two
// zeros. Marking, showing and resizing then load no page and run no statement.
TEST_F(MapPanelTest, WithTheMapOffThePanelHasNoHeightAndNothingRuns) {
    panel.setMapEnabled(false);
    panel.ShowMapPanel(true);
    panel.MarkStoreAndCentre();
    panel.markCustomer(kStoreX, kStoreY);
    panel.MarkStore();
    panel.show();
    panel.resize(300, 250);
    QApplication::processEvents();
    EXPECT_TRUE(view->loads.isEmpty());
    EXPECT_EQ(view->statements, QStringList());
    EXPECT_EQ(heights, (QList<int>{0, 0}));
}

// One load of the page URL and one request for kMapPanelHeight. The store marker comes before the
// centring, and both use the same converted degrees.
TEST_F(MapPanelTest, AfterTheLoginThePageLoadsAndTheStoreIsMarkedAndCentred) {
    startWithMap();
    EXPECT_EQ(view->loads, QList<QUrl>{panel.pageUrl()});
    EXPECT_EQ(heights, QList<int>{map::kMapPanelHeight});
    const map::MapPoint p = StorePoint();
    EXPECT_EQ(view->statements,
              (QStringList{QStringLiteral("addMarker( '%1', '%2', '1' , '0' );").arg(p.lat, p.lon),
                           QStringLiteral("centerHouse( '%1', '%2' );").arg(p.lat, p.lon)}));
}

// Calling MarkStore again loads the page a second time and only marks the store, without centring.
// Once the option is off, MarkStore loads nothing, runs nothing and asks for height 0.
TEST_F(MapPanelTest, AfterTheSettingsThePageIsLoadedAgainAndTheStoreMarked) {
    startWithMap();
    view->statements.clear();
    panel.MarkStore();
    EXPECT_EQ(view->loads.size(), 2);
    const map::MapPoint p = StorePoint();
    EXPECT_EQ(view->statements, QStringList{QStringLiteral("addMarker( '%1', '%2', '1' , '0' );").arg(p.lat, p.lon)});
    // The option switched off there: the panel goes, nothing is loaded or run.
    view->statements.clear();
    panel.setMapEnabled(false);
    panel.MarkStore();
    EXPECT_EQ(view->loads.size(), 2);
    EXPECT_TRUE(view->statements.isEmpty());
    EXPECT_EQ(heights.last(), 0);
}

// Events are processed after show() so that the first layout's statements are cleared before the
// resize. The statement checked is the one the resize causes.
TEST_F(MapPanelTest, AResizedPanelCentresOnTheStoreAgain) {
    startWithMap();
    panel.show();
    QApplication::processEvents();
    view->statements.clear();
    panel.resize(panel.width() + 40, 200);
    QApplication::processEvents();
    const map::MapPoint p = StorePoint();
    ASSERT_FALSE(view->statements.isEmpty());
    EXPECT_EQ(view->statements.last(), QStringLiteral("centerHouse( '%1', '%2' );").arg(p.lat, p.lon));
}

// The button named for zooming in shows "-" and the one for zooming out shows "+". The clicks
// still send _zoomIn then _zoomOut in click order. markCustomer converts its KATEC text the same
// way as the store and adds a marker with kind '1'.
TEST_F(MapPanelTest, ZoomButtonsAndTheCustomersMarker) {
    startWithMap();
    view->statements.clear();
    QTest::mouseClick(panel.zoomInButton(), Qt::LeftButton);
    QTest::mouseClick(panel.zoomOutButton(), Qt::LeftButton);
    EXPECT_EQ(panel.zoomInButton()->text(), QStringLiteral("-"));
    EXPECT_EQ(panel.zoomOutButton()->text(), QStringLiteral("+"));
    panel.markCustomer(QStringLiteral("315000"), QStringLiteral("545000"));
    const map::MapPoint c = *map::MapPointOf(GeoConverter::Tm128ToGeo(), QStringLiteral("315000"),
                                             QStringLiteral("545000"));
    EXPECT_EQ(view->statements, (QStringList{QStringLiteral("_zoomIn();"), QStringLiteral("_zoomOut();"),
                                             QStringLiteral("addMarker( '%1', '%2', '1' , '1' );").arg(c.lat, c.lon)}));
}

// The click first runs coordsToAddr() to get the title, and the rest follows later, so the test
// waits for the customer marker. Building number 45 with sub 0 stays "45". Addr3 is cleared and
// takes the focus. The form's steps run in the order reset, times, check address, and no message
// box appears.
TEST_F(MapPanelTest, TheMapCentreFillsTheFormChecksItAndMarksTheCustomer) {
    startWithMap();
    view->statements.clear();
    form.fields[OrderField::Addr3] = QStringLiteral("3층");
    view->title = QStringLiteral("경기 양평군 양서면 양수리 산 12-3|Y|12|3|북한강로|45|0|37.5453219|127.3194987");
    QTest::mouseClick(panel.mapToAddressButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return view->statements.size() == 2; }));
    EXPECT_EQ(form.fields.value(OrderField::Addr1), QStringLiteral("경기 양평군 양서면 양수리"));
    EXPECT_EQ(form.fields.value(OrderField::Addr2), QStringLiteral("산12-3"));
    EXPECT_EQ(form.fields.value(OrderField::Addr3), QString());
    EXPECT_EQ(form.geocoded, (QStringList{QStringLiteral("경기 양평군 양서면 양수리"), QStringLiteral("산12-3")}));
    EXPECT_EQ(form.fields.value(OrderField::RoadName), QStringLiteral("북한강로"));
    EXPECT_EQ(form.fields.value(OrderField::RoadNo), QStringLiteral("45"));
    EXPECT_EQ(form.fields.value(OrderField::SearchJuso1), QStringLiteral("북한강로 45"));
    EXPECT_EQ(form.focused, OrderField::Addr3);
    EXPECT_EQ(form.steps, (QStringList{QStringLiteral("reset"), QStringLiteral("times"), QStringLiteral("check address")}));
    EXPECT_EQ(view->statements, (QStringList{QStringLiteral("coordsToAddr();"),
                                             QStringLiteral("addMarker( '37.54532', '127.31949', '1' , '1' );")}));
    EXPECT_TRUE(boxes.calls().isEmpty());
}

// With a blank title the form is still reset, so the old Addr1 and Addr2 are lost, and a message
// asks to move the map. There is no check-address step and no marker.
TEST_F(MapPanelTest, AnEmptyTitleClearsTheAddressAndAsksToMoveTheMap) {
    startWithMap();
    view->statements.clear();
    form.fields[OrderField::Addr1] = QStringLiteral("서울 강남구 역삼동");
    form.fields[OrderField::Addr2] = QStringLiteral("736-1");
    view->title = QStringLiteral("  ");
    QTest::mouseClick(panel.mapToAddressButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.calls().isEmpty(); }));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("지도에서 주소등록"));
    EXPECT_EQ(boxes.last().text, map::kMoveMapFirstText);
    EXPECT_EQ(form.fields.value(OrderField::Addr1), QString());
    EXPECT_EQ(form.fields.value(OrderField::Addr2), QString());
    EXPECT_EQ(form.steps, (QStringList{QStringLiteral("reset"), QStringLiteral("times")}));
    EXPECT_EQ(view->statements, QStringList{QStringLiteral("coordsToAddr();")});
}

// The extra processEvents lets any late statement arrive before the check, so the test proves that
// no marker followed coordsToAddr().
TEST_F(MapPanelTest, WithTheMapOffTheCentreIsTakenWithoutAMarker) {
    // The option went off after the page was shown: the address is still taken.
    startWithMap();
    panel.setMapEnabled(false);
    view->statements.clear();
    view->title = QStringLiteral("서울 강남구 역삼동 736-1|N|736|1|테헤란로|201|0|37.5010005|127.0363009");
    QTest::mouseClick(panel.mapToAddressButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return form.steps.contains(QStringLiteral("check address")); }));
    QApplication::processEvents();
    EXPECT_EQ(form.fields.value(OrderField::Addr2), QStringLiteral("736-1"));
    EXPECT_EQ(view->statements, QStringList{QStringLiteral("coordsToAddr();")});
}

// While the form is submitting the click is ignored entirely: coordsToAddr() is not even run, and
// the form goes through no steps.
TEST_F(MapPanelTest, NothingIsTakenWhileTheFormIsLockedForASubmission) {
    startWithMap();
    view->statements.clear();
    form.submitting = true;
    view->title = QStringLiteral("서울 강남구 역삼동 736-1|N|736|1|테헤란로|201|0|37.5010005|127.0363009");
    QTest::mouseClick(panel.mapToAddressButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(view->statements.isEmpty());
    EXPECT_TRUE(form.steps.isEmpty());
}

} // namespace
