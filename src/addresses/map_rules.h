#pragma once
// The statements the map page is driven with, and the reading of the address it reports
// for the point at the map's centre. Plain functions: no page, no widgets.

#include <QString>

#include <optional>

class GeoConverter;

namespace map {

// Where the order web server serves the map page.
inline const QString kMapPagePath = QStringLiteral("/api/daum/dmap.html");

inline const QString kZoomInStatement = QStringLiteral("_zoomIn();");
inline const QString kZoomOutStatement = QStringLiteral("_zoomOut();");
inline const QString kCoordsToAddrStatement = QStringLiteral("coordsToAddr();");

// The box shown when the page reports no address for the map's centre.
inline const QString kCentreAddressCaption = QStringLiteral("지도에서 주소등록");
inline const QString kMoveMapFirstText =
    QStringLiteral("지도를 이동시킨 후 확인하세요.\r오른쪽 마우스 또는 왼쪽마우스 클릭상태에서 드래그하여 이동할 수 있습니다.");

// The map panel's height when the map is on, in pixels.
constexpr int kMapPanelHeight = 200;

// A position on the map: latitude and longitude in degrees, as decimal texts.
struct MapPoint {
    QString lat, lon;
    bool operator==(const MapPoint &) const = default;
};

enum class MarkerKind { Store, Customer };

// A number of degrees as the statements carry it (up to 15 significant digits).
QString DegreesText(double degrees);

// The KATEC ("tm128") position x, y converted with the given converter (KATEC to WGS84);
// nothing when a text is not a number or the conversion fails.
std::optional<MapPoint> MapPointOf(const GeoConverter &tm128ToGeo, const QString &x, const QString &y);

// "addMarker( '<lat>', '<lon>', '1' , '0' );" for the store, ... '1' , '1' ); for the customer.
QString AddMarkerStatement(const MapPoint &point, MarkerKind kind);
// "centerHouse( '<lat>', '<lon>' );"
QString CenterHouseStatement(const MapPoint &point);

// What the order form takes from the address the page reports for the map's centre.
struct CentreAddress {
    QString area;       // txt_addr1: the full lot address with the lot taken out
    QString lot;        // txt_addr2: "12-3", "산12-3"
    QString roadName;   // the road name of the order's draft
    QString buildingNo; // the building number of the draft: "201", "201-4"
    QString roadSearch; // edt_search_juso1: road name and building number
    MapPoint point;     // the centre, each degree value cut to 5 decimals
};

// Reads the document title after "coordsToAddr();": nine "|"-separated fields (full lot
// address, "Y" for a mountain lot, main and sub lot number, road name, building main and
// sub number, latitude, longitude). Nothing for an empty (or blank) title. A lot or
// building sub number of 0 (or none) adds nothing; the lot is written without a blank
// after "산", and the area is the full address with the lot as the page writes it ("산 "
// with a blank) removed.
std::optional<CentreAddress> ReadCentreAddress(const QString &title);

} // namespace map
