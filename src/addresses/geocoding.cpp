/*
 * Turns two address lines into a KATEC position through the address-to-coordinate service.
 * GeocodeQuery rewrites and trims the lines, GeocodeUrl builds the GET request, and
 * Geocoder::lookup sends it and reads the body. ReadGeocodeReply parses the XML, converts the
 * first item's degrees with GeoConverter and keeps the result as text. GeocodeStoreAddress writes
 * a hit into the store's saved position, and StorePositionAtLogin geocodes only when no usable
 * position is known.
 */
#include "addresses/geocoding.h"

#include "addresses/geo_conv.h"
#include "core/logs.h"
#include "core/settings_rows.h"
#include "web/form_encoding.h"
#include "web/reply_reader.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>


#include <chrono>
#include <utility>

namespace geocoding {

namespace {

// One literal replacement, with both texts in UTF-8.
struct Rewrite {
    const char *from;
    const char *to;
};

// Entries are applied one after another, so no 'to' text should contain a later 'from' text, or it
// would be rewritten a second time.
const Rewrite kRewrites[] = {
    {"경기 안산시 상록구 팔곡일동", "경기 안산시 상록구 팔곡1동"},
    {"경기 안산시 상록구 팔곡이동", "경기 안산시 상록구 팔곡2동"},
    {"제주 제주시 도두일동", "제주 제주시 도두1동"},
    {"제주 제주시 도두이동", "제주 제주시 도두2동"},
    {"제주 제주시 도련일동", "제주 제주시 도련1동"},
    {"제주 제주시 도련이동", "제주 제주시 도련2동"},
    {"제주 제주시 삼도일동", "제주 제주시 삼도1동"},
    {"제주 제주시 삼도이동", "제주 제주시 삼도2동"},
    {"제주 제주시 삼양일동", "제주 제주시 삼양1동"},
    {"제주 제주시 삼양이동", "제주 제주시 삼양2동"},
    {"제주 제주시 삼양삼동", "제주 제주시 삼양3동"},
    {"제주 제주시 아라일동", "제주 제주시 아라1동"},
    {"제주 제주시 아라이동", "제주 제주시 아라2동"},
    {"제주 제주시 오라일동", "제주 제주시 오라1동"},
    {"제주 제주시 오라이동", "제주 제주시 오라2동"},
    {"제주 제주시 오라삼동", "제주 제주시 오라3동"},
    {"제주 제주시 외도일동", "제주 제주시 외도1동"},
    {"제주 제주시 외도이동", "제주 제주시 외도2동"},
    {"제주 제주시 용담일동", "제주 제주시 용담1동"},
    {"제주 제주시 용담이동", "제주 제주시 용담2동"},
    {"제주 제주시 용담삼동", "제주 제주시 용담3동"},
    {"제주 제주시 이도일동", "제주 제주시 이도1동"},
    {"제주 제주시 이도이동", "제주 제주시 이도2동"},
    {"제주 제주시 이호일동", "제주 제주시 이호1동"},
    {"제주 제주시 이호이동", "제주 제주시 이호2동"},
    {"제주 제주시 일도일동", "제주 제주시 일도1동"},
    {"제주 제주시 일도이동", "제주 제주시 일도2동"},
    {"제주 제주시 화북일동", "제주 제주시 화북1동"},
    {"제주 제주시 화북이동", "제주 제주시 화북2동"},
};

// A decimal text of up to 15 significant digits, cut to 15 characters.
QString CoordinateText(double v) {
    // Example: 123456.789012345678 gives "123456.789012346" (16 characters with the point), which
    // is cut to "123456.78901234".
    return QString::number(v, 'g', 15).left(15);
}

// The text of the child elements of one element, by name.
struct ItemTexts {
    // A field stays null when the item has no child element of that name.
    QString newAddress, lng, lat;
};

} // namespace

// Example: "제주 제주시 일도일동 1" becomes "제주 제주시 일도1동 1"; text that matches no entry comes back
// unchanged.
QString RewriteDistrictNames(const QString &line1) {
    QString text = line1;
    for (const Rewrite &r : kRewrites)
        text.replace(QString::fromUtf8(r.from), QString::fromUtf8(r.to));
    return text;
}

QString GeocodeQuery(const QString &line1, const QString &line2) {
    return (RewriteDistrictNames(line1.trimmed()).trimmed() + QLatin1Char(' ') + line2.trimmed()).trimmed();
}

QByteArray EncodeQueryText(const QString &text) {
    // The service's own escaping: more punctuation kept, lower-case hexadecimal digits.
    return web::PercentEncodePlus(text, "*@._-$!'()", true);
}

QUrl GeocodeUrl(const Endpoint &endpoint, const QString &key, const QString &query) {
    // The host goes in as raw UTF-8 and the port is always written, 443 included; only the key and
    // the query are escaped.
    QByteArray url = "https://" + endpoint.host.toUtf8();
    url += ':' + QByteArray::number(endpoint.port) + "/local/geo/addr2coord?apikey=" + EncodeQueryText(key) +
           "&output=xml&q=" + EncodeQueryText(query);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

GeocodeReading ReadGeocodeReply(const QByteArray &xml) {
    // The reading starts unparsed and without a hit, so every early return below gives that state
    // or "parsed, no hit".
    GeocodeReading reading;
    QXmlStreamReader r(xml);
    QString totalCount;
    std::optional<ItemTexts> first;
    bool sawRoot = false;
    // Paths are read relative to the document element ("channel").
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        // A document element other than "channel" is skipped whole, so no totalCount is read: the
        // reading is parsed but gets no hit.
        if (!sawRoot) {
            sawRoot = true;
            if (r.name() != QLatin1String("channel")) {
                r.skipCurrentElement();
            }
            continue;
        }
        // Later totalCount elements are ignored once one has given text.
        if (r.name() == QLatin1String("totalCount") && totalCount.isNull()) {
            totalCount = r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (r.name() == QLatin1String("item")) {
            ItemTexts texts;
            // Walks the item's direct children; reading each with IncludeChildElements flattens
            // any nested markup into text. Every item is consumed, so the reader stays in step,
            // but only the first is kept.
            while (r.readNextStartElement()) {
                const QString name = r.name().toString();
                const QString text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                if (name == QLatin1String("newAddress"))
                    texts.newAddress = text;
                else if (name == QLatin1String("lng"))
                    texts.lng = text;
                else if (name == QLatin1String("lat"))
                    texts.lat = text;
            }
            if (!first)
                first = texts;
        } else {
            // Any other element of the channel: its children are not looked at.
            r.skipCurrentElement();
        }
    }
    // A malformed document, or one with no element at all, is unparsed; everything past this point
    // is parsed, even without a hit.
    if (r.hasError() || !sawRoot)
        return reading;
    reading.parsed = true;

    bool countOk = false;
    // "3" gives 3. Empty, non-numeric or 0 gives no hit.
    const qlonglong count = totalCount.trimmed().toLongLong(&countOk);
    if (!countOk || count <= 0 || !first)
        return reading;

    bool lngOk = false;
    bool latOk = false;
    // The degree text is cut before parsing: "126.97835211111111" becomes "126.97835211111".
    const double lng = first->lng.trimmed().left(15).toDouble(&lngOk);
    const double lat = first->lat.trimmed().left(15).toDouble(&latOk);
    if (!lngOk || !latOk)
        return reading;
    // The converter takes latitude first, then longitude.
    const auto point = GeoConverter::GeoToTm128().TryConvert(lat, lng);
    if (!point)
        return reading;
    GeocodeHit hit;
    hit.x = CoordinateText(point->x);
    hit.y = CoordinateText(point->y);
    // Tests the cut texts, so the values checked are the ones stored.
    if (!(hit.x.toDouble() > 1000.0 && hit.y.toDouble() > 1000.0))
        return reading;
    // Example: "세종대로 110|..." keeps "세종대로 110" and splits it into ["세종대로", "110"]. With two blanks
    // the second word is empty, so buildingNo becomes "x".
    const QStringList words =
        first->newAddress.trimmed().section(QLatin1Char('|'), 0, 0).split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // value() gives an empty text for a missing word, which also becomes "x".
    hit.roadName = words.value(0).isEmpty() ? QStringLiteral("x") : words.value(0);
    hit.buildingNo = words.value(1).isEmpty() ? QStringLiteral("x") : words.value(1);
    reading.hit = hit;
    return reading;
}

} // namespace geocoding

Geocoder::Geocoder(Config config, QObject *parent)
    : QObject(parent), config_(std::move(config)), manager_(new QNetworkAccessManager(this)) {
    // Redirect replies are not followed automatically.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<geocoding::GeocodeReading> Geocoder::lookup(QString line1, QString line2) {
    if (line1.isEmpty())
        co_return geocoding::GeocodeReading{};
    const QString query = geocoding::GeocodeQuery(line1, line2);
    // The endpoint is resolved on each lookup, with 443 as the default port.
    const Endpoint endpoint = config_.resolve(QStringLiteral("geocode"), kHttpsPort);
    QNetworkRequest request(geocoding::GeocodeUrl(endpoint, config_.geocodeKey(), query));
    request.setSslConfiguration(web::WebClient::tlsConfiguration(config_.caFile()));
    // The reply is never taken from the HTTP cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The body is capped at kMaxReplyBytes and the wait at kTimeoutMs; a cancelled read returns
    // quietly, without a log entry.
    const web::ReplyRead read = co_await web::ReadReply(manager_->get(request), web::kMaxReplyBytes, kTimeoutMs);
    if (read.end == web::ReplyRead::End::Cancelled)
        co_return geocoding::GeocodeReading{};
    if (!read.ok()) {
        WriteInfoLog(QStringLiteral("GeocodeAddress: ") + read.failureText);
        co_return geocoding::GeocodeReading{};
    }
    const QByteArray &body = read.body;
    const geocoding::GeocodeReading reading = geocoding::ReadGeocodeReply(body);
    // An unparsed reply is logged but still returned; it never carries a hit.
    if (!reading.parsed)
        WriteInfoLog(QStringLiteral("GeocodeAddress: the reply is not a readable XML document"));
    co_return reading;
}

QCoro::Task<std::optional<geocoding::GeocodeHit>> GeocodeStoreAddress(Geocoder &geocoder, QSqlDatabase db,
                                                                       QString line1, QString line2) {
    const geocoding::GeocodeReading reading = co_await geocoder.lookup(line1, line2);
    if (!reading.hit)
        co_return std::nullopt;
    // The store position is written only on a hit.
    WriteStorePosition(db, reading.hit->x, reading.hit->y);
    co_return reading.hit;
}

QCoro::Task<StoreCoordinates> StorePositionAtLogin(Geocoder &geocoder, QSqlDatabase db, QString storeX,
                                                   QString storeY, QString addr1, QString addr2) {
    // Both tests mean at least 4 characters. Example: "1234"/"5678" is written as it is;
    // "123"/"5678" falls through to geocoding.
    if (storeX.size() >= 4 && storeY.size() > 3) {
        WriteStorePosition(db, storeX, storeY);
        co_return StoreCoordinates{storeX, storeY};
    }
    const auto hit = co_await GeocodeStoreAddress(geocoder, db, addr1, addr2);
    if (!hit)
        co_return StoreCoordinates{storeX, storeY};
    co_return StoreCoordinates{hit->x, hit->y};
}
