#pragma once
// Conversion between geographic coordinates and the transverse Mercator grids used in
// Korea, on the Bessel 1841 and WGS84 ellipsoids, with a three-parameter Molodensky
// datum shift between the two. Positions of the program are KATEC ("tm128") metres on
// Bessel; the geocoding service and the map speak WGS84 degrees.

#include <optional>
#include <stdexcept>

// Raised by GeoConverter::Convert when the inverse projection does not settle ("Latitude
// failed to converge"), e.g. for a non-finite input. Callers treat it like any other
// failed lookup.
class GeoConvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GeoConverter {
public:
    // Ellipsoid indices.
    enum Ellipsoid { Bessel1841 = 0, Wgs84 = 1 };
    // Coordinate system indices.
    enum System {
        Geographic = 0, // degrees
        TmWest = 1,     // TM west belt (125°00'10.405" E, 38° N)
        TmCentral = 2,  // TM central belt (127°00'10.405" E, 38° N)
        TmEast = 3,     // TM east belt (129°00'10.405" E, 38° N)
        Katec = 4,      // KATEC, "tm128" (128° E, 38° N, k0 0.9999)
        Utm52 = 5,      // UTM zone 52 (129° E)
        Utm51 = 6,      // UTM zone 51 (123° E)
    };

    // The result of Convert: for a geographic target x is the longitude and y the
    // latitude in degrees; for a projected target the easting and northing in metres.
    struct Point {
        double x;
        double y;
    };

    // Throws std::invalid_argument for an index outside the tables above.
    GeoConverter(int sourceEllipsoid, int sourceSystem, int targetEllipsoid, int targetSystem);

    // WGS84 degrees to Bessel KATEC, and back: the program's two converters.
    static GeoConverter GeoToTm128() { return GeoConverter(Wgs84, Geographic, Bessel1841, Katec); }
    static GeoConverter Tm128ToGeo() { return GeoConverter(Bessel1841, Katec, Wgs84, Geographic); }

    // Input: (latitude, longitude) in degrees for a geographic source, (northing y,
    // easting x) in metres for a projected one. Throws GeoConvError when the inverse
    // projection does not converge.
    Point Convert(double latOrY, double lonOrX) const;
    // The same, with nothing instead of the exception.
    std::optional<Point> TryConvert(double latOrY, double lonOrX) const;

private:
    // Constants of one side (ellipsoid and system), prepared once.
    struct Side {
        int ellipsoid;
        int system;
        double a, b, es, esp, e0, e1, e2, e3, ml0;
        double k0, lon0, lat0, fe, fn;
    };
    static Side makeSide(int ellipsoid, int system);
    static double meridian(const Side &s, double phi);

    struct Geo {
        double lat;
        double lon;
    };
    Geo inverseTm(const Side &s, double y, double x) const;
    Point forwardTm(const Side &s, Geo g) const;
    Geo datumShift(Geo g) const;

    Side source_;
    Side target_;
};
