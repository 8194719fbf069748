#pragma once
// Loading the open-request list from the order web server ("deliveryload"): the request,
// and the reading of its reply into list rows.

#include "orders/delivery_list_rules.h"
#include "web/web_client.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <optional>

namespace DeliveryList {

// The "deliveryload" request: param1 the store, param3 the sale number (may be empty),
// param4 the agency, param11 and param12 empty.
web::WebRequest LoadRequest(const QString &storeid, const QString &saleno, const QString &centerid);

// The local customer number of a sale number; empty when none.
using CustomerLookup = std::function<QString(const QString &saleno)>;

// Reads a reply into rows. The list gets "records" rows (at least one; at most
// kMaxRows); unless "results" is "1" and "records" is above 0 they stay empty. Element i
// of "rows" fills row i, its cells in the order the columns are read; a missing member or
// an unreadable arrival time ends the reading there, and what was filled stays.
// `nowMinutes` is the wall-clock minute of now (for the elapsed column).
QList<Row> ReadLoadReply(const web::WebReply &reply, const CustomerLookup &customerNo, qint64 nowMinutes);

// More rows than any store has open at once; a larger "records" is cut to it.
constexpr int kMaxRows = 5000;

// MEMBER.M_NO by M_SALENO, with one statement prepared for the whole load. Errors are
// logged with the tag "DeliveryLoad:" and give an empty number.
class CustomerNumbers {
public:
    explicit CustomerNumbers(const QSqlDatabase &db);
    QString operator()(const QString &saleno);

private:
    QSqlDatabase db_;
    std::optional<QSqlQuery> query_;
    bool failed_ = false;
};

} // namespace DeliveryList
