#pragma once
// The one client for the agency's web servers. Both profiles send the same
// form-encoded body of ordered items (key1, key2, then the action's items) and differ
// in their headers, their port rules and how a failure is reported:
//
//   form-post    "POST" with Content-Type application/x-www-form-urlencoded and user
//                agent "WebPost". Port 0 means 80; 443 and 45626 use TLS verified
//                against the configured trust store; any other port is plain HTTP.
//                A network failure goes to the request's error handler, or, when it
//                has none, to an error box.
//   HTTP         plain HTTP on port 80, with the header set of a named client component
//                (Accept "text/html, */*") or of a client made for one request
//                (Cache-Control "no-cache"), each with its own user agent. A failure is
//                only logged; the caller sees it in the result.
//
// Every request is bounded as a whole by its time-out (0: no bound of ours), and every reply
// body by the size cap of web/reply_limit.h. No cookies
// are kept and redirects are not followed. Hosts come from the configuration by server
// role, and every (role, port) pair goes through Config::resolve, so a configuration can
// send any of them to another host and port. Request bodies may hold passwords and are
// never logged.
//
// Item "key2" is the request key of the day the clock gives, with the configured addend.
// The clock must outlive the client, and the client the requests it runs.

#include "core/config.h"
#include "web/form_encoding.h"
#include "web/web_actions.h"
#include "web/web_reply.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class QNetworkAccessManager;

namespace web {

// Receives the error text and code of a form-post network failure.
using ErrorHandler = std::function<void(const QString &text, int code)>;

struct WebRequest {
    WebAction action;      // key1, path, server role, profile, port and time-out
    FormItems items;       // the action's own items, in the order its caller gives
    QString host;          // instead of the role's configured host (history: `logserver`)
    ErrorHandler onError;  // form-post only: told of a network failure (the result says it too)
    qint64 maxReplyBytes = 0; // a larger cap than kMaxReplyBytes for a list that may be long; 0: the default
    // The body is left as it came, for a caller that decodes a long reply its own way: the
    // result is ok once a reply is read in full, `reply` stays unset and the caller judges
    // `body` (a JSON object or not) itself.
    bool keepRawBody = false;
};

enum class WebFailure {
    None,
    Network,  // no connection, refused, TLS verification failed, ...
    Timeout,  // the whole request took longer than the action's time-out
    NotJson,  // a reply came, but its body is not a JSON object
    TooLarge, // the reply's body is larger than the cap (kMaxReplyBytes); it was not read
};

struct WebResult {
    bool ok = false;                // a reply was read and it is a JSON object (keepRawBody: read in full)
    bool received = false;          // the request was sent and the reply read to its end
    std::optional<WebReply> reply;  // set exactly when ok, unless keepRawBody
    QByteArray body;                // the raw reply body, when received
    int httpStatus = 0;
    WebFailure failure = WebFailure::None;
    QString errorText;
    int errorCode = 0;              // QNetworkReply::NetworkError of a failed transfer
};

class WebClient : public QObject {
    Q_OBJECT
public:
    WebClient(Config config, const Clock &clock, QObject *parent = nullptr);
    ~WebClient() override;

    const Config &config() const { return config_; }
    void setConfig(Config config) { config_ = std::move(config); }

    // Sends the request and reads the reply. Never throws; see WebResult.
    QCoro::Task<WebResult> post(WebRequest request);

    // The items actually sent: key1 (when the action has one), key2, then the request's.
    FormItems buildItems(const WebRequest &request) const;

    // Where the request goes, after the port rules and the configured mapping.
    Endpoint endpointFor(const WebRequest &request) const;

    // TLS settings trusting exactly the certificates of caFile (PEM); with no file set,
    // the system's trust store.
    static QSslConfiguration tlsConfiguration(const QString &caFile);

private:
    QNetworkRequest buildNetworkRequest(const WebRequest &request, const Endpoint &endpoint) const;
    // Static: it runs after the reply came, when only the coroutine's own state is safe to use.
    static void reportFailure(const WebRequest &request, const WebResult &result);

    Config config_;
    const Clock &clock_;
    QNetworkAccessManager *manager_;
};

} // namespace web
