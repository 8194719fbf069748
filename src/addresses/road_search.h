#pragma once
// The request to the national road-name address service: a GET of
// "/addrlink/addrLinkApi.do" on the configured "roadsearch" host (port 80), read as
// XML into result texts (see road_address.h). The window never waits on it.

#include "core/config.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

class RoadAddressClient : public QObject {
    Q_OBJECT
public:
    // A request that has not finished after this long counts as failed.
    static constexpr int kTimeoutMs = 15000;

    explicit RoadAddressClient(Config config, QObject *parent = nullptr);

    const Config &config() const { return config_; }
    void setConfig(Config config) { config_ = std::move(config); }

    // The results for the province and keyword (at most 100); none when the query is
    // not asked (short province, empty keyword) or the request fails.
    QCoro::Task<QStringList> QueryRoadAddress(QString province, QString keyword);

private:
    Config config_;
    QNetworkAccessManager *manager_;
};
