/*
 * Sends one form-encoded POST per request to the server chosen by the action's role and port,
 * reads the reply through ReadReply, and folds the outcome into a WebResult. In post, endpointFor
 * picks the host and port, buildNetworkRequest sets the URL, headers and TLS, and buildItems puts
 * key1 and key2 first. The reply's end and HTTP status then choose between a received answer and a
 * network, time-out, size or JSON failure. Failures are logged, and a form-post network failure
 * also goes to the request's handler. The Config is read on every request, so setConfig affects
 * every later one.
 */
#include "web/web_client.h"

#include "web/reply_reader.h"
#include "web/request_key.h"
#include "web/web_notices.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QUrl>


namespace web {

namespace {

const QByteArray kFormContentType = QByteArrayLiteral("application/x-www-form-urlencoded");
// Each HTTP profile sends its own fixed user-agent string, distinct from the form-post "WebPost".
const QByteArray kNamedUserAgent =
    QByteArrayLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");
const QByteArray kSingleUserAgent =
    QByteArrayLiteral("Mozilla/5.0 (MSIE 6.0; Windows NT 5.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");

// Log label made of key1 (or a placeholder for the clock check), the role name and the path, for
// example "ctod order/app.gcm/app.gcm.php".
QString Describe(const WebRequest &request) {
    const QString name = request.action.key1.isEmpty() ? QStringLiteral("(clock check)") : request.action.key1;
    return name + QLatin1Char(' ') + RoleName(request.action.server) + request.action.path;
}

// True for the outcomes where the server answered in full: no error, or an HTTP status
// Qt reports as a content (2xx codes) or server (4xx codes) error.
bool IsHttpAnswer(QNetworkReply::NetworkError error) {
    // Compares Qt's numeric error ranges: content errors (201-299) and server errors (401-499)
    // come with an HTTP answer, while connection (below 100), proxy (101-199) and protocol
    // (301-399) codes give false.
    const int code = error;
    return code == QNetworkReply::NoError || (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

} // namespace

WebClient::WebClient(Config config, const Clock &clock, QObject *parent)
    : QObject(parent), config_(std::move(config)), clock_(clock),
      manager_(new QNetworkAccessManager(this)) {
    // Redirects are also turned off at the manager, in addition to the per-request attribute set
    // in buildNetworkRequest.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

WebClient::~WebClient() = default;

FormItems WebClient::buildItems(const WebRequest &request) const {
    FormItems items;
    // Two extra slots for key1 and key2, which go before the caller's items.
    items.reserve(request.items.size() + 2);
    if (!request.action.key1.isEmpty())
        items.append({QStringLiteral("key1"), request.action.key1});
    // key2 is computed from the clock on every build, so a request built after the clock's day
    // changes carries the new day's key.
    items.append({QStringLiteral("key2"), RequestKey(clock_, config_)});
    items.append(request.items);
    return items;
}

Endpoint WebClient::endpointFor(const WebRequest &request) const {
    const WebAction &a = request.action;
    // The HTTP client always speaks plain HTTP to port 80.
    const int port = a.profile == ClientProfile::FormPost ? a.port : 80;
    return config_.resolve(RoleName(a.server), port, request.host);
}

QSslConfiguration WebClient::tlsConfiguration(const QString &caFile) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile.isEmpty()) {
        // Exactly the file's certificates: an unreadable or empty file trusts nothing.
        QList<QSslCertificate> trusted;
        QFile file(caFile);
        if (file.open(QIODevice::ReadOnly))
            trusted = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        // Replaces the default CA list instead of adding to it; with no caFile set, the defaults
        // stay.
        tls.setCaCertificates(trusted);
    }
    return tls;
}

QNetworkRequest WebClient::buildNetworkRequest(const WebRequest &request, const Endpoint &endpoint) const {
    QUrl url;
    // Scheme, host and port all come from the resolved endpoint, so a configured remap changes all
    // three.
    url.setScheme(endpoint.scheme());
    url.setHost(endpoint.host);
    url.setPort(endpoint.port);
    url.setPath(request.action.path);

    QNetworkRequest r(url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Cookies are neither sent nor stored, and the cache is neither read nor filled, so every
    // request goes to the server.
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    switch (request.action.profile) {
    case ClientProfile::FormPost:
        r.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("WebPost"));
        break;
    case ClientProfile::HttpNamed:
        r.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("text/html, */*"));
        r.setHeader(QNetworkRequest::UserAgentHeader, kNamedUserAgent);
        break;
    case ClientProfile::HttpSingle:
        r.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
        r.setHeader(QNetworkRequest::UserAgentHeader, kSingleUserAgent);
        break;
    }
    // The CA file is read again for each TLS request, so a changed file or caFile setting applies
    // to the next request.
    if (endpoint.tls)
        r.setSslConfiguration(tlsConfiguration(config_.caFile()));
    return r;
}

QCoro::Task<WebResult> WebClient::post(WebRequest request) {
    const Endpoint endpoint = endpointFor(request);
    const QNetworkRequest networkRequest = buildNetworkRequest(request, endpoint);
    const QByteArray body = EncodeForm(buildItems(request));
    const int timeoutMs = request.action.timeoutMs;

    // A maxReplyBytes of zero or less falls back to the default cap.
    const qint64 cap = request.maxReplyBytes > 0 ? request.maxReplyBytes : kMaxReplyBytes;
    // The reply goes straight to ReadReply, which schedules its deletion; nothing here touches it
    // afterwards.
    const ReplyRead read = co_await ReadReply(manager_->post(networkRequest, body), cap, timeoutMs);

    WebResult result;
    switch (read.end) {
    // Cancelled returns at once and skips reportFailure, so nothing is logged and onError is not
    // called. It arises when the reply went away, as when its manager is destroyed.
    case ReplyRead::End::Cancelled:
        result.failure = WebFailure::Network;
        result.errorCode = QNetworkReply::OperationCanceledError;
        result.errorText = QStringLiteral("The request was cancelled");
        co_return result;
    case ReplyRead::End::TooLarge:
        result.failure = WebFailure::TooLarge;
        result.errorText = read.failureText;
        break;
    case ReplyRead::End::TimedOut:
        result.failure = WebFailure::Timeout;
        result.errorCode = QNetworkReply::TimeoutError;
        result.errorText = QStringLiteral("The operation timed out");
        break;
    case ReplyRead::End::Finished:
        // Any HTTP answer counts as a reply, an error page included; only a failure
        // below HTTP (no connection, refused, TLS) is a network failure.
        if (read.httpStatus != 0 && IsHttpAnswer(read.error)) {
            result.received = true;
            result.httpStatus = read.httpStatus;
            result.body = read.body;
        } else {
            result.failure = WebFailure::Network;
            result.errorCode = read.error;
            result.errorText = read.failureText;
        }
        break;
    }

    // With keepRawBody, any received body is ok, a non-2xx page included; otherwise ok needs a
    // JSON object, whatever the status.
    if (result.received && request.keepRawBody) {
        result.ok = true; // the caller reads the body and judges it
    } else if (result.received) {
        result.reply = WebReply::parse(result.body);
        result.ok = result.reply.has_value();
        if (!result.ok) {
            result.failure = WebFailure::NotJson;
            result.errorText = QStringLiteral("The reply is not a JSON object");
        }
    }
    if (result.failure != WebFailure::None)
        reportFailure(request, result);
    co_return result;
}

// Every failure is logged with its code and text, and never with the body. Only Network and
// Timeout failures on a form-post request go on to onError.
void WebClient::reportFailure(const WebRequest &request, const WebResult &result) {
    LogWebFailure(QStringLiteral("WebClient: ") + Describe(request) + QStringLiteral(" failed (") +
                  QString::number(result.errorCode) + QStringLiteral("): ") + result.errorText);
    const bool networkFailure = result.failure == WebFailure::Network || result.failure == WebFailure::Timeout;
    if (!networkFailure || request.action.profile != ClientProfile::FormPost)
        return;
    // Nothing is shown from here: the caller reads the result and decides.
    if (request.onError)
        request.onError(result.errorText, result.errorCode);
}

} // namespace web
