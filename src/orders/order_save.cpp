/*
 * Turns an order entry into what the web service and the dispatch server receive.
 * DeliverySaveItems lists the named form fields of a new request; DeliveryEditItems reuses it for
 * an edit. SaveAccepted judges the web reply. DispatchOrderLine builds the dispatch message for a
 * new order from the same values. A cancellation is built from the stored request-list row, and
 * MarkCancellationSent then updates that row.
 */
#include "orders/order_save.h"

#include "core/numbers.h"
#include "core/wire_text.h"
#include "orders/request_rows.h"
#include "web/web_client.h"
#include "web/web_reply.h"

namespace {

const QString kX = QStringLiteral("x");
const QString kZero = QStringLiteral("0");

// Trims first, then passes the text through StripFieldSeparators with kX, as the customer's
// address lines are sent.
QString Clean(const QString &text) { return StripFieldSeparators(text.trimmed(), kX); }

} // namespace

// The info is taken by value, so only the copy that is sent is trimmed and the caller's store data
// stays as it was.
DispatchStoreInfo TrimmedStoreInfo(DispatchStoreInfo info) {
    StoreProfile &p = info.profile;
    p.addr1 = p.addr1.trimmed();
    p.addr2 = p.addr2.trimmed();
    p.addr3 = p.addr3.trimmed();
    p.position.x = p.position.x.trimmed();
    p.position.y = p.position.y.trimmed();
    return info;
}

web::FormItems DeliverySaveItems(const OrderSaveValues &s) {
    const OrderEntryValues &v = s.entry;
    const StoreProfile &p = s.store.profile;
    const auto item = [](const char *name, const QString &value) { return web::FormItem{QLatin1String(name), value}; };
    // There is no param2 or param26–30. param10 and param18 are empty, and param5, 15 and 16 are
    // always "0". The amount, coordinates, limit distance and fee go through DigitsOrDefault with
    // "0" as the fallback.
    return {
        item("param1", s.store.identity.storeid),
        item("param3", s.saleno),
        item("param4", s.store.identity.centerid),
        item("param5", kZero),
        item("param6", s.datetime1),
        item("param7", s.datetime2),
        item("param8", p.company),
        item("param9", StripFieldSeparators(p.tel1, kX)),
        item("param10", QString()),
        item("param11", p.addr1),
        item("param12", p.addr2),
        item("param13", p.addr3),
        item("param14", DigitsOrDefault(v.amount, kZero)),
        item("param15", kZero),
        item("param16", kZero),
        item("param17", s.paymentType),
        item("param18", QString()),
        item("param19", StripFieldSeparators(s.safeNumber, kZero)),
        item("param20", v.phone.trimmed()),
        item("param21", Clean(v.addr1)),
        item("param22", Clean(v.addr2)),
        item("param23", Clean(v.addr3)),
        item("param24", DigitsOrDefault(v.x.trimmed(), kZero)),
        item("param25", DigitsOrDefault(v.y.trimmed(), kZero)),
        item("param31", StripFieldSeparators(v.memo, kX)),
        item("param32", s.deliveryspace),
        item("param33", s.arrivalClock),
        item("param34", DigitsOrDefault(s.limitDistance, kZero)),
        item("param35", DigitsOrDefault(v.fee, kZero)),
        item("param36", v.roadName.trimmed()),
        item("param37", v.buildingNo.trimmed()),
    };
}

web::FormItems DeliveryEditItems(const OrderSaveValues &v) {
    web::FormItems items = DeliverySaveItems(v);
    // An edit sends the same fields without param5, the two datetimes and the arrival clock.
    items.removeIf([](const web::FormItem &i) {
        return i.name == QLatin1String("param5") || i.name == QLatin1String("param6") ||
               i.name == QLatin1String("param7") || i.name == QLatin1String("param33");
    });
    return items;
}

bool SaveAccepted(const web::WebResult &result) {
    // A save counts only when the call succeeded, a reply exists, "results" is "1" and exactly one
    // record came back. A missing record count reads as 0 and refuses the save.
    return result.ok && result.reply && result.reply->textOr(QStringLiteral("results"), QString()) == QLatin1String("1") &&
           web::RecordsCount(*result.reply).value_or(0) == 1;
}

QString DispatchOrderLine(const OrderSaveValues &s) {
    const OrderEntryValues &v = s.entry;
    DispatchOrderFields order;
    order.saleno = s.saleno;
    order.requestStamp = s.datetime1;
    // Unlike the web fields, the memo, the coordinates, the road name and the building number go
    // to the dispatch line untrimmed.
    order.memo = v.memo; // as typed, like param31
    order.amount = v.amount;
    order.paymentType = s.paymentType;
    order.arrival = s.datetime2.trimmed();
    order.fee = v.fee;
    order.safeNumber = s.safeNumber;
    order.addr1 = v.addr1.trimmed();
    order.addr2 = v.addr2.trimmed();
    order.addr3 = v.addr3.trimmed();
    order.distance = v.distance;
    order.x = v.x;
    order.y = v.y;
    order.roadName = v.roadName;
    order.buildingNo = v.buildingNo;
    return DispatchMessages::DispatchOrder(TrimmedStoreInfo(s.store), order);
}

std::optional<QString> CancellationLine(const RequestRows &rows, const QString &saleno, const DispatchStoreInfo &store,
                                        const QDateTime &now) {
    const QString number = saleno.trimmed();
    // The row is found by the trimmed sale number. An unknown number gives no line, so nothing is
    // sent.
    const int row = rows.rowOf(number);
    if (row < 0)
        return std::nullopt;
    // The request stamp is rebuilt from the row's stored column 19 and `now`, the same way
    // MarkCancellationSent does.
    const QString stamp = DispatchMessages::RequestStampForListRow(rows.cell(row, 19).trimmed(), now);

    DispatchOrderFields order;
    order.cancellation = true;
    order.saleno = number;
    order.requestStamp = stamp;
    order.amount = rows.cell(row, 3);
    order.paymentType = rows.cell(row, 4);
    order.memo = rows.cell(row, 14);
    order.arrival = rows.cell(row, 6).trimmed();
    // A cancellation always carries a fee of 0, whatever the row holds.
    order.fee = kZero;
    order.safeNumber = rows.cell(row, 26);
    order.addr1 = rows.cell(row, 9).trimmed();
    order.addr2 = rows.cell(row, 10).trimmed();
    order.addr3 = rows.cell(row, 11).trimmed();
    order.distance = rows.cell(row, 17);
    order.x = rows.cell(row, 12).trimmed();
    order.y = rows.cell(row, 13).trimmed();
    order.roadName = rows.cell(row, 20).trimmed();
    order.buildingNo = rows.cell(row, 21).trimmed();
    return DispatchMessages::DispatchOrder(TrimmedStoreInfo(store), order);
}

void MarkCancellationSent(RequestRows &rows, const QString &saleno, const QDateTime &now) {
    const int row = rows.rowOf(saleno.trimmed());
    if (row < 0)
        return;
    // Column 7 of the row is set to "0" once the cancellation has gone out.
    rows.setCell(row, 7, kZero);
    const QString stored = rows.cell(row, 19).trimmed();
    // A stored stamp of 15 or more characters is kept. A shorter one is replaced with the stamp
    // that CancellationLine sent, as long as both calls get the same `now`.
    if (stored.size() < 15)
        rows.setCell(row, 19, DispatchMessages::RequestStampForListRow(stored, now));
}
