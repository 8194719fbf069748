#pragma once
// The save of a change made in the order detail window: the distance limit, a new safe
// number for a changed phone, the customer record, "deliveryedit" at the order web server
// and the "TD1010" with the request's own sale number, which PendingDispatches then follows.
//
// The save works on copies of the window's values and on the services alone, never on the
// window: once it has started it finishes whatever becomes of the window, so a change is
// never half done (safe number given back, nothing saved; saved, never dispatched).

#include "orders/order_save.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class Clock;
class LocalTables;
class OrderDispatchPort;
class PendingDispatches;
class SafeNumberService;
namespace web {
class WebClient;
}

// What the window hands over: the request as changed, and what it knew at opening.
struct OrderChangeValues {
    OrderSaveValues save; // the window's sale number, times, entry and safe number
    QString openingPhone; // the phone when the window opened
    QString customerNo;   // the customer found at opening or by the phone lookup
    bool limitApplies = false; // the store's "sendtype1" is on: the distance limit applies
};

// The services the save uses. The dispatch port, the tables and the clock must outlive every
// save; the others may go away meanwhile (the save then goes on without them).
struct OrderChangeServices {
    OrderDispatchPort *dispatch = nullptr;
    const Clock *clock = nullptr;
    LocalTables *tables = nullptr;
    QPointer<web::WebClient> web;
    QPointer<SafeNumberService> safeNumbers;
    QPointer<PendingDispatches> pending;
};

struct OrderChangeResult {
    enum class Outcome {
        OverLimit,     // refused before anything was sent: the change is farther than the limit
        NotSaved,      // the order web server did not take the change; no "TD1010"
        Dispatched,    // saved and handed to the dispatch link
        NotDispatched, // saved, but the link did not take the line: it waits as not dispatched
    };
    Outcome outcome = Outcome::NotSaved;
    QString saleno;
    QString overLimitText; // the limit box's text (OverLimit)
};

QCoro::Task<OrderChangeResult> SaveOrderChange(OrderChangeValues values, OrderChangeServices services);
