// The map panel of the assembled window against agency-sim, with a recording view in
// place of the browser: what the window runs in the page after the login, after the
// settings, and when the order form gets the customer's position from the geocoding
// service or from the dispatch server ("TD1006").

#include "order_form_fixture.h"

#include "addresses/geo_conv.h"
#include "addresses/map_panel.h"
#include "addresses/map_rules.h"
#include "settings/setup_dialog.h"
#include "support/fake_map_view.h"

#include <QCheckBox>
#include <QSplitter>

#include <gtest/gtest.h>

namespace {

void SetMapOption(LocalTables &tables, bool on) {
    QSqlQuery q(tables.database());
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Setup WHERE key1 = 'myinfo' AND key2 = 'mainform'")));
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO Setup (key1, key2, value1, value2, value3, value4, value5, "
                                         "value6) VALUES ('myinfo', 'mainform', '0', ?, '0', '0', '0', '1')")));
    q.addBindValue(on ? QStringLiteral("1") : QStringLiteral("0"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

class MapEndToEnd : public OrderFormEndToEnd {
protected:
    void beforeLogin() override {
        SetMapOption(session->tables(), mapOn());
        auto owned = std::make_unique<FakeMapView>();
        view = owned.get();
        w().mapPanel().setView(std::move(owned));
    }
    virtual bool mapOn() const { return true; }

    QString marker(const QString &x, const QString &y, map::MarkerKind kind) {
        const std::optional<map::MapPoint> p = map::MapPointOf(GeoConverter::Tm128ToGeo(), x, y);
        EXPECT_TRUE(p);
        return p ? map::AddMarkerStatement(*p, kind) : QString();
    }
    QString storeMarker() {
        const StorePosition &pos = w().session().profile.position;
        return marker(pos.x, pos.y, map::MarkerKind::Store);
    }
    QString storeCentre() { return map::CenterHouseStatement(*w().mapPanel().storePoint()); }
    // The map region's height in the side splitter.
    int mapHeight() { return find<QSplitter>("pnl_side")->sizes().value(1); }
    // The statements other than the centring a resize brings.
    QStringList statementsBesidesCentring() {
        QStringList out;
        for (const QString &s : view->statements)
            if (!s.startsWith(QStringLiteral("centerHouse(")))
                out << s;
        return out;
    }
    void closeSettings(const std::function<void(SetupDialog &)> &change) {
        QTest::mouseClick(find<QPushButton>("btn_setup"), Qt::LeftButton);
        QPointer<SetupDialog> setup;
        ASSERT_TRUE(WaitUntil([&] { return (setup = w().findChild<SetupDialog *>()) && setup->isVisible(); }, 5000));
        change(*setup);
        setup->findChild<QPushButton *>(QStringLiteral("btn_close"))->click();
        ASSERT_TRUE(WaitUntil([&] { return !setup; }, 5000));
    }

    FakeMapView *view = nullptr;
};

TEST_F(MapEndToEnd, AfterTheLoginThePageIsLoadedAndTheStoreMarkedAndCentred) {
    const Config config = Config::load(sim.configFile);
    EXPECT_EQ(view->loads, QList<QUrl>{config.resolve(QStringLiteral("order"), 80).url(QStringLiteral("/api/daum/dmap.html"))});
    ASSERT_GE(view->statements.size(), 2);
    EXPECT_EQ(view->statements.at(0), storeMarker());
    EXPECT_EQ(view->statements.at(1), storeCentre());
    // Any later statement is the centring of a resized panel.
    EXPECT_EQ(statementsBesidesCentring(), QStringList{storeMarker()});
    EXPECT_EQ(mapHeight(), map::kMapPanelHeight);
    EXPECT_TRUE(find<QWidget>("pnl_map")->isVisible());
    // The panel resized: the map is centred on the store again.
    view->statements.clear();
    QSplitter *side = find<QSplitter>("pnl_side");
    const QList<int> sizes = side->sizes();
    side->setSizes({sizes.at(0) - 30, sizes.at(1) + 30});
    ASSERT_TRUE(WaitUntil([&] { return !view->statements.isEmpty(); }));
    EXPECT_EQ(view->statements.last(), storeCentre());
}

TEST_F(MapEndToEnd, TheCustomerIsMarkedWhenTheGeocodingPlacesTheAddress) {
    view->statements.clear();
    pickBuildingAndWaitForTheFee();
    EXPECT_TRUE(LinesIn(sim, QStringLiteral("TD1006")).isEmpty());
    EXPECT_EQ(statementsBesidesCentring(),
              QStringList{marker(w().orderEntry().draft().x, w().orderEntry().draft().y, map::MarkerKind::Customer)});
}

TEST_F(MapEndToEnd, TheCustomerIsMarkedWhenTheDispatchServerPlacesTheAddress) {
    // The geocoding service fails: the position comes with "TD1006".
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"), {{"action", "geocode"}, {"fault", "http500"}}));
    view->statements.clear();
    pickBuildingAndWaitForTheFee();
    EXPECT_FALSE(LinesIn(sim, QStringLiteral("TD1006")).isEmpty());
    EXPECT_EQ(statementsBesidesCentring(),
              QStringList{marker(w().orderEntry().draft().x, w().orderEntry().draft().y, map::MarkerKind::Customer)});
}

TEST_F(MapEndToEnd, TheSettingsReloadThePageOrTakeTheMapAway) {
    view->statements.clear();
    closeSettings([](SetupDialog &) {});
    EXPECT_EQ(view->loads.size(), 2);
    EXPECT_EQ(statementsBesidesCentring(), QStringList{storeMarker()});
    EXPECT_EQ(mapHeight(), map::kMapPanelHeight);

    // The map switched off there: the panel goes and nothing more is run.
    closeSettings([](SetupDialog &setup) {
        setup.findChild<QCheckBox *>(QStringLiteral("chk_mapview"))->setChecked(false);
        setup.findChild<QPushButton *>(QStringLiteral("btn_basic_save"))->click();
    });
    view->statements.clear();
    EXPECT_EQ(view->loads.size(), 2);
    EXPECT_EQ(mapHeight(), 0);
    EXPECT_FALSE(find<QWidget>("pnl_map")->isVisible());
    pickBuildingAndWaitForTheFee();
    EXPECT_TRUE(view->statements.isEmpty());
}

class MapOffEndToEnd : public MapEndToEnd {
protected:
    bool mapOn() const override { return false; }
};

TEST_F(MapOffEndToEnd, WithTheMapOffNoPageIsLoadedAndNothingRuns) {
    EXPECT_EQ(mapHeight(), 0);
    EXPECT_FALSE(find<QWidget>("pnl_map")->isVisible());
    pickBuildingAndWaitForTheFee();
    EXPECT_TRUE(view->loads.isEmpty());
    EXPECT_EQ(view->statements, QStringList());
}

} // namespace
