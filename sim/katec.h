#pragma once
// WGS84 longitude/latitude to the KATEC ("tm128") plane of the agency's positions:
// a Molodensky datum shift to the Bessel ellipsoid, then a transverse Mercator
// projection centred on 128 degrees east.

struct KatecPoint {
    double x = 0;
    double y = 0;
};

KatecPoint Wgs84ToKatec(double latitudeDeg, double longitudeDeg);
