/*
 * Gets a safe number (a "050" number) for a customer telephone and releases the previous one,
 * using two HTTP services that each take a URL-encoded form. The *Items functions build those
 * forms. post() sends one of them and returns the body only when the read succeeded.
 * AssignSafeNumber uses the primary service and AssignSafeNumberFallback the other. Assign runs
 * the primary with business type "food" and falls back only when it yields nothing. Each of the
 * two steps asks for a number for `phone` before releasing `previous`, and it releases `previous`
 * whatever the assignment gave.
 */
#include "customers/safe_number.h"

#include "core/numbers.h"
#include "core/logs.h"
#include "web/reply_reader.h"
#include "web/request_key.h"
#include "web/web_reply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

namespace safenumber {

// The same digit reduction, with fallback "0", that the customer table uses.
QString PhoneDigits(const QString &phone) {
    return DigitsOrDefault(phone, QStringLiteral("0"));
}

// With n = 7, "010-123-4567" (10 digits) passes and "1234567" does not.
bool HasMoreDigitsThan(const QString &phone, int n) {
    return PhoneDigits(phone).size() > n;
}

// Tested on the trimmed raw text, not the digits, so "050-1234-5678" counts but "(050)..." does
// not.
bool IsSafeNumber(const QString &phone) {
    return phone.trimmed().startsWith(QLatin1String("050"));
}

// The assignment form of the primary service, keyed by SERVICE_CODE and carrying the caller's
// trace number.
web::FormItems PrimaryAssignItems(const QString &traceNo, const QString &phone, const QString &businessType,
                                  const QString &expiry) {
    return {{QStringLiteral("SERVICE_CODE"), QStringLiteral("DVRY_IN_ANSIM_CT")},
            {QStringLiteral("TRACE_NO"), traceNo},
            {QStringLiteral("in_ORDER_TEL"), PhoneDigits(phone)},
            {QStringLiteral("in_MPT_TYPE"), businessType},
            {QStringLiteral("in_EPD_DATE"), expiry}};
}

// The release form sends both the current telephone and the number being released.
web::FormItems PrimaryReleaseItems(const QString &traceNo, const QString &phone, const QString &previous) {
    return {{QStringLiteral("SERVICE_CODE"), QStringLiteral("DVRY_IN_ANSIM_RT")},
            {QStringLiteral("TRACE_NO"), traceNo},
            {QStringLiteral("in_ORDER_TEL"), PhoneDigits(phone)},
            {QStringLiteral("in_ORDER_ANSIM"), PhoneDigits(previous)}};
}

web::FormItems FallbackAssignItems(const QString &phone) {
    return {{QStringLiteral("called"), PhoneDigits(phone)},
            {QStringLiteral("term"), QStringLiteral("1")},
            {QStringLiteral("subcode"), QStringLiteral("tarvex")}};
}

// The release form leaves "called" empty and names the number to free as "caller".
web::FormItems FallbackReleaseItems(const QString &previous) {
    return {{QStringLiteral("code"), QStringLiteral("4")},
            {QStringLiteral("caller"), PhoneDigits(previous)},
            {QStringLiteral("called"), QString()},
            {QStringLiteral("in_ment"), QStringLiteral("company/abcddd.pcm")},
            {QStringLiteral("out_ment"), QStringLiteral("company/abbaa.pcm")},
            {QStringLiteral("subcode"), QStringLiteral("tarvex")}};
}

QString AcceptedResult(const QByteArray &body) {
    const auto reply = web::WebReply::parse(body);
    if (!reply)
        return {};
    const QString result = reply->textOr(QStringLiteral("RESULT"), QString());
    // Only a RESULT longer than 9 characters is taken as a number, so a 10-character result is
    // returned and a 9-character one gives an empty string; an unparsable body also gives empty.
    return result.size() > 9 ? result : QString();
}

} // namespace safenumber

using namespace safenumber;

SafeNumberService::SafeNumberService(Config config, const Clock &clock, QObject *parent)
    : QObject(parent), config_(std::move(config)), clock_(clock), manager_(new QNetworkAccessManager(this)) {
    // Redirects are not followed, so a redirect reply is what ReadReply gets.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QCoro::Task<SafeNumberService::PostResult> SafeNumberService::post(QString role, int port, QString path,
                                                                   web::FormItems items, int timeoutMs) {
    const Endpoint endpoint = config_.resolve(role, port);
    QUrl url;
    url.setScheme(endpoint.scheme());
    url.setHost(endpoint.host);
    url.setPort(endpoint.port);
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("WebPost"));
    // The cache is bypassed, so each assignment reaches the service.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const web::ReplyRead read =
        co_await web::ReadReply(manager_->post(request, web::EncodeForm(items)), web::kMaxReplyBytes, timeoutMs);
    PostResult result;
    // A cancelled read returns answered false with an empty body and writes no log.
    if (read.end == web::ReplyRead::End::Cancelled)
        co_return result;
    if (read.ok()) {
        result.answered = true;
        result.body = read.body;
    } else {
        // The telephone numbers in the request are not written to the log.
        WriteInfoLog(QStringLiteral("SafeNumber: ") + path + QStringLiteral(" failed: ") + read.failureText);
    }
    co_return result;
}

QCoro::Task<QString> SafeNumberService::AssignSafeNumber(QString phone, QString businessType, QString expiry,
                                                         QString previous) {
    QString result;
    // One trace number is shared by the assignment and the release of this call.
    const QString traceNo = TraceNumber(clock_, config_);
    if (HasMoreDigitsThan(phone, 7)) {
        // A telephone that is already a safe number is returned as it is, with no request.
        if (IsSafeNumber(phone)) {
            result = phone;
        } else {
            const PostResult r =
                co_await post(QStringLiteral("safenumber"), kPrimaryPort, kPrimaryPath,
                              PrimaryAssignItems(traceNo, phone, businessType, expiry), kPrimaryAssignTimeoutMs);
            // Without an accepted RESULT the number stays empty, which makes Assign try the
            // fallback.
            result = AcceptedResult(r.body);
        }
    }
    // The release is sent even when the assignment failed or was skipped, and its reply is
    // ignored.
    if (HasMoreDigitsThan(previous, 7))
        co_await post(QStringLiteral("safenumber"), kPrimaryPort, kPrimaryPath,
                      PrimaryReleaseItems(traceNo, phone, previous), kPrimaryReleaseTimeoutMs);
    co_return result;
}

QCoro::Task<QString> SafeNumberService::AssignSafeNumberFallback(QString phone, QString previous) {
    QString result;
    if (HasMoreDigitsThan(phone, 7)) {
        if (IsSafeNumber(phone)) {
            result = phone;
        } else {
            const PostResult r = co_await post(QStringLiteral("safenumber_fallback"), kFallbackPort,
                                               kFallbackAssignPath, FallbackAssignItems(phone),
                                               kFallbackAssignTimeoutMs);
            const QString accepted = AcceptedResult(r.body);
            // The fallback's number is kept as digits only.
            if (!accepted.isEmpty())
                result = DigitsOnly(accepted);
        }
    }
    // The fallback releases numbers of 7 digits or more, one digit fewer than the primary.
    if (HasMoreDigitsThan(previous, 6))
        co_await post(QStringLiteral("safenumber_fallback"), kFallbackPort, kFallbackReleasePath,
                      FallbackReleaseItems(previous), kFallbackReleaseTimeoutMs);
    co_return result;
}

QCoro::Task<QString> SafeNumberService::Assign(QString phone, QString previous) {
    // Both an empty result and a telephone too short to try lead to the fallback, which sends its
    // own release of `previous` as well.
    QString number = co_await AssignSafeNumber(phone, QStringLiteral("food"), QString(), previous);
    if (number.isEmpty())
        number = co_await AssignSafeNumberFallback(phone, previous);
    co_return number;
}
