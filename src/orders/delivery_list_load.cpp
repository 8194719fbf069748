/*
 * Builds the list load request and turns its web reply into list rows, filling each row's customer
 * number through a lookup such as CustomerNumbers. ReadLoadReply sizes the list first; FillRow
 * then copies each named member and derives the arrival, elapsed and request-minute columns. The
 * whole reading stops at the first element it cannot read. CustomerNumbers keeps one prepared
 * query across lookups and gives up for good once preparing fails.
 */
#include "orders/delivery_list_load.h"

#include "core/logs.h"

#include <QSqlError>
#include <QSqlQuery>

namespace DeliveryList {

web::WebRequest LoadRequest(const QString &storeid, const QString &saleno, const QString &centerid) {
    web::WebRequest r;
    r.action = web::ActionOf(web::Action::DeliveryLoad);
    r.items = {{QStringLiteral("param1"), storeid},
               {QStringLiteral("param3"), saleno},
               {QStringLiteral("param4"), centerid},
               {QStringLiteral("param11"), QString()},
               {QStringLiteral("param12"), QString()}};
    return r;
}

namespace {

// Fills one row from element `e`; false when the reading has to stop at this row.
bool FillRow(Row &row, const web::WebReply &e, const CustomerLookup &customerNo, qint64 nowMinutes) {
    const auto &cols = Columns();
    for (int c = 0; c < kColumnCount; ++c) {
        // Columns without a member name are derived below. The arrival column is skipped here
        // because its cell comes from datetime2 through ArrivalCellText, not from a member of its
        // own.
        if (!cols[c].member || c == ColArrival)
            continue;
        const std::optional<QString> value = e.text(QString::fromLatin1(cols[c].member));
        if (!value)
            return false;
        row[c] = value->trimmed();
    }
    const std::optional<QString> datetime2 = e.text(QStringLiteral("datetime2"));
    const std::optional<QString> arrival = datetime2 ? ArrivalCellText(*datetime2) : std::nullopt;
    if (!arrival)
        return false;
    row[ColArrival] = *arrival;
    // Without a lookup, the customer number cell keeps whatever the row already held.
    if (customerNo)
        row[ColCustomerNo] = customerNo(row[ColSaleNo]);
    // The elapsed time is computed from the converted arrival text, the same cell that
    // updateElapsed later reads from the row.
    row[ColElapsed] = ElapsedMinutesText(*arrival, nowMinutes);
    const QString requested = row[ColRequestTime];
    // The last three characters are dropped, e.g. "12:30:45" becomes "12:30"; text shorter than
    // three characters is kept whole.
    row[ColRequestMinute] = requested.size() >= 3 ? requested.left(requested.size() - 3) : requested;
    return true;
}

} // namespace

QList<Row> ReadLoadReply(const web::WebReply &reply, const CustomerLookup &customerNo, qint64 nowMinutes) {
    const int records = web::RecordsCount(reply).value_or(0);
    // The list is sized before "results" is checked, so a failed reply still yields rows clamped
    // to 1..kMaxRows, all empty. For example, records 0 gives one empty row and 8000 gives 5000.
    // Rows after a stopped reading also stay empty.
    QList<Row> rows(qBound(1, records, kMaxRows));
    if (reply.textOr(QStringLiteral("results"), QString()).trimmed() != QLatin1String("1") || records <= 0)
        return rows;
    // Never reads more elements than there are rows, so a "rows" array longer than "records" is
    // cut.
    const int elements = qMin(reply.arraySize(QStringLiteral("rows")).value_or(0), int(rows.size()));
    for (int i = 0; i < elements; ++i) {
        const std::optional<web::WebReply> e = reply.element(QStringLiteral("rows"), i);
        if (!e || !FillRow(rows[i], *e, customerNo, nowMinutes))
            break;
    }
    return rows;
}

CustomerNumbers::CustomerNumbers(const QSqlDatabase &db) : db_(db) {}

QString CustomerNumbers::operator()(const QString &saleno) {
    static const QString kStatement = QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_SALENO = ?");
    static const QString kTag = QStringLiteral("DeliveryLoad:");
    // After a prepare failure, every later call returns empty at once without logging again.
    if (failed_ || !db_.isOpen())
        return {};
    if (!query_) {
        // The query is built on the first call, against the stored connection.
        query_.emplace(db_);
        if (!query_->prepare(kStatement)) {
            WriteInfoLog(kTag + kStatement);
            failed_ = true;
            return {};
        }
    }
    query_->addBindValue(saleno);
    // An exec failure is logged on each call, but the next call tries again.
    if (!query_->exec()) {
        WriteInfoLog(kTag + kStatement);
        return {};
    }
    QString no;
    // Only the first matching row is used; no match gives an empty number.
    if (query_->next())
        no = query_->value(0).toString().trimmed();
    // finish() releases the result, so the same prepared query can be bound and run again for the
    // next sale number.
    query_->finish();
    return no;
}

} // namespace DeliveryList
