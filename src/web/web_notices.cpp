/*
 * Turns network failures into text: a log line built from a reply's error name, HTTP status and
 * host, and a Korean message for the user chosen by WebFailure and, for network failures, by the
 * Qt error code. LogWebFailure sends web failures to the info log.
 */
#include "web/web_notices.h"

#include "core/logs.h"

#include <QMetaEnum>
#include <QNetworkReply>

namespace web {

void LogWebFailure(const QString &text) { WriteInfoLog(text); }

QString ReplyFailureText(const QNetworkReply &reply) {
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // Takes the enum's key name from Qt's meta-object data, for example "ConnectionRefusedError";
    // a value with no key gives "NetworkError <n>" instead.
    const char *name = errors.valueToKey(reply.error());
    QString text = name ? QString::fromLatin1(name) : QStringLiteral("NetworkError %1").arg(int(reply.error()));
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status is added only when an HTTP answer came, for example "HTTP 404,
    // ContentNotFoundError from <host>". The host part is left out when the URL has none.
    if (status.isValid())
        text = QStringLiteral("HTTP %1, ").arg(status.toInt()) + text;
    const QString host = reply.url().host();
    return host.isEmpty() ? text : text + QStringLiteral(" from ") + host;
}

QString FailureMessage(WebFailure failure, int errorCode) {
    // Each non-network failure has one fixed message; Network falls through to the error-code
    // switch below.
    switch (failure) {
    case WebFailure::None:
        return {};
    case WebFailure::Timeout:
        return QStringLiteral("서버 응답 시간이 초과되었습니다.");
    case WebFailure::NotJson:
        return QStringLiteral("서버의 응답을 읽을 수 없습니다.");
    case WebFailure::TooLarge:
        return QStringLiteral("서버의 응답이 너무 커서 읽지 않았습니다.");
    case WebFailure::Network:
        break;
    }
    switch (QNetworkReply::NetworkError(errorCode)) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("서버에 연결할 수 없습니다 (연결 거부).");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("서버 주소를 찾을 수 없습니다. 인터넷 연결을 확인하세요.");
    // A network failure carrying TimeoutError gets the same message as the Timeout failure.
    case QNetworkReply::TimeoutError:
        return QStringLiteral("서버 응답 시간이 초과되었습니다.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("서버가 연결을 끊었습니다.");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("서버 요청이 취소되었습니다.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("서버와 보안 연결을 맺을 수 없습니다 (인증서 확인 실패).");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("네트워크에 연결되어 있지 않습니다. 인터넷 연결을 확인하세요.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("프록시 서버를 통해 연결할 수 없습니다.");
    // Any other code is shown to the user by its number.
    default:
        return QStringLiteral("서버와 통신할 수 없습니다 (네트워크 오류 %1).").arg(errorCode);
    }
}

} // namespace web
