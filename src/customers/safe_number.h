#pragma once
// Safe (virtual 050) numbers for customer telephones: assignment at the primary service
// and, when it gives nothing, at the fallback service, each followed by the release of
// the customer's previous safe number. Both are plain-HTTP form posts answering JSON
// whose member "RESULT" holds the number.
//
// Servers come from the configuration: the primary is role "safenumber" on port 80,
// the fallback has its own role "safenumber_fallback" on port 8088 (both may be mapped
// elsewhere through [endpoints]). Failures of any kind give an empty result and are
// only logged: the order then goes out without a safe number.

#include "core/config.h"
#include "web/form_encoding.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class Clock;
class QNetworkAccessManager;

namespace safenumber {

inline const QString kPrimaryPath = QStringLiteral("/ansim/index.f.php");
inline const QString kFallbackAssignPath = QStringLiteral("/ansim1/index_assign.jsp");
inline const QString kFallbackReleasePath = QStringLiteral("/ansim1/index2.jsp");
constexpr int kPrimaryPort = 80;
constexpr int kFallbackPort = 8088;
constexpr int kPrimaryAssignTimeoutMs = 5000;
constexpr int kPrimaryReleaseTimeoutMs = 3000;
constexpr int kFallbackAssignTimeoutMs = 5000;
constexpr int kFallbackReleaseTimeoutMs = 2000;

// The telephone's digits (DigitsOrDefault with "0").
QString PhoneDigits(const QString &phone);
// More than `n` digits.
bool HasMoreDigitsThan(const QString &phone, int n);
// The text already is a safe number (it begins with "050").
bool IsSafeNumber(const QString &phone);

web::FormItems PrimaryAssignItems(const QString &traceNo, const QString &phone, const QString &businessType,
                                  const QString &expiry);
web::FormItems PrimaryReleaseItems(const QString &traceNo, const QString &phone, const QString &previous);
web::FormItems FallbackAssignItems(const QString &phone);
web::FormItems FallbackReleaseItems(const QString &previous);

// "RESULT" of a JSON reply when it is longer than 9 characters; empty otherwise (also
// for a body that is not a JSON object).
QString AcceptedResult(const QByteArray &body);

} // namespace safenumber

class SafeNumberService : public QObject {
    Q_OBJECT
public:
    SafeNumberService(Config config, const Clock &clock, QObject *parent = nullptr);

    // The primary service. The callers pass "food" and an empty expiry.
    QCoro::Task<QString> AssignSafeNumber(QString phone, QString businessType, QString expiry,
                                          QString previous);
    // The fallback service; the number it gives is reduced to its digits.
    QCoro::Task<QString> AssignSafeNumberFallback(QString phone, QString previous);
    // The order's calling order: the primary, then the fallback when it gave nothing.
    QCoro::Task<QString> Assign(QString phone, QString previous);

private:
    struct PostResult {
        bool answered = false;
        QByteArray body;
    };
    QCoro::Task<PostResult> post(QString role, int port, QString path, web::FormItems items, int timeoutMs);

    Config config_;
    const Clock &clock_;
    QNetworkAccessManager *manager_;
};
