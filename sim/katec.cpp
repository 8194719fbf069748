/*
 * Converts WGS84 latitude and longitude in degrees to KATEC plane coordinates in metres. The point
 * is first moved onto the Bessel ellipsoid by a Molodensky shift working in radians, then
 * projected with transverse Mercator series around the KATEC origin. MeridianDistance serves the
 * northing, and EccentricitySquared is used by all the steps.
 */
#include "katec.h"

#include <cmath>

namespace {

constexpr double kPi = 3.1415926535897932385;

struct Ellipsoid {
    double a;
    double b;
};
constexpr Ellipsoid kBessel{6377397.155, 6356078.96325};
constexpr Ellipsoid kWgs84{6378137.0, 6356752.3142};

// KATEC: scale 0.9999, origin 128 E / 38 N, false easting 400000, false northing 600000.
constexpr double kK0 = 0.9999;
// 128 degrees and 38 degrees converted to radians.
constexpr double kLon0 = 2.23402144255274;
constexpr double kLat0 = 0.663225115757845;
constexpr double kFalseEasting = 400000;
constexpr double kFalseNorthing = 600000;

double EccentricitySquared(const Ellipsoid &e) { return 1 - (e.b / e.a) * (e.b / e.a); }

// Series for the arc length along the meridian from the equator to latitude phi, in metres.
double MeridianDistance(const Ellipsoid &e, double phi) {
    const double es = EccentricitySquared(e);
    const double e0 = 1 - es / 4 * (1 + es / 16 * (3 + 1.25 * es));
    const double e1 = 0.375 * es * (1 + 0.25 * es * (1 + 0.46875 * es));
    const double e2 = 0.05859375 * es * es * (1 + 0.75 * es);
    const double e3 = es * es * es * 0.011393229166666666667;
    return e.a * (e0 * phi - e1 * std::sin(2 * phi) + e2 * std::sin(4 * phi) - e3 * std::sin(6 * phi));
}

// WGS84 to Bessel: shift (128, -481, -664) metres.
void Molodensky(double &phi, double &lambda) {
    const Ellipsoid &src = kWgs84;
    const Ellipsoid &dst = kBessel;
    const double dX = 128, dY = -481, dZ = -664;
    const double es = EccentricitySquared(src);
    const double t = src.b / src.a;
    const double da = dst.a - src.a;
    const double df = t - dst.b / dst.a;
    const double s = std::sin(phi), c = std::cos(phi);
    // rm is the meridian radius of curvature and rn the prime vertical radius, both at the input
    // latitude.
    const double rm = src.a * (1 - es) / std::pow(1 - es * s * s, 1.5);
    const double rn = src.a / std::sqrt(1 - es * s * s);
    const double newPhi = phi
        + (-dX * s * std::cos(lambda) - dY * s * std::sin(lambda) + dZ * c
           + da * rn * es * s * c / src.a + df * (rm / t + rn * t) * s * c) / rm;
    const double newLambda = lambda + (-dX * std::sin(lambda) + dY * std::cos(lambda)) / (rn * c);
    // Both results are assigned only after both are computed, so the longitude term still uses the
    // original latitude.
    phi = newPhi;
    lambda = newLambda;
}

} // namespace

KatecPoint Wgs84ToKatec(double latitudeDeg, double longitudeDeg) {
    double phi = latitudeDeg * kPi / 180;
    double lambda = longitudeDeg * kPi / 180;
    Molodensky(phi, lambda);

    const Ellipsoid &e = kBessel;
    const double es = EccentricitySquared(e);
    const double esp = es / (1 - es);
    const double dl = lambda - kLon0;
    const double a = std::cos(phi) * dl;
    const double a2 = a * a;
    const double c = esp * std::cos(phi) * std::cos(phi);
    const double t = std::tan(phi) * std::tan(phi);
    const double n = e.a / std::sqrt(1 - es * std::sin(phi) * std::sin(phi));
    KatecPoint p;
    p.x = kK0 * n * a * (1 + a2 / 6 * (1 - t + c + a2 / 20 * (5 - 18 * t + t * t + 72 * c - 58 * esp)))
        + kFalseEasting;
    // The arc to the origin latitude is subtracted, so a Bessel point at exactly 128 E, 38 N gives
    // dl = 0 and lands on (400000, 600000).
    p.y = kK0 * (MeridianDistance(e, phi) - MeridianDistance(e, kLat0)
                 + n * std::tan(phi) * a2
                       * (0.5 + a2 / 24 * (5 - t + 9 * c + 4 * c * c
                                           + a2 / 30 * (61 - 58 * t + t * t + 600 * c - 330 * esp))))
        + kFalseNorthing;
    return p;
}
