// Geocoding, the address check and safe numbers against agency-sim.

#include "addresses/geocoding.h"
#include "customers/safe_number.h"
#include "fake_order_dispatch.h"
#include "orders/order_entry_panel.h"
#include "support/sim_harness.h"
#include "core/clock.h"
#include "core/numbers.h"
#include "core/local_tables.h"
#include "core/settings_rows.h"
#include "support/temp_home.h"
#include "core/config.h"

#include <QJsonArray>
#include <QLineEdit>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a freshly started simulator and a Config loaded from the file it writes, so every
// service built from config talks to the simulator; the ASSERT in SetUp ends the test at once if
// the process does not start.
class SimServices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        config = Config::load(sim.configFile);
    }

    // The journal's requests to one service, each as its name=value items.
    QList<QStringList> requests(const QString &service) const {
        QList<QStringList> out;
        for (const QJsonObject &r : sim.journal()) {
            if (r.value(QStringLiteral("kind")).toString() != QLatin1String("http") ||
                r.value(QStringLiteral("action")).toString() != service)
                continue;
            // The path comes first, so index 1 is the first name=value item and mid(2) drops the
            // path and that first item.
            QStringList items{r.value(QStringLiteral("path")).toString()};
            for (const QJsonValue &pair : r.value(QStringLiteral("items")).toArray())
                items << pair.toArray().at(0).toString() + QLatin1Char('=') + pair.toArray().at(1).toString();
            out << items;
        }
        return out;
    }

    // Asks the simulator to put a fault of the given kind on requests to one service; the result
    // is whether the control call succeeded, which each test asserts before relying on the fault.
    bool fault(const QString &service, const QString &kind, int count = 1) {
        return sim.control(QStringLiteral("/_sim/web/fault"), {{QStringLiteral("action"), service},
                                                               {QStringLiteral("fault"), kind},
                                                               {QStringLiteral("count"), QString::number(count)}});
    }

    SimProcess sim;
    Config config;
    Clock clock;
};

// One lookup per outcome: a hit, a readable answer with no hit, and an unreadable answer; parsed
// separates "not found" from "could not read", and hit is empty in both failure cases.
TEST_F(SimServices, GeocodingFoundNotFoundAndUnreadable) {
    Geocoder geocoder(config);
    const auto found = QCoro::waitFor(geocoder.lookup(QStringLiteral("서울 강남구 역삼동"), QStringLiteral("600")));
    EXPECT_TRUE(found.parsed);
    ASSERT_TRUE(found.hit.has_value());
    // Seoul lies west of 128° E and south of 38° N.
    EXPECT_GT(found.hit->x.toDouble(), 1000.0);
    EXPECT_LT(found.hit->x.toDouble(), 400000.0);
    EXPECT_LT(found.hit->y.toDouble(), 600000.0);
    EXPECT_NE(found.hit->roadName, QStringLiteral("x"));

    const auto none = QCoro::waitFor(geocoder.lookup(QStringLiteral("서울 강남구 역삼동"), QStringLiteral("99999")));
    EXPECT_TRUE(none.parsed);
    EXPECT_FALSE(none.hit.has_value());

    // The badjson fault spoils the answer to the next lookup of the address found before, so
    // parsed turns false.
    ASSERT_TRUE(fault(QStringLiteral("geocode"), QStringLiteral("badjson")));
    const auto bad = QCoro::waitFor(geocoder.lookup(QStringLiteral("서울 강남구 역삼동"), QStringLiteral("600")));
    EXPECT_FALSE(bad.parsed);
    EXPECT_FALSE(bad.hit.has_value());

    const auto sent = requests(QStringLiteral("geocode"));
    // All three lookups reach the simulator, the faulted one included.
    ASSERT_EQ(sent.size(), 3);
    // Area and lot are joined by one space after output=xml, e.g. "서울 강남구 역삼동" and "600" become
    // "q=서울 강남구 역삼동 600".
    EXPECT_EQ(sent.first().mid(2), (QStringList{"output=xml", "q=서울 강남구 역삼동 600"}));
    for (const QJsonObject &r : sim.journal()) {
        if (r.value(QStringLiteral("action")).toString() == QLatin1String("geocode")) {
            EXPECT_FALSE(r.contains(QStringLiteral("violations")));
        }
    }
}

// The panel gets a store position and positionRequired is on, so a found address yields
// coordinates and a non-zero distance; the fake dispatch records what the panel sends.
TEST_F(SimServices, AddressCheckSendsTheFeeRequestOrAsksTheDispatchServer) {
    Geocoder geocoder(config);
    FakeOrderDispatch dispatch;
    OrderEntryPanel panel(clock, &dispatch, &geocoder, nullptr);
    OrderEntrySettings s;
    s.identity.storeid = QStringLiteral("demo");
    s.identity.terminalid = QStringLiteral("demo-pc");
    s.position.x = QStringLiteral("309000");
    s.position.y = QStringLiteral("545000");
    s.terms.positionRequired = SendSwitch::on();
    panel.setSettings(s);
    auto *lot = panel.findChild<QLineEdit *>(QStringLiteral("txt_addr2"));
    ASSERT_NE(lot, nullptr);

    panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
    lot->setText(QStringLiteral("600"));
    // For a found address the panel sends one TD7004, makes no address request, remembers the lot
    // as geocodedAddr2 and leaves the wait flag off.
    QCoro::waitFor(panel.checkAddressWithoutAlert());
    EXPECT_TRUE(dispatch.addressRequests.isEmpty());
    ASSERT_EQ(dispatch.sent(QStringLiteral("TD7004")).size(), 1);
    EXPECT_EQ(panel.geocodedAddr2(), QStringLiteral("600"));
    EXPECT_FALSE(dispatch.wait);
    const OrderEntryValues v = panel.values();
    EXPECT_GT(v.x.toDouble(), 1000.0);
    EXPECT_NE(v.distance, QStringLiteral("0"));

    // totalCount 0: the coordinates stay "0" and "TD1006" asks the dispatch server.
    lot->setText(QStringLiteral("99999"));
    QCoro::waitFor(panel.checkAddressWithoutAlert());
    // The single address request carries the lot as its second value.
    ASSERT_EQ(dispatch.addressRequests.size(), 1);
    EXPECT_EQ(dispatch.addressRequests.first().value(1), QStringLiteral("99999"));
    EXPECT_EQ(panel.values().x, QStringLiteral("0"));
    EXPECT_EQ(panel.values().fee, QStringLiteral("0"));
    EXPECT_EQ(panel.geocodedAddr1(), QString());

    // A slow answer for 600 arrives after another area was picked: it is not taken for
    // the new address, and neither the fee nor "TD1006" is asked for it.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "geocode"}, {"fault", "late"}, {"delay_ms", "500"}, {"count", "1"}}));
    lot->setText(QStringLiteral("600"));
    // Clearing the fake's records makes the later checks count only what this slow check sends.
    dispatch.lines.clear();
    dispatch.addressRequests.clear();
    // Started but not awaited, so the area change below happens while the 500 ms answer is still
    // pending.
    QCoro::Task<> slow = panel.checkAddressWithoutAlert();
    panel.takeAreaAddress(QStringLiteral("서울 강남구 논현동"));
    // The lot is the same as before, so only the area tells the late answer apart from the current
    // address.
    lot->setText(QStringLiteral("600"));
    QCoro::waitFor(std::move(slow));
    // x is still "0" from the not-found check above, so the late coordinates were not applied.
    EXPECT_EQ(panel.values().x, QStringLiteral("0"));
    EXPECT_EQ(panel.geocodedAddr1(), QString());
    EXPECT_TRUE(dispatch.sent(QStringLiteral("TD7004")).isEmpty());
    EXPECT_TRUE(dispatch.addressRequests.isEmpty());
}

// The three cases run in order on one database and one simulator, so the expected request counts
// are cumulative: 0, then 1, then 2.
TEST_F(SimServices, StorePositionAtLogin) {
    TempHome home;
    LocalTables dmf;
    const QSqlDatabase db = dmf.database();
    // TempHome gives LocalTables a fresh database, and the position row must exist before the
    // cases read it.
    EnsureStorePositionRow(db);
    Geocoder geocoder(config);
    struct Case {
        const char *what;
        QString x, y, lot;
        bool geocoded; // the position comes from the service
        int requests;  // geocoding requests so far
    };
    // A position of "0" gets geocoded and a known one is kept without a request; with x "123" and
    // y "0" the lookup still runs, but lot 99999 finds nothing.
    const Case cases[] = {
        {"known position kept", QStringLiteral("309876.5"), QStringLiteral("545123.4"), QStringLiteral("600"), false, 0},
        {"short position geocoded", QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("600"), true, 1},
        {"address not found", QStringLiteral("123"), QStringLiteral("0"), QStringLiteral("99999"), false, 2},
    };
    for (const Case &c : cases) {
        // Read before the call, because in the third case the row must still hold what the second
        // case stored.
        const StoreCoordinates before{ReadStorePosition(db).value_or(StorePosition{}).x,
                                      ReadStorePosition(db).value_or(StorePosition{}).y};
        const StoreCoordinates got = QCoro::waitFor(
            StorePositionAtLogin(geocoder, db, c.x, c.y, QStringLiteral("서울 강남구 역삼동"), c.lot));
        const auto stored = ReadStorePosition(db);
        ASSERT_TRUE(stored.has_value()) << c.what;
        EXPECT_EQ(requests(QStringLiteral("geocode")).size(), c.requests) << c.what;
        if (c.geocoded) {
            EXPECT_GT(got.x.toDouble(), 1000.0) << c.what;
            EXPECT_EQ(stored->x, got.x) << c.what;
            EXPECT_EQ(stored->y, got.y) << c.what;
        } else if (c.requests == 0) {
            EXPECT_EQ(got.x, c.x) << c.what;
            EXPECT_EQ(stored->x, c.x) << c.what;
            EXPECT_EQ(stored->y, c.y) << c.what;
        } else {
            // Nothing found: the session keeps its position and the row is left alone.
            EXPECT_EQ(got.x, c.x) << c.what;
            EXPECT_EQ(stored->x, before.x) << c.what;
        }
    }
}

// With a previous number, two primary requests go out: the assignment (code _CT) with the
// customer's number, then the release (code _RT) of the previous number, both in digits only, e.g.
// "010-2222-3333" as 01022223333.
TEST_F(SimServices, SafeNumberFromThePrimaryWithTheReleaseOfThePreviousOne) {
    SafeNumberService service(config, clock);
    const QString number = QCoro::waitFor(
        service.AssignSafeNumber(QStringLiteral("010-2222-3333"), QStringLiteral("food"), QString(),
                                 QStringLiteral("0504-000-1111")));
    EXPECT_GT(number.size(), 9);
    EXPECT_TRUE(number.startsWith(QLatin1String("050")));
    const auto sent = requests(QStringLiteral("safenumber"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).value(1), QStringLiteral("SERVICE_CODE=DVRY_IN_ANSIM_CT"));
    EXPECT_EQ(sent.at(0).value(3), QStringLiteral("in_ORDER_TEL=01022223333"));
    EXPECT_EQ(sent.at(1).value(1), QStringLiteral("SERVICE_CODE=DVRY_IN_ANSIM_RT"));
    EXPECT_EQ(sent.at(1).value(4), QStringLiteral("in_ORDER_ANSIM=05040001111"));
    for (const QJsonObject &r : sim.journal()) {
        if (r.value(QStringLiteral("action")).toString().startsWith(QLatin1String("safenumber"))) {
            EXPECT_FALSE(r.contains(QStringLiteral("violations")));
        }
    }

    // A number that already is a safe number goes nowhere.
    EXPECT_EQ(QCoro::waitFor(service.Assign(QStringLiteral("0504-123-4567"), QString())),
              QStringLiteral("0504-123-4567"));
    // The count is still 2, so Assign made no request for a number that is already a safe number.
    EXPECT_EQ(requests(QStringLiteral("safenumber")).size(), 2);
}

// The silent fault leaves the primary unanswered, so Assign turns to the fallback, which returns
// digits only.
TEST_F(SimServices, FallbackWhenThePrimaryTimesOutAndNothingWhenBothFail) {
    SafeNumberService service(config, clock);
    ASSERT_TRUE(fault(QStringLiteral("safenumber"), QStringLiteral("silent")));
    const QString viaFallback = QCoro::waitFor(service.Assign(QStringLiteral("010-4444-5555"), QString()));
    EXPECT_GT(viaFallback.size(), 9);
    EXPECT_EQ(viaFallback, DigitsOnly(viaFallback));
    ASSERT_EQ(requests(QStringLiteral("safenumber_fallback")).size(), 1);
    // The fallback takes the customer's number as called, in digits only.
    EXPECT_EQ(requests(QStringLiteral("safenumber_fallback")).first().value(1), QStringLiteral("called=01044445555"));

    // With the primary answering no results and the fallback answering HTML, Assign returns an
    // empty string; the fallback count rises to 2, so the fallback was still asked.
    ASSERT_TRUE(fault(QStringLiteral("safenumber"), QStringLiteral("results0")));
    ASSERT_TRUE(fault(QStringLiteral("safenumber_fallback"), QStringLiteral("html")));
    EXPECT_EQ(QCoro::waitFor(service.Assign(QStringLiteral("010-4444-5555"), QString())), QString());
    EXPECT_EQ(requests(QStringLiteral("safenumber_fallback")).size(), 2);
}

} // namespace
