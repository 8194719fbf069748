#include "addresses/map_rules.h"

#include "addresses/geo_conv.h"
#include "core/numbers.h"
#include "core/wire_text.h"

#include <QStringList>

namespace map {

namespace {

// A sub number is written only when it is a number above 0; an unreadable one counts as none.
bool HasSubNumber(const QString &text) {
    const std::optional<int> n = TryToInt(text);
    return n && *n > 0;
}

QString Quoted(const QString &text) { return QStringLiteral("'") + text + QStringLiteral("'"); }

} // namespace

QString DegreesText(double degrees) { return QString::number(degrees, 'g', 15); }

std::optional<MapPoint> MapPointOf(const GeoConverter &tm128ToGeo, const QString &x, const QString &y) {
    bool okX = false;
    bool okY = false;
    const double easting = x.trimmed().toDouble(&okX);
    const double northing = y.trimmed().toDouble(&okY);
    if (!okX || !okY)
        return std::nullopt;
    // The converter takes (northing, easting) and gives (longitude, latitude).
    const std::optional<GeoConverter::Point> geo = tm128ToGeo.TryConvert(northing, easting);
    if (!geo)
        return std::nullopt;
    return MapPoint{DegreesText(geo->y), DegreesText(geo->x)};
}

QString AddMarkerStatement(const MapPoint &point, MarkerKind kind) {
    const QString which = kind == MarkerKind::Store ? QStringLiteral("'0'") : QStringLiteral("'1'");
    return QStringLiteral("addMarker( ") + Quoted(point.lat) + QStringLiteral(", ") + Quoted(point.lon) +
           QStringLiteral(", '1' , ") + which + QStringLiteral(" );");
}

QString CenterHouseStatement(const MapPoint &point) {
    return QStringLiteral("centerHouse( ") + Quoted(point.lat) + QStringLiteral(", ") + Quoted(point.lon) +
           QStringLiteral(" );");
}

std::optional<CentreAddress> ReadCentreAddress(const QString &title) {
    const QString line = title.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    // The fields by position: a page may leave a missing sub number empty, and skipping
    // empty fields (as the wire splitter does) would move the road name into its place.
    const QStringList fields = line.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    auto field = [&fields](int i) { return fields.value(i).trimmed(); };

    const bool mountain = field(1) == QLatin1String("Y");
    const QString sub = HasSubNumber(field(3)) ? QStringLiteral("-") + field(3) : QString();
    CentreAddress a;
    a.lot = (mountain ? QStringLiteral("산") : QString()) + field(2) + sub;
    // The page writes a mountain lot with a blank after "산".
    const QString lotAsWritten = (mountain ? QStringLiteral("산 ") : QString()) + field(2) + sub;
    QString area = field(0);
    if (!lotAsWritten.isEmpty())
        area.remove(lotAsWritten);
    a.area = area.trimmed();

    a.roadName = field(4);
    a.buildingNo = field(5) + (HasSubNumber(field(6)) ? QStringLiteral("-") + field(6) : QString());
    a.roadSearch = (a.roadName + QLatin1Char(' ') + a.buildingNo).trimmed();
    a.point = MapPoint{DegreesText(ToFloatTruncated(field(7), 5)), DegreesText(ToFloatTruncated(field(8), 5))};
    return a;
}

} // namespace map
