/*
 * Sends one road-address search as an HTTP GET and returns the parsed results, folding every
 * failure into an empty list. QueryRoadAddress builds the query with road_address's pure helpers,
 * resolves the endpoint from the configuration, reads the reply with a size cap and kTimeoutMs,
 * and parses the body.
 */
#include "addresses/road_search.h"

#include "addresses/road_address.h"
#include "core/logs.h"
#include "web/reply_reader.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>


RoadAddressClient::RoadAddressClient(Config config, QObject *parent)
    : QObject(parent), config_(std::move(config)), manager_(new QNetworkAccessManager(this)) {}

QCoro::Task<QStringList> RoadAddressClient::QueryRoadAddress(QString province, QString keyword) {
    const QString query = RoadSearchQuery(province, keyword);
    if (query.isEmpty())
        co_return QStringList{};
    // The configured "roadsearch" endpoint, with 80 as its default port.
    const Endpoint endpoint = config_.resolve(QStringLiteral("roadsearch"), 80);
    QUrl url;
    url.setScheme(endpoint.scheme());
    url.setHost(endpoint.host);
    url.setPort(endpoint.port);
    url.setPath(QStringLiteral("/addrlink/addrLinkApi.do"));
    // The text is already percent-encoded ASCII, so it is set in StrictMode rather than fixed up
    // by QUrl.
    url.setQuery(QString::fromLatin1(RoadSearchQueryString(config_.roadSearchKey(), query)),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    if (endpoint.tls)
        request.setSslConfiguration(web::WebClient::tlsConfiguration(config_.caFile()));

    const web::ReplyRead read = co_await web::ReadReply(manager_->get(request), web::kMaxReplyBytes, kTimeoutMs);
    // A cancelled read returns quietly. A time-out or other failure is logged and also returns
    // nothing.
    if (read.end == web::ReplyRead::End::Cancelled)
        co_return QStringList{};
    if (!read.ok()) {
        WriteInfoLog(QStringLiteral("QueryRoadAddress: ") +
                     (read.end == web::ReplyRead::End::TimedOut ? QStringLiteral("time-out") : read.failureText));
        co_return QStringList{};
    }
    co_return ParseRoadAddressReply(read.body);
}
