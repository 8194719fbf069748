#pragma once
// Turning an address into a KATEC ("tm128") position through the public
// address-to-coordinate service (HTTPS GET, XML reply, WGS84 degrees), and the store's
// own position at login. Lookups are asynchronous: the window keeps running while the
// service answers.

#include "core/config.h"

#include <QByteArray>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace geocoding {

// The agency's area names write some districts with Korean numerals ("일도일동") where
// the service expects digits ("일도1동"); every occurrence is rewritten, in table order.
QString RewriteDistrictNames(const QString &line1);

// The query text: the rewritten, trimmed line 1, a blank and the trimmed line 2, trimmed.
QString GeocodeQuery(const QString &line1, const QString &line2);

// UTF-8 bytes form-encoded: letters, digits and * @ . _ - $ ! ' ( ) unchanged, a blank
// as "+", every other byte as "%" with two lower-case hexadecimal digits.
QByteArray EncodeQueryText(const QString &text);

// https://<endpoint>/local/geo/addr2coord?apikey=<key>&output=xml&q=<query>
QUrl GeocodeUrl(const Endpoint &endpoint, const QString &key, const QString &query);

// A position found by the service, already in KATEC text (up to 15 significant digits,
// cut to 15 characters), with the road name and building number of its new address
// ("x" when missing).
struct GeocodeHit {
    QString x, y;
    QString roadName, buildingNo;
};

struct GeocodeReading {
    bool parsed = false;           // the reply was a readable XML document
    std::optional<GeocodeHit> hit; // a position with x and y above 1000
};

// Reads the service's reply: "channel/totalCount" above 0, then the first
// "channel/item" with "newAddress", "lng" and "lat". Never throws.
GeocodeReading ReadGeocodeReply(const QByteArray &xml);

} // namespace geocoding

class Geocoder : public QObject {
    Q_OBJECT
public:
    // The service has no time-out of its own; this bound keeps a hung connection from
    // leaving the order form waiting for ever.
    static constexpr int kTimeoutMs = 15000;
    static constexpr int kHttpsPort = 443;

    explicit Geocoder(Config config, QObject *parent = nullptr);

    const Config &config() const { return config_; }

    // Looks the two address lines up. An empty line 1 asks nothing and gives an
    // unparsed, empty reading. A failure of any kind gives no hit.
    QCoro::Task<geocoding::GeocodeReading> lookup(QString line1, QString line2);

private:
    Config config_;
    QNetworkAccessManager *manager_;
};

// The store's own address (purpose "1"): on a hit the "company"/"tm128" row is updated
// and the position returned.
QCoro::Task<std::optional<geocoding::GeocodeHit>> GeocodeStoreAddress(Geocoder &geocoder, QSqlDatabase db,
                                                                       QString line1, QString line2);

// The store position at login: a known position (x at least 4 characters, y more than
// 3) is written to "company"/"tm128" as it is; otherwise the store's address is
// geocoded. Gives the position the store has afterwards (the old one when the lookup
// found nothing).
struct StoreCoordinates {
    QString x, y;
};
QCoro::Task<StoreCoordinates> StorePositionAtLogin(Geocoder &geocoder, QSqlDatabase db, QString storeX,
                                                 QString storeY, QString addr1, QString addr2);
