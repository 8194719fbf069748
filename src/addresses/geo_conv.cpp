/*
 * Converts a point between geographic coordinates and the transverse Mercator grids on either
 * ellipsoid. Each side's ellipsoid and projection constants are worked out once in the
 * constructor; Convert then takes the point from the source grid to geographic radians, shifts the
 * datum when the two ellipsoids differ, and projects it onto the target grid. A series that does
 * not settle or a result that is not finite ends in GeoConvError, which TryConvert turns into an
 * empty result.
 */
#include "addresses/geo_conv.h"

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.1415926535897932385;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
// A latitude step at or below this, in radians, ends the footpoint iteration; seven steps without
// reaching it count as failure.
constexpr double kConvergence = 1e-10;
constexpr int kMaxIterations = 7;

struct EllipsoidAxes {
    double a;
    double b;
};

constexpr std::array<EllipsoidAxes, 2> kEllipsoids{{
    {6377397.155, 6356078.96325}, // Bessel 1841
    {6378137.0, 6356752.3142},    // WGS84
}};

struct SystemParams {
    double k0;
    double lon0; // radians
    double lat0; // radians
    double fe;
    double fn;
};

// The 38° N origin latitude of the TM belts and KATEC, in radians; the UTM systems start at the
// equator.
constexpr double kLat38 = 0.663225115757845;
constexpr std::array<SystemParams, 7> kSystems{{
    {1.0, 0.0, 0.0, 0.0, 0.0},                            // geographic
    {1.0, 2.18171200985643, kLat38, 200000.0, 500000.0},  // TM west belt
    {1.0, 2.21661859489632, kLat38, 200000.0, 500000.0},  // TM central belt
    {1.0, 2.2515251799362, kLat38, 200000.0, 500000.0},   // TM east belt
    {0.9999, 2.23402144255274, kLat38, 400000.0, 600000.0}, // KATEC
    {0.9996, 2.25147473507269, 0.0, 500000.0, 0.0},       // UTM zone 52
    {0.9996, 2.14675497995303, 0.0, 500000.0, 0.0},       // UTM zone 51
}};

// Shift from Bessel to WGS84 geocentric axes is the negative of this; the factor is
// (source ellipsoid index - target ellipsoid index).
constexpr double kShiftX = 128.0;
constexpr double kShiftY = -481.0;
constexpr double kShiftZ = -664.0;

} // namespace

GeoConverter::GeoConverter(int sourceEllipsoid, int sourceSystem, int targetEllipsoid, int targetSystem)
    : source_(makeSide(sourceEllipsoid, sourceSystem)),
      target_(makeSide(targetEllipsoid, targetSystem)) {}

GeoConverter::Side GeoConverter::makeSide(int ellipsoid, int system) {
    if (ellipsoid < 0 || ellipsoid >= static_cast<int>(kEllipsoids.size()))
        throw std::invalid_argument("unknown ellipsoid index");
    if (system < 0 || system >= static_cast<int>(kSystems.size()))
        throw std::invalid_argument("unknown coordinate system index");
    const EllipsoidAxes &e = kEllipsoids[static_cast<size_t>(ellipsoid)];
    const SystemParams &p = kSystems[static_cast<size_t>(system)];
    Side s{};
    s.ellipsoid = ellipsoid;
    s.system = system;
    s.a = e.a;
    s.b = e.b;
    // es is the first eccentricity squared, 1 - (b/a)², and esp the second, es / (1 - es).
    s.es = 1.0 - (e.b / e.a) * (e.b / e.a);
    s.esp = s.es / (1.0 - s.es);
    // e0 to e3 are the coefficients of the meridian arc series in meridian(), each a power series
    // in es.
    s.e0 = 1.0 - s.es / 4.0 * (1.0 + s.es / 16.0 * (3.0 + 1.25 * s.es));
    s.e1 = 0.375 * s.es * (1.0 + 0.25 * s.es * (1.0 + 0.46875 * s.es));
    s.e2 = 0.05859375 * s.es * s.es * (1.0 + 0.75 * s.es);
    s.e3 = s.es * s.es * s.es * (35.0 / 3072.0);
    s.k0 = p.k0;
    s.lon0 = p.lon0;
    s.lat0 = p.lat0;
    s.fe = p.fe;
    s.fn = p.fn;
    // ml0 is the meridian arc at the origin latitude; the projections measure northing from it, so
    // it is 0 for the UTM systems.
    s.ml0 = meridian(s, p.lat0);
    return s;
}

// Meridian arc length in metres from the equator to latitude phi (radians).
double GeoConverter::meridian(const Side &s, double phi) {
    return s.a * (s.e0 * phi - s.e1 * std::sin(2.0 * phi) + s.e2 * std::sin(4.0 * phi) -
                  s.e3 * std::sin(6.0 * phi));
}

GeoConverter::Point GeoConverter::Convert(double latOrY, double lonOrX) const {
    // A geographic source is taken as degrees and only converted to radians; a projected one goes
    // through the inverse projection.
    Geo g = source_.system == Geographic ? Geo{latOrY * kDegToRad, lonOrX * kDegToRad}
                                         : inverseTm(source_, latOrY, lonOrX);
    if (source_.ellipsoid != target_.ellipsoid)
        g = datumShift(g);
    // For a geographic target the longitude goes to x and the latitude to y, so the result is
    // (lon, lat) although the input was (lat, lon).
    const Point out = target_.system == Geographic ? Point{g.lon * kRadToDeg, g.lat * kRadToDeg}
                                                   : forwardTm(target_, g);
    // A non-finite geographic input passes through without any iteration, so this check is what
    // turns it into GeoConvError.
    if (!std::isfinite(out.x) || !std::isfinite(out.y))
        throw GeoConvError("Coordinate conversion gave no finite result");
    return out;
}

std::optional<GeoConverter::Point> GeoConverter::TryConvert(double latOrY, double lonOrX) const {
    try {
        return Convert(latOrY, lonOrX);
    } catch (const GeoConvError &) {
        return std::nullopt;
    }
}

GeoConverter::Geo GeoConverter::inverseTm(const Side &s, double y, double x) const {
    const double xp = x - s.fe;
    const double yp = y - s.fn;
    // The arc length the footpoint latitude must have, expressed as a fraction of the semi-major
    // axis, from the northing measured back from the origin.
    const double m = (s.ml0 + yp / s.k0) / s.a;

    double phi = m;
    bool converged = false;
    for (int i = 0; i < kMaxIterations; ++i) {
        // Fixed-point step that inverts meridian() for phi; a NaN input makes every delta NaN,
        // which never passes the test below, so it ends in the exception.
        const double delta = (m + s.e1 * std::sin(2.0 * phi) - s.e2 * std::sin(4.0 * phi) +
                              s.e3 * std::sin(6.0 * phi)) / s.e0 - phi;
        phi += delta;
        if (std::fabs(delta) <= kConvergence) {
            converged = true;
            break;
        }
    }
    if (!converged)
        throw GeoConvError("Latitude failed to converge");

    // At or beyond a pole tan(phi) is unusable, so the pole on the side of the northing is
    // returned with the central meridian.
    if (std::fabs(phi) >= kPi / 2.0)
        return {yp < 0.0 ? -kPi / 2.0 : kPi / 2.0, s.lon0};

    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double tanPhi = std::tan(phi);
    const double c = s.esp * cosPhi * cosPhi;
    const double cs = c * c;
    const double t = tanPhi * tanPhi;
    const double ts = t * t;
    const double con = 1.0 - s.es * sinPhi * sinPhi;
    const double n = s.a / std::sqrt(con);
    const double r = n * (1.0 - s.es) / con;
    // d is the easting from the false easting in units of the scaled radius of curvature; the
    // series below are in its powers.
    const double d = xp / (n * s.k0);
    const double ds = d * d;

    const double lat = phi - (n * tanPhi * ds / r) *
        (0.5 - ds / 24.0 * (5.0 + 3.0 * t + 10.0 * c - 4.0 * cs - 9.0 * s.esp -
                            ds / 30.0 * (61.0 + 90.0 * t + 298.0 * c + 45.0 * ts -
                                         252.0 * s.esp - 3.0 * cs)));
    const double lon = s.lon0 + d * (1.0 - ds / 6.0 * (1.0 + 2.0 * t + c -
                                     ds / 20.0 * (5.0 - 2.0 * c + 28.0 * t - 3.0 * cs +
                                                  8.0 * s.esp + 24.0 * ts))) / cosPhi;
    return {lat, lon};
}

GeoConverter::Point GeoConverter::forwardTm(const Side &s, Geo g) const {
    const double sinPhi = std::sin(g.lat);
    const double cosPhi = std::cos(g.lat);
    const double tanPhi = std::tan(g.lat);
    // Longitude from the central meridian in radians; a point far from it makes the series less
    // accurate without failing.
    const double dl = g.lon - s.lon0;
    const double a = cosPhi * dl;
    const double as = a * a;
    const double c = s.esp * cosPhi * cosPhi;
    const double t = tanPhi * tanPhi;
    const double n = s.a / std::sqrt(1.0 - s.es * sinPhi * sinPhi);

    const double x = s.k0 * n * a * (1.0 + as / 6.0 * (1.0 - t + c + as / 20.0 *
                         (5.0 - 18.0 * t + t * t + 72.0 * c - 58.0 * s.esp))) + s.fe;
    // The northing adds the arc from the origin latitude, so a point on the origin latitude and
    // central meridian gives exactly the false northing.
    const double y = s.k0 * (meridian(s, g.lat) - s.ml0 + n * tanPhi * as *
                         (0.5 + as / 24.0 * (5.0 - t + 9.0 * c + 4.0 * c * c + as / 30.0 *
                              (61.0 - 58.0 * t + t * t + 600.0 * c - 330.0 * s.esp)))) + s.fn;
    return {x, y};
}

GeoConverter::Geo GeoConverter::datumShift(Geo g) const {
    const double factor = static_cast<double>(source_.ellipsoid - target_.ellipsoid);
    const double dx = kShiftX * factor;
    const double dy = kShiftY * factor;
    const double dz = kShiftZ * factor;

    const double a = source_.a;
    const double es = source_.es;
    // t is the source b/a, so df equals the target flattening minus the source flattening.
    const double t = source_.b / source_.a;
    const double da = target_.a - source_.a;
    const double df = t - target_.b / target_.a;

    const double sinPhi = std::sin(g.lat);
    const double cosPhi = std::cos(g.lat);
    const double sinLam = std::sin(g.lon);
    const double cosLam = std::cos(g.lon);
    // The curvature radii are taken on the source ellipsoid: rm along the meridian, rn along the
    // prime vertical.
    const double w = 1.0 - es * sinPhi * sinPhi;
    const double rm = a * (1.0 - es) / std::pow(w, 1.5);
    const double rn = a / std::sqrt(w);

    const double dLat = (-dx * sinPhi * cosLam - dy * sinPhi * sinLam + dz * cosPhi +
                         da * rn * es * sinPhi * cosPhi / a +
                         df * (rm / t + rn * t) * sinPhi * cosPhi) / rm;
    // Only latitude and longitude are shifted; no height enters, so the height change is not
    // computed.
    const double dLon = (-dx * sinLam + dy * cosLam) / (rn * cosPhi);
    return {g.lat + dLat, g.lon + dLon};
}
