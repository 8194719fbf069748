/*
 * Builds the three address requests from one template and runs the lot-change step after login.
 * Each request names its action, its timeout and its form items, and logs a failed request instead
 * of showing it; ApplyAddressChanges chains the visible-area check, the request, the reading of
 * the reply and the update of the tables, and stops with 0 at the first step that yields nothing.
 */
#include "addresses/address_requests.h"

#include "addresses/address_import.h"
#include "core/logs.h"

namespace {

constexpr int kZoneListTimeoutMs = 7000;
// Twenty minutes in milliseconds (1 200 000), because the detail reply for many areas can take
// that long.
constexpr int kZoneDetailTimeoutMs = 20 * 60 * 1000;

web::WebRequest Request(web::Action which, int timeoutMs, web::FormItems items) {
    web::WebRequest r;
    r.action = web::ActionOf(which);
    // The action's key is copied before the request is returned, so the error lambda owns its own
    // copy and can name the action in the log later.
    const QString key1 = r.action.key1;
    // A timeout of 0 or less keeps the action's own default; AddressChangesRequest passes 0 for
    // that.
    if (timeoutMs > 0)
        r.action.timeoutMs = timeoutMs;
    r.items = std::move(items);
    // The address flows show no message for a failed request; the failure is logged.
    r.onError = [key1](const QString &text, int code) {
        WriteInfoLog(key1 + QStringLiteral(": ") + text + QStringLiteral(" (") + QString::number(code) +
                     QLatin1Char(')'));
    };
    return r;
}

} // namespace

web::WebRequest ZoneListRequest(const QString &agencyId) {
    return Request(web::Action::ZoneMasterList, kZoneListTimeoutMs, {{QStringLiteral("param4"), agencyId}});
}

web::WebRequest ZoneDetailRequest(const QString &agencyId, const QString &codes) {
    return Request(web::Action::ZoneDetailList, kZoneDetailTimeoutMs,
                   {{QStringLiteral("param4"), agencyId}, {QStringLiteral("param6"), codes}});
}

web::WebRequest AddressChangesRequest(const QString &agencyId) {
    return Request(web::Action::JibunChangeList, 0, {{QStringLiteral("param4"), agencyId}});
}

QCoro::Task<int> ApplyAddressChanges(web::WebClient &client, QSqlDatabase db, QString agencyId) {
    // No visible area means there is no imported address book to update, so the request is not
    // even sent.
    if (!HasVisibleArea(db))
        co_return 0;
    const web::WebResult result = co_await client.post(AddressChangesRequest(agencyId));
    if (!result.ok || !result.reply) {
        WriteInfoLog(QStringLiteral("jibunchangelist: no usable reply ") + result.errorText);
        co_return 0;
    }
    const auto changes = ReadAddressChanges(*result.reply);
    // A reply that cannot be read as changes counts as no changes, giving 0 like a failed request.
    if (!changes)
        co_return 0;
    co_return ApplyAddressChangeRows(db, *changes);
}
