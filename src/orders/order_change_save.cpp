#include "orders/order_change_save.h"

#include "core/clock.h"
#include "core/numbers.h"
#include "customers/customer_table.h"
#include "customers/safe_number.h"
#include "orders/delivery_detail_rules.h"
#include "orders/order_dispatch_port.h"
#include "orders/pending_dispatches.h"
#include "orders/submission_rules.h"
#include "web/web_actions.h"
#include "web/web_client.h"

namespace {

const QString kZero = QStringLiteral("0");

} // namespace

QCoro::Task<OrderChangeResult> SaveOrderChange(OrderChangeValues values, OrderChangeServices services) {
    OrderSaveValues &s = values.save;
    OrderChangeResult result;
    result.saleno = s.saleno;
    const OrderEntryValues &v = s.entry;

    // The payment code of the boxes.
    s.paymentType = v.paymentType;

    // The straight-line distance and the limit of the change. The limit is checked before
    // the safe number: a refused change must not give the request's safe number back.
    const StorePosition &store = s.store.profile.position;
    s.deliveryspace = v.x.trimmed().size() > 3 && v.y.trimmed().size() > 3
                          ? submission::StraightLineMetres(v.x.trimmed(), v.y.trimmed(), store.x, store.y)
                          : kZero;
    const int distance = TryToInt(s.deliveryspace).value_or(0);
    const int limit = TryToInt(DigitsOrDefault(s.limitDistance, kZero)).value_or(0);
    if (const std::optional<QString> over = detail::OverLimitText(values.limitApplies, distance, limit)) {
        result.outcome = OrderChangeResult::Outcome::OverLimit;
        result.overLimitText = *over;
        co_return result;
    }

    // A new safe number only for a changed phone.
    if (v.phone != values.openingPhone && services.safeNumbers) {
        const QString renewed = co_await services.safeNumbers->Assign(v.phone, s.safeNumber);
        s.safeNumber = renewed;
    }

    // The customer.
    if (services.tables)
        SaveChangedCustomerRecord(
            *services.tables, CustomerRecord{v.phone, v.addr1, v.addr2, v.addr3, v.x, v.y, v.memo, s.safeNumber, {}},
            values.customerNo, values.openingPhone, services.clock->now());

    // The change at the order web server.
    bool saved = false;
    if (services.web) {
        web::WebRequest request;
        request.action = web::ActionOf(web::Action::DeliveryEdit);
        request.items = DeliveryEditItems(s);
        request.onError = [](const QString &, int) {};
        const web::WebResult reply = co_await services.web->post(std::move(request));
        saved = SaveAccepted(reply);
    }
    if (!saved) {
        result.outcome = OrderChangeResult::Outcome::NotSaved;
        co_return result;
    }

    // The changed request to the dispatch server with its own sale number; one the link does
    // not take stays in sight as not dispatched.
    const QString line = DispatchOrderLine(s);
    const bool handed = services.dispatch->sendLine(line);
    if (services.pending) {
        if (handed)
            services.pending->handedOver(s.saleno, line);
        else
            services.pending->notHandedOver(s.saleno, line);
    }
    result.outcome = handed ? OrderChangeResult::Outcome::Dispatched : OrderChangeResult::Outcome::NotDispatched;
    co_return result;
}
