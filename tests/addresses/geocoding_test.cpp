// Geocoding without the network: the district rewrites, the query encoding and the
// reading of the service's XML replies.

#include "addresses/geo_conv.h"
#include "addresses/geocoding.h"

#include <gtest/gtest.h>

using namespace geocoding;

namespace {

// Builds a whole reply: XML declaration, a channel with a title, then the totalCount taken as raw
// text so a non-number can be tried, then the item markup appended as given, all as UTF-8 bytes.
QByteArray ReplyOf(const QString &count, const QString &item) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><channel><title>t</title><totalCount>") +
            count + QStringLiteral("</totalCount>") + item + QStringLiteral("</channel>"))
        .toUtf8();
}

// One item with lng, lat and newAddress; an empty newAddress yields an empty element, which the
// noRoad case relies on.
QString Item(const QString &lng, const QString &lat, const QString &newAddress) {
    return QStringLiteral("<item><title>x</title><newAddress>") + newAddress + QStringLiteral("</newAddress><lng>") +
           lng + QStringLiteral("</lng><lat>") + lat + QStringLiteral("</lat></item>");
}

// Both parts are trimmed, district names are rewritten, and the parts are joined by one space; an
// empty building part leaves no trailing space.
TEST(Geocoding, DistrictNamesAndQuery) {
    EXPECT_EQ(GeocodeQuery(QStringLiteral(" 제주 제주시 일도일동 "), QStringLiteral(" 1234-5 ")),
              QStringLiteral("제주 제주시 일도1동 1234-5"));
    EXPECT_EQ(RewriteDistrictNames(QStringLiteral("경기 안산시 상록구 팔곡이동")),
              QStringLiteral("경기 안산시 상록구 팔곡2동"));
    EXPECT_EQ(RewriteDistrictNames(QStringLiteral("제주 제주시 삼양삼동")), QStringLiteral("제주 제주시 삼양3동"));
    // Only the listed districts change.
    EXPECT_EQ(RewriteDistrictNames(QStringLiteral("서울 중구 일도일동")), QStringLiteral("서울 중구 일도일동"));
    EXPECT_EQ(GeocodeQuery(QStringLiteral("서울 강남구 역삼동"), QString()), QStringLiteral("서울 강남구 역삼동"));
}

TEST(Geocoding, QueryEncoding) {
    // Letters, digits and *@._-$!'() pass through unchanged and a space becomes '+'.
    EXPECT_EQ(EncodeQueryText(QStringLiteral("a Z9*@._-$!'()")), QByteArray("a+Z9*@._-$!'()"));
    // Anything else is percent-escaped byte by byte from its UTF-8 form in lowercase hex: the
    // syllable gives three escapes and & = # give %26 %3d %23.
    EXPECT_EQ(EncodeQueryText(QStringLiteral("동 1-2&q=#")), QByteArray("%eb%8f%99+1-2%26q%3d%23"));
    // With the endpoint's third field true the scheme is https; in the encoded URL the escapes of
    // q are uppercase.
    const QUrl url = GeocodeUrl(Endpoint{QStringLiteral("127.0.0.1"), 4443, true}, QStringLiteral("abc"),
                                QStringLiteral("역삼동 600"));
    EXPECT_EQ(url.toEncoded(), QByteArray("https://127.0.0.1:4443/local/geo/addr2coord?apikey=abc&output=xml&q="
                                          "%EC%97%AD%EC%82%BC%EB%8F%99+600"));
}

TEST(Geocoding, ReadsTheReply) {
    // Two items: only the first, with a padded and over-long longitude, is expected to be used.
    const GeocodeReading found = ReadGeocodeReply(
        ReplyOf(QStringLiteral("2"), Item(QStringLiteral(" 127.0365123456789012 "), QStringLiteral("37.5006"),
                                        QStringLiteral("테헤란로 152|역삼동 737")) +
                                       Item(QStringLiteral("126.9"), QStringLiteral("37.4"), QStringLiteral("x 1"))));
    ASSERT_TRUE(found.parsed);
    ASSERT_TRUE(found.hit.has_value());
    // The expected grid point comes from the longitude cut to 127.036512345678, and the 0.01
    // tolerance absorbs that shortening.
    const auto expected = GeoConverter::GeoToTm128().Convert(37.5006, 127.036512345678);
    EXPECT_NEAR(found.hit->x.toDouble(), expected.x, 0.01);
    EXPECT_NEAR(found.hit->y.toDouble(), expected.y, 0.01);
    EXPECT_LE(found.hit->x.size(), 15);
    // From "테헤란로 152|역삼동 737" the expected road name is the text before the first space and the
    // building number the text between it and '|'.
    EXPECT_EQ(found.hit->roadName, QStringLiteral("테헤란로"));
    EXPECT_EQ(found.hit->buildingNo, QStringLiteral("152"));

    const GeocodeReading noRoad = ReadGeocodeReply(
        ReplyOf(QStringLiteral("1"), Item(QStringLiteral("127.03"), QStringLiteral("37.50"), QString())));
    // An empty newAddress still gives a hit, with "x" in both road fields.
    ASSERT_TRUE(noRoad.hit.has_value());
    EXPECT_EQ(noRoad.hit->roadName, QStringLiteral("x"));
    EXPECT_EQ(noRoad.hit->buildingNo, QStringLiteral("x"));

    struct Case {
        const char *what;
        QByteArray xml;
        bool parsed;
    };
    // In every case there is no hit; parsed says only whether the bytes could be read as XML at
    // all.
    const Case misses[] = {
        {"totalCount 0", ReplyOf(QStringLiteral("0"), QString()), true},
        {"totalCount not a number", ReplyOf(QStringLiteral("many"), Item("127", "37.5", "a 1")), true},
        {"count without item", ReplyOf(QStringLiteral("1"), QString()), true},
        {"lat missing", ReplyOf(QStringLiteral("1"), QStringLiteral("<item><lng>127.0</lng></item>")), true},
        {"near the grid origin", ReplyOf(QStringLiteral("1"), Item("123.2", "33.0", "a 1")), true},
        {"html page", QByteArray("<html><body><p>error</body></html>"), false},
        {"truncated", QByteArray("<channel><totalCount>1</totalCount><item><lng>127"), false},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : misses) {
        const GeocodeReading r = ReadGeocodeReply(c.xml);
        EXPECT_EQ(r.parsed, c.parsed) << c.what;
        EXPECT_FALSE(r.hit.has_value()) << c.what;
    }
}

} // namespace
