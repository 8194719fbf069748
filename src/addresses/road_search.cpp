#include "addresses/road_search.h"

#include "addresses/road_address.h"
#include "core/logs.h"
#include "web/reply_limit.h"
#include "web/web_client.h"
#include "web/web_notices.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

RoadAddressClient::RoadAddressClient(Config config, QObject *parent)
    : QObject(parent), config_(std::move(config)), manager_(new QNetworkAccessManager(this)) {}

QCoro::Task<QStringList> RoadAddressClient::QueryRoadAddress(QString province, QString keyword) {
    const QString query = RoadSearchQuery(province, keyword);
    if (query.isEmpty())
        co_return QStringList{};
    const Endpoint endpoint = config_.resolve(QStringLiteral("roadsearch"), 80);
    QUrl url;
    url.setScheme(endpoint.scheme());
    url.setHost(endpoint.host);
    url.setPort(endpoint.port);
    url.setPath(QStringLiteral("/addrlink/addrLinkApi.do"));
    url.setQuery(QString::fromLatin1(RoadSearchQueryString(config_.roadSearchKey(), query)),
                 QUrl::StrictMode);
    QNetworkRequest request(url);
    if (endpoint.tls)
        request.setSslConfiguration(web::WebClient::tlsConfiguration(config_.caFile()));

    QPointer<QNetworkReply> reply = manager_->get(request);
    QPointer<web::ReplyLimit> limit = new web::ReplyLimit(reply.data());
    const bool finished =
        co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(kTimeoutMs));
    if (!reply)
        co_return QStringList{};
    reply->deleteLater();
    if (!finished) {
        reply->abort();
        WriteInfoLog(QStringLiteral("QueryRoadAddress: time-out"));
        co_return QStringList{};
    }
    if (limit && limit->oversize()) {
        WriteInfoLog(QStringLiteral("QueryRoadAddress: ") + limit->oversizeText());
        co_return QStringList{};
    }
    if (reply->error() != QNetworkReply::NoError) {
        WriteInfoLog(QStringLiteral("QueryRoadAddress: ") + web::ReplyFailureText(*reply));
        co_return QStringList{};
    }
    co_return ParseRoadAddressReply(limit ? limit->take() : reply->readAll());
}
