/*
 * Checks GeoConverter's projections and datum shifts against two reference computations written
 * here: a Krüger-series transverse Mercator and an exact geocentric three-parameter shift. The
 * cases cover origins mapping to their false easting and northing, agreement at six places spread
 * across Korea, round trips, the direction of the datum shift, pole clamping, NaN and infinity
 * failures and constructor checks, then the planar Distance and StoreDistance. Convert takes the
 * latitude or northing first and the longitude or easting second, and returns x as easting or
 * longitude and y as northing or latitude.
 */
#include "addresses/geo_conv.h"
#include "addresses/geo_distance.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

// Semi-axes in metres of the Bessel 1841 and WGS84 ellipsoids, and the degree-to-radian factor.
constexpr double kBesselA = 6377397.155;
constexpr double kBesselB = 6356078.96325;
constexpr double kWgsA = 6378137.0;
constexpr double kWgsB = 6356752.3142;
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// An independent reference: the transverse Mercator by Krüger's series in the third
// flattening (sixth order, sub-millimetre over Korea), a different method from the
// program's power series in the longitude difference.
struct Grid {
    double x;
    double y;
};

// f is the flattening, n the third flattening and bigA the rectifying radius; alpha holds the
// series coefficients with index 0 unused so alpha[j] pairs with the 2j terms of the sum.
Grid KrugerTm(double latDeg, double lonDeg, double a, double b, double k0, double lon0Deg,
              double lat0Deg, double fe, double fn) {
    const double f = 1.0 - b / a;
    const double n = f / (2.0 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    const double bigA = a / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    const std::array<double, 7> alpha{
        0.0,
        n / 2.0 - 2.0 * n2 / 3.0 + 5.0 * n3 / 16.0 + 41.0 * n4 / 180.0 - 127.0 * n5 / 288.0 +
            7891.0 * n6 / 37800.0,
        13.0 * n2 / 48.0 - 3.0 * n3 / 5.0 + 557.0 * n4 / 1440.0 + 281.0 * n5 / 630.0 -
            1983433.0 * n6 / 1935360.0,
        61.0 * n3 / 240.0 - 103.0 * n4 / 140.0 + 15061.0 * n5 / 26880.0 +
            167603.0 * n6 / 181440.0,
        49561.0 * n4 / 161280.0 - 179.0 * n5 / 168.0 + 6601661.0 * n6 / 7257600.0,
        34729.0 * n5 / 80640.0 - 3418889.0 * n6 / 1995840.0,
        212378941.0 * n6 / 319334400.0};
    // First eccentricity, from e² = f(2 − f).
    const double e = std::sqrt(f * (2.0 - f));
    auto forward = [&](double phi, double lam) {
        // t is the tangent of the conformal latitude; xi and eta are then the Gauss-Schreiber
        // coordinates that the series corrects.
        const double t =
            std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
        const double xi = std::atan2(t, std::cos(lam));
        const double eta = std::atanh(std::sin(lam) / std::sqrt(1.0 + t * t));
        double x = eta, y = xi;
        for (int j = 1; j <= 6; ++j) {
            x += alpha[static_cast<size_t>(j)] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
            y += alpha[static_cast<size_t>(j)] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
        }
        return Grid{k0 * bigA * x, k0 * bigA * y};
    };
    // The origin's northing is subtracted so that latitude lat0 on the central meridian lands
    // exactly on (fe, fn).
    const Grid p = forward(latDeg * kDeg, (lonDeg - lon0Deg) * kDeg);
    const Grid origin = forward(lat0Deg * kDeg, 0.0);
    return {p.x + fe, p.y - origin.y + fn};
}

// The exact three-parameter shift through geocentric coordinates (height 0 on the
// source ellipsoid), against which the program's Molodensky formulas are checked.
struct LatLon {
    double lat;
    double lon;
};

// Places the point at height 0 on the source ellipsoid in geocentric X, Y, Z, adds the shift, and
// recovers latitude on the target ellipsoid by a fixed 20 rounds of the height iteration, starting
// from the height-0 guess.
LatLon GeocentricShift(LatLon p, double a1, double b1, double a2, double b2, double dx,
                       double dy, double dz) {
    const double es1 = 1.0 - (b1 / a1) * (b1 / a1);
    const double phi = p.lat * kDeg, lam = p.lon * kDeg;
    const double n1 = a1 / std::sqrt(1.0 - es1 * std::sin(phi) * std::sin(phi));
    const double x = n1 * std::cos(phi) * std::cos(lam) + dx;
    const double y = n1 * std::cos(phi) * std::sin(lam) + dy;
    const double z = n1 * (1.0 - es1) * std::sin(phi) + dz;
    const double es2 = 1.0 - (b2 / a2) * (b2 / a2);
    const double r = std::hypot(x, y);
    double lat = std::atan2(z, r * (1.0 - es2));
    for (int i = 0; i < 20; ++i) {
        const double n2 = a2 / std::sqrt(1.0 - es2 * std::sin(lat) * std::sin(lat));
        const double h = r / std::cos(lat) - n2;
        lat = std::atan2(z, r * (1.0 - es2 * n2 / (n2 + h)));
    }
    return {lat / kDeg, std::atan2(y, x) / kDeg};
}

// The KATEC parameters: scale 0.9999, central meridian 128°, origin latitude 38°, false easting
// 400000 m and false northing 600000 m.
Grid KatecOfBessel(LatLon p) {
    return KrugerTm(p.lat, p.lon, kBesselA, kBesselB, 0.9999, 128.0, 38.0, 400000.0, 600000.0);
}

struct Place {
    const char *name;
    double lat; // WGS84 degrees
    double lon;
};

// Baengnyeong island lies about 3.4° west and Dokdo about 3.9° east of the 128° meridian, so the
// series are tried near their widest use.
constexpr std::array<Place, 6> kPlaces{{
    {"Seoul City Hall", 37.5665, 126.9780},
    {"Busan station", 35.1151, 129.0415},
    {"Jeju city", 33.4996, 126.5312},
    {"Gangneung", 37.7519, 128.8761},
    {"Baengnyeong island", 37.9664, 124.6300},
    {"Dokdo", 37.2417, 131.8650},
}};

} // namespace

// Each system's origin must give its false easting and northing within a micrometre and invert
// back within 1e-9 degrees; both central TM meridians carry the same 10.405-second offset.
TEST(GeoConv, ProjectionOriginMapsToFalseEastingAndNorthing) {
    struct Case {
        int system;
        double lat, lon, fe, fn;
    };
    const std::array<Case, 4> cases{{
        {GeoConverter::Katec, 38.0, 128.0, 400000.0, 600000.0},
        {GeoConverter::TmCentral, 38.0, 127.0 + 10.405 / 3600.0, 200000.0, 500000.0},
        {GeoConverter::TmWest, 38.0, 125.0 + 10.405 / 3600.0, 200000.0, 500000.0},
        {GeoConverter::Utm52, 0.0, 129.0, 500000.0, 0.0},
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.system);
        // The same ellipsoid on both sides means no datum shift, so only the projection is tested.
        const GeoConverter toGrid(GeoConverter::Bessel1841, GeoConverter::Geographic,
                              GeoConverter::Bessel1841, c.system);
        const auto p = toGrid.Convert(c.lat, c.lon);
        EXPECT_NEAR(p.x, c.fe, 1e-6);
        EXPECT_NEAR(p.y, c.fn, 1e-6);
        const GeoConverter toGeo(GeoConverter::Bessel1841, c.system, GeoConverter::Bessel1841,
                             GeoConverter::Geographic);
        // The grid point goes back in with the northing first, matching Convert's argument order.
        const auto g = toGeo.Convert(c.fn, c.fe);
        EXPECT_NEAR(g.x, c.lon, 1e-9);
        EXPECT_NEAR(g.y, c.lat, 1e-9);
    }
}

TEST(GeoConv, BesselKatecAgreesWithKrugerSeriesWithinACentimetre) {
    const GeoConverter toKatec(GeoConverter::Bessel1841, GeoConverter::Geographic, GeoConverter::Bessel1841,
                           GeoConverter::Katec);
    for (const Place &p : kPlaces) {
        SCOPED_TRACE(p.name);
        const auto got = toKatec.Convert(p.lat, p.lon);
        const Grid want = KatecOfBessel({p.lat, p.lon});
        EXPECT_NEAR(got.x, want.x, 0.01);
        EXPECT_NEAR(got.y, want.y, 0.01);
    }
}

// The reference shifts WGS84 to Bessel by (128, −481, −664) m and then projects to KATEC; half a
// metre absorbs the Molodensky approximation.
TEST(GeoConv, GeoToTm128AgreesWithGeocentricShiftAndKruger) {
    const GeoConverter geoToTm128 = GeoConverter::GeoToTm128();
    for (const Place &p : kPlaces) {
        SCOPED_TRACE(p.name);
        const auto got = geoToTm128.Convert(p.lat, p.lon);
        const LatLon bessel = GeocentricShift({p.lat, p.lon}, kWgsA, kWgsB, kBesselA, kBesselB,
                                              128.0, -481.0, -664.0);
        const Grid want = KatecOfBessel(bessel);
        // Molodensky's formulas approximate the geocentric shift to well under a metre.
        EXPECT_NEAR(got.x, want.x, 0.5);
        EXPECT_NEAR(got.y, want.y, 0.5);
    }
}

// The two lower bounds only check that the numbers are real grid metres, not degrees or zero.
TEST(GeoConv, SeoulLiesSouthWestOfTheKatecOrigin) {
    const auto p = GeoConverter::GeoToTm128().Convert(37.5665, 126.9780);
    EXPECT_LT(p.x, 400000.0);
    EXPECT_LT(p.y, 600000.0);
    EXPECT_GT(p.x, 1000.0);
    EXPECT_GT(p.y, 1000.0);
}

TEST(GeoConv, RoundTripsReturnTheStartingPoint) {
    const GeoConverter geoToTm128 = GeoConverter::GeoToTm128();
    const GeoConverter tm128ToGeo = GeoConverter::Tm128ToGeo();
    for (const Place &p : kPlaces) {
        SCOPED_TRACE(p.name);
        // KATEC -> WGS84 -> KATEC: the datum shift is not its own exact inverse, so a
        // few centimetres are allowed.
        const auto katec = geoToTm128.Convert(p.lat, p.lon);
        // The grid result is fed back with y (northing) first.
        const auto geo = tm128ToGeo.Convert(katec.y, katec.x);
        const auto back = geoToTm128.Convert(geo.y, geo.x);
        EXPECT_NEAR(back.x, katec.x, 0.1);
        EXPECT_NEAR(back.y, katec.y, 0.1);
        EXPECT_NEAR(geo.x, p.lon, 1e-6);
        EXPECT_NEAR(geo.y, p.lat, 1e-6);
    }
    // Without a datum shift the projection pair agrees to within a centimetre, even
    // 4.4 degrees from the central meridian (UTM zone 51).
    for (int system = GeoConverter::TmWest; system <= GeoConverter::Utm51; ++system) {
        SCOPED_TRACE(system);
        const GeoConverter fwd(GeoConverter::Wgs84, GeoConverter::Geographic, GeoConverter::Wgs84, system);
        const GeoConverter inv(GeoConverter::Wgs84, system, GeoConverter::Wgs84, GeoConverter::Geographic);
        const auto grid = fwd.Convert(36.35, 127.38);
        const auto geo = inv.Convert(grid.y, grid.x);
        EXPECT_NEAR(geo.x, 127.38, 1e-7);
        EXPECT_NEAR(geo.y, 36.35, 1e-7);
    }
}

TEST(GeoConv, DatumShiftDirectionDependsOnEllipsoidOrder) {
    // WGS84 -> Bessel moves a point in Korea north-west by a few hundred metres
    // (the Tokyo datum offset), and the opposite converter undoes it.
    const GeoConverter toBessel(GeoConverter::Wgs84, GeoConverter::Geographic, GeoConverter::Bessel1841,
                            GeoConverter::Geographic);
    const GeoConverter toWgs(GeoConverter::Bessel1841, GeoConverter::Geographic, GeoConverter::Wgs84,
                         GeoConverter::Geographic);
    const auto b = toBessel.Convert(37.5665, 126.9780);
    const LatLon want = GeocentricShift({37.5665, 126.9780}, kWgsA, kWgsB, kBesselA, kBesselB,
                                        128.0, -481.0, -664.0);
    EXPECT_NEAR(b.x, want.lon, 1e-6);
    EXPECT_NEAR(b.y, want.lat, 1e-6);
    // The checks require the Bessel latitude to be below, and its longitude above, the WGS84
    // input.
    EXPECT_LT(b.y, 37.5665);
    EXPECT_GT(b.x, 126.9780);
    const auto w = toWgs.Convert(b.y, b.x);
    EXPECT_NEAR(w.x, 126.9780, 1e-6);
    EXPECT_NEAR(w.y, 37.5665, 1e-6);
}

TEST(GeoConv, PoleAndFailures) {
    const GeoConverter tm128ToGeo = GeoConverter::Tm128ToGeo();
    const GeoConverter besselGeo(GeoConverter::Bessel1841, GeoConverter::Katec, GeoConverter::Bessel1841,
                             GeoConverter::Geographic);
    // A northing beyond the pole gives the pole on the central meridian.
    const auto pole = besselGeo.Convert(1.0e7, 400000.0);
    EXPECT_DOUBLE_EQ(pole.y, 90.0);
    EXPECT_NEAR(pole.x, 128.0, 1e-9);
    const auto south = besselGeo.Convert(-2.0e7, 400000.0);
    EXPECT_DOUBLE_EQ(south.y, -90.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinity make Convert throw GeoConvError with the convergence message, and
    // TryConvert returns an empty optional in both directions instead.
    for (double bad : {nan, inf}) {
        try {
            tm128ToGeo.Convert(bad, 300000.0);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const GeoConvError &e) {
            EXPECT_STREQ(e.what(), "Latitude failed to converge");
        }
        EXPECT_FALSE(tm128ToGeo.TryConvert(bad, 300000.0).has_value());
        EXPECT_FALSE(GeoConverter::GeoToTm128().TryConvert(bad, 127.0).has_value());
    }
    // An ordinary KATEC point near Seoul still converts.
    EXPECT_TRUE(tm128ToGeo.TryConvert(552074.0, 309911.0).has_value());

    // The test expects invalid_argument for a first ellipsoid of 2 or −1 and for a target system
    // of 7.
    EXPECT_THROW(GeoConverter(2, 0, 0, 4), std::invalid_argument);
    EXPECT_THROW(GeoConverter(1, 0, 0, 7), std::invalid_argument);
    EXPECT_THROW(GeoConverter(-1, 0, 0, 4), std::invalid_argument);
}

TEST(Distance, StraightLineAndFailures) {
    // A plain Euclidean distance: (0,0) to (4,3) is 5, and offsets of 3000 and 4000 give 5000; a
    // NaN or infinite coordinate gives 0 instead of propagating.
    EXPECT_DOUBLE_EQ(Distance(0, 0, 4, 3), 5.0);
    EXPECT_DOUBLE_EQ(Distance(552074.32, 309911.69, 552074.32, 309911.69), 0.0);
    EXPECT_DOUBLE_EQ(Distance(600000, 400000, 597000, 404000), 5000.0);
    EXPECT_DOUBLE_EQ(Distance(std::numeric_limits<double>::quiet_NaN(), 0, 1, 1), 0.0);
    EXPECT_DOUBLE_EQ(Distance(0, std::numeric_limits<double>::infinity(), 1, 1), 0.0);
}

// Coordinates arrive as text; a customer at 0,0 or with an x of only four characters gives 0,
// while a store at 0,0 still measures.
TEST(Distance, FromStoreNeedsCustomerCoordinatesAndCutsToTwoDecimals) {
    struct Case {
        const char *sx, *sy, *cx, *cy;
        double want;
    };
    const std::array<Case, 5> cases{{
        {"300000", "500000", "303000", "504000", 5000.0},
        {"300000.009", "500000", "303000.0", "504000", 5000.0}, // .009 is cut, not rounded
        {"300000", "500000", "0", "0", 0.0},     // unknown customer position
        {"300000", "500000", "3030", "50400", 0.0}, // x of only 4 characters
        {"0", "0", "30000", "40000", 50000.0},   // an unknown store still measures
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cx);
        EXPECT_NEAR(StoreDistance(QString::fromLatin1(c.sx), QString::fromLatin1(c.sy),
                                  QString::fromLatin1(c.cx), QString::fromLatin1(c.cy)),
                    c.want, 1e-4);
    }
}
