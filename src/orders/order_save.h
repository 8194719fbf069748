#pragma once
// What a request carries to the order web server and to the dispatch server, built from
// one set of values. The submission of a new request and the change of a listed one
// ("deliverysave" and "deliveryedit", then "TD1010") share these builders, so both send
// the same items in the same order. Also the cancellation "TD1010" of a listed request.

#include "dispatch/dispatch_messages.h"
#include "orders/delivery_request.h"
#include "web/form_encoding.h"

#include <QDateTime>
#include <QString>

#include <optional>

class RequestRows;
namespace web {
struct WebResult;
}

// The values of one save: the store, the request's number and times, and the entry.
struct OrderSaveValues {
    DispatchStoreInfo store;
    QString saleno;
    QString datetime1;     // request time "YYYY-MM-DD HH:NN:SS"
    QString datetime2;     // arrival time
    QString arrivalClock;  // arrival "HH:NN" (the new request's param33)
    QString paymentType;   // "01", "02", "03"
    QString safeNumber;    // may be empty
    QString deliveryspace; // straight-line metres
    QString limitDistance; // the fee answer's limit in metres
    OrderEntryValues entry;
};

// The store's values as the dispatch message carries them: address lines and position trimmed.
DispatchStoreInfo TrimmedStoreInfo(DispatchStoreInfo info);

// "deliverysave": param1 to param37 as the order web server takes a new request.
web::FormItems DeliverySaveItems(const OrderSaveValues &v);
// "deliveryedit": the same items in the same order without param5, param6, param7 and
// param33 (the status, the times and the arrival clock do not change).
web::FormItems DeliveryEditItems(const OrderSaveValues &v);
// The order web server took the save: "results" is "1" and one record was written.
bool SaveAccepted(const web::WebResult &result);

// "TD1010" of the request.
QString DispatchOrderLine(const OrderSaveValues &v);

// The cancellation "TD1010" of a listed request, from its row: the fee "0" and, for a
// request time shorter than 15 characters, the one of `now`. Nothing when the list has no
// row with that sale number. The row itself is left as it is.
std::optional<QString> CancellationLine(const RequestRows &rows, const QString &saleno, const DispatchStoreInfo &store,
                                        const QDateTime &now);
// Once the link has taken the cancellation: the row's fee becomes "0" and a request time
// shorter than 15 characters is replaced by the one sent (the same `now`).
void MarkCancellationSent(RequestRows &rows, const QString &saleno, const QDateTime &now);
