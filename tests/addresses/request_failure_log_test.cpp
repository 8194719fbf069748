// A failed geocoding or road-name request is logged by action, status and host only:
// the request's address holds the service key and the address asked for, which stay
// out of the info log.

#include "addresses/geocoding.h"
#include "addresses/road_search.h"
#include "core/config.h"
#include "core/paths.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "web/form_encoding.h"

#include <QFile>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The key and the street are the two values that must never reach the info log.
const QString kKey = QStringLiteral("U2VjcmV0S2V5MjAyNjEyMTU");
const QString kStreet = QStringLiteral("역삼로");

// The log is read whole. When the file cannot be opened the text is empty, which passes
// ExpectNoSecrets but fails the line checks of LinesOf.
QString InfoLog() {
    QFile f(Paths::InfoLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The info log's text lines that start with the tag.
QStringList LinesOf(const QString &tag) {
    QStringList found;
    for (const QString &line : InfoLog().split(QLatin1Char('\n')))
        if (line.startsWith(tag))
            found << line;
    return found;
}

// Neither the key nor the address, plain or escaped the ways a URL carries them.
void ExpectNoSecrets(const QString &log) {
    // The street is checked plain and percent-encoded. toPercentEncoding writes uppercase hex, and
    // a lowercased copy covers the other spelling. The parameter names of both services are
    // checked too. Every match ignores case.
    for (const QString &secret : {kKey, kStreet, QString::fromLatin1(QUrl::toPercentEncoding(kStreet)),
                                  QString::fromLatin1(QUrl::toPercentEncoding(kStreet)).toLower(),
                                  QStringLiteral("apikey"), QStringLiteral("confmKey"), QStringLiteral("keyword")})
        EXPECT_FALSE(log.contains(secret, Qt::CaseInsensitive)) << secret.toStdString();
}

} // namespace

// The server's error body carries the key, so these cases also show that the reply body is not
// copied into the log. In the refused case the endpoint is a port nobody listens on, so no request
// arrives. The logged host comes from setHost, while setEndpoint only redirects the connection.
TEST(RequestFailureLog, GeocodingFailuresLogStatusAndHostOnly) {
    // The loopback server speaks HTTPS with these files, and setCaFile makes the geocoder accept
    // its certificate.
    TlsFiles tls;
    ASSERT_TRUE(tls.ok());
    const struct {
        const char *name;
        bool refused;
        const char *line;
    } cases[] = {
        {"server_error", false, "GeocodeAddress: HTTP 500, InternalServerError from 127.0.0.1"},
        {"refused", true, "GeocodeAddress: ConnectionRefusedError from 127.0.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        LoopbackHttpServer server(tls);
        server.setReply(CannedReply{500, "failed for " + kKey.toUtf8(), "text/plain"});
        Config config;
        config.setHost(QStringLiteral("geocode"), QStringLiteral("127.0.0.1"));
        config.setEndpoint(QStringLiteral("geocode"), Geocoder::kHttpsPort,
                           c.refused ? QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()) : server.hostPort());
        config.setCaFile(tls.caFile());
        config.setGeocodeKey(kKey);
        Geocoder geocoder(config);
        // waitFor runs the coroutine to its end, so the log is complete before it is read.
        const geocoding::GeocodeReading reading = QCoro::waitFor(
            geocoder.lookup(QStringLiteral("서울 강남구 ") + kStreet + QStringLiteral(" 987"), QString()));
        EXPECT_FALSE(reading.hit.has_value());
        EXPECT_EQ(server.requests().size(), c.refused ? 0 : 1);
        EXPECT_EQ(LinesOf(QStringLiteral("GeocodeAddress:")), QStringList{QString::fromLatin1(c.line)});
        ExpectNoSecrets(InfoLog());
    }
}

// This is the same check for the road-name service, over plain HTTP on port 80 and without TLS
// files.
TEST(RequestFailureLog, RoadSearchFailuresLogStatusAndHostOnly) {
    const struct {
        const char *name;
        bool refused;
        const char *line;
    } cases[] = {
        {"server_error", false, "QueryRoadAddress: HTTP 500, InternalServerError from 127.0.0.1"},
        {"refused", true, "QueryRoadAddress: ConnectionRefusedError from 127.0.0.1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        LoopbackHttpServer server;
        server.setReply(CannedReply{500, "failed", "text/plain"});
        Config config;
        config.setHost(QStringLiteral("roadsearch"), QStringLiteral("127.0.0.1"));
        config.setEndpoint(QStringLiteral("roadsearch"), 80,
                           c.refused ? QStringLiteral("127.0.0.1:%1").arg(UnusedLoopbackPort()) : server.hostPort());
        config.setRoadSearchKey(kKey);
        RoadAddressClient client(config);
        const QStringList results =
            QCoro::waitFor(client.QueryRoadAddress(QStringLiteral("서울"), kStreet + QStringLiteral(" 987")));
        EXPECT_TRUE(results.isEmpty());
        EXPECT_EQ(server.requests().size(), c.refused ? 0 : 1);
        EXPECT_EQ(LinesOf(QStringLiteral("QueryRoadAddress:")), QStringList{QString::fromLatin1(c.line)});
        ExpectNoSecrets(InfoLog());
    }
}
