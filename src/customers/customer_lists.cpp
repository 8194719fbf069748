/*
 * Builds and runs the SQL behind the customer and call lists. Each page read appends a keyset
 * condition and a LIMIT to a fixed column list, binds every value, and turns each result row into
 * a 16-cell grid row. Counts reuse the same filters in count(*) statements, ForEachMember walks a
 * whole search page by page, and deletions go through the shared statement runner with their log
 * tags. A phone search becomes a LIKE pattern with its wildcards escaped, which matches the ESCAPE
 * clause both filters append.
 */
#include "customers/customer_lists.h"

#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/numbers.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>
#include <limits>

namespace {

const QString kLoadTag = QStringLiteral("LoadMember: ");

// The column order here is the grid order from No onward, and MemberRow relies on it.
const QString kMemberColumns = QStringLiteral(
    "SELECT M_NO, M_TEL1, M_TEL2, M_TEL3, M_TEL4, M_TEL5, M_ADDR1, M_ADDR2, M_ADDR3, M_NEWADDR1, M_NEWADDR2, "
    "M_MAPX, M_MAPY, M_BIGO, M_REGDATE FROM MEMBER");

// The customer of a call: the first customer whose main number is the caller's. A
// subquery rather than a plain join, so a number two customers share lists the call once.
const QString kCallColumns = QStringLiteral(
    "SELECT T.rowid, T.TL_TEL, T.TL_ADDR1, T.TL_ADDR2, T.TL_ADDR3, T.TL_NEWADDR1, T.TL_NEWADDR2, T.TL_MAPX, "
    "T.TL_MAPY, T.TL_REGDATE, M.M_NO, M.M_BIGO FROM TELLIST T LEFT JOIN MEMBER M ON M.M_NO = "
    "(SELECT C.M_NO FROM MEMBER C WHERE C.M_TEL1 = T.TL_TEL ORDER BY C.M_NO LIMIT 1)");

// Backslash is the escape character, matching the escaping that ContainsPattern applies.
const QString kTelContains = QStringLiteral(" LIKE ? ESCAPE '\\'");

QString Text(const QSqlQuery &q, int column) {
    return q.value(column).toString();
}

CustomerGridRow MemberRow(const QSqlQuery &q) {
    CustomerGridRow row;
    row.key = q.value(0).toLongLong();
    row.cells.reserve(CustomerColumn::Count);
    // Cell 0 stays empty for the check box; the fourteen columns M_NO to M_BIGO then fill cells 1
    // to 14.
    row.cells << QString();
    for (int c = 0; c < 14; ++c) // M_NO ... M_BIGO in grid order
        row.cells << Text(q, c);
    // Only the first ten characters of M_REGDATE are kept, so "YYYY-MM-DD hh:mm:ss" shows as
    // "YYYY-MM-DD".
    row.cells << Text(q, 14).left(10);
    return row;
}

CustomerGridRow CallRow(const QSqlQuery &q) {
    using namespace CustomerColumn;
    CustomerGridRow row;
    row.key = q.value(0).toLongLong();
    // The full TL_REGDATE is kept as the keyset value for the next page, and it is also shown
    // whole in the date column.
    row.sortText = Text(q, 9);
    // All 16 cells start empty; Tel2 to Tel5 and the check column stay empty because a call
    // carries a single number.
    row.cells = QStringList(Count, QString());
    row.cells[No] = Text(q, 10);
    row.cells[Tel1] = Text(q, 1);
    row.cells[Addr1] = Text(q, 2);
    row.cells[Addr2] = Text(q, 3);
    row.cells[Addr3] = Text(q, 4);
    row.cells[NewAddr1] = Text(q, 5);
    row.cells[NewAddr2] = Text(q, 6);
    row.cells[MapX] = Text(q, 7);
    row.cells[MapY] = Text(q, 8);
    row.cells[Memo] = Text(q, 11);
    row.cells[RegDate] = row.sortText;
    return row;
}

QString MemberFilter(const QString &search, QVariantList &binds) {
    if (search.isEmpty())
        return QString();
    // The pattern is bound, never spliced into the text. The returned fragment starts with " AND "
    // so that it follows the page query's "WHERE M_NO > ?".
    binds << ContainsPattern(search);
    return QStringLiteral(" AND M_TEL1") + kTelContains;
}

QString CallFilter(const CallPeriod &period, const QString &search, QVariantList &binds) {
    binds << period.from << period.to;
    QString where = QStringLiteral(" WHERE T.TL_REGDATE BETWEEN ? AND ?");
    if (!search.isEmpty()) {
        binds << ContainsPattern(search);
        where += QStringLiteral(" AND T.TL_TEL") + kTelContains;
    }
    return where;
}

// A failed statement gives -1. A false result with no error is read as no row and gives 0.
qlonglong CountRows(LocalTables &tables, const QString &statement, const QVariantList &binds) {
    QSqlQuery q = tables.query();
    q.setForwardOnly(true);
    if (!OpenLocalQuery(q, statement, kLoadTag, binds))
        return q.lastError().isValid() ? -1 : 0;
    return q.value(0).toLongLong();
}

} // namespace

QString ContainsPattern(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    // For example, "1_2" becomes "%1\_2%", which matches numbers containing those three characters
    // literally.
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QList<CustomerGridRow> LoadMemberPage(LocalTables &tables, const QString &search, qlonglong afterNo, int limit,
                                      bool *ok) {
    // Binds follow the order of the markers: afterNo for "M_NO > ?", then the search pattern when
    // there is one, then the limit.
    QVariantList binds{afterNo};
    const QString filter = MemberFilter(search, binds);
    binds << limit;
    QSqlQuery q = tables.query();
    q.setForwardOnly(true);
    QList<CustomerGridRow> rows;
    const bool found = OpenLocalQuery(
        q, kMemberColumns + QStringLiteral(" WHERE M_NO > ?") + filter + QStringLiteral(" ORDER BY M_NO LIMIT ?"),
        kLoadTag, binds);
    // A false result with no error means no rows were found, which counts as a successful read of
    // an empty page.
    if (ok)
        *ok = found || !q.lastError().isValid();
    if (!found)
        return rows;
    // The first row is already current when found is true, so it is read before next() moves on.
    do {
        rows << MemberRow(q);
    } while (q.next());
    return rows;
}

qlonglong CountMembers(LocalTables &tables, const QString &search) {
    QVariantList binds;
    QString filter = MemberFilter(search, binds);
    if (!filter.isEmpty())
        filter.replace(0, 5, QStringLiteral(" WHERE ")); // " AND " -> " WHERE "
    return CountRows(tables, QStringLiteral("SELECT count(*) FROM MEMBER") + filter, binds);
}

bool ForEachMember(LocalTables &tables, const QString &search,
                   const std::function<bool(const CustomerGridRow &)> &row) {
    constexpr int kPage = 2000;
    // Starting after the smallest qlonglong takes in every customer number.
    qlonglong after = std::numeric_limits<qlonglong>::min();
    for (;;) {
        bool ok = false;
        const QList<CustomerGridRow> rows = LoadMemberPage(tables, search, after, kPage, &ok);
        if (!ok)
            return false;
        for (const CustomerGridRow &r : rows) {
            // A callback that asks to stop is not a failure, so the walk still reports true.
            if (!row(r))
                return true;
        }
        // A short page is the last one. A full page of 2000 may be followed by more, which are
        // read after its last M_NO.
        if (rows.size() < kPage)
            return true;
        after = rows.last().key;
    }
}

CallPeriod CallPeriodOf(const QDate &first, const QDate &last) {
    // Example: a one-day period D runs from "D 00:00:00" to "D 23:59:59", and BETWEEN includes
    // both ends. Text comparison on this fixed format orders the same way as time.
    return {first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
            last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")};
}

QList<CustomerGridRow> LoadCallPage(LocalTables &tables, const CallPeriod &period, const QString &search,
                                    const CustomerGridRow *after, int limit, bool *ok) {
    QVariantList binds;
    QString where = CallFilter(period, search, binds);
    if (after) {
        where += QStringLiteral(" AND (T.TL_REGDATE < ? OR (T.TL_REGDATE = ? AND T.rowid < ?))");
        binds << after->sortText << after->sortText << after->key;
    }
    binds << limit;
    QSqlQuery q = tables.query();
    q.setForwardOnly(true);
    QList<CustomerGridRow> rows;
    const bool found = OpenLocalQuery(
        q, kCallColumns + where + QStringLiteral(" ORDER BY T.TL_REGDATE DESC, T.rowid DESC LIMIT ?"), kLoadTag, binds);
    if (ok)
        *ok = found || !q.lastError().isValid();
    if (!found)
        return rows;
    do {
        rows << CallRow(q);
    } while (q.next());
    return rows;
}

qlonglong CountCalls(LocalTables &tables, const CallPeriod &period, const QString &search) {
    QVariantList binds;
    const QString where = CallFilter(period, search, binds);
    return CountRows(tables, QStringLiteral("SELECT count(*) FROM TELLIST T") + where, binds);
}

bool DeleteCustomers(LocalTables &tables, const QList<qlonglong> &customerNos) {
    if (customerNos.isEmpty())
        return true;
    QSqlDatabase db = tables.database();
    if (!db.transaction())
        return false;
    // Numbers go by chunks of bound values, well under the engine's limit of values
    // per statement.
    constexpr int kChunk = 500;
    for (qsizetype start = 0; start < customerNos.size(); start += kChunk) {
        // Example: 1,200 numbers run as three statements of 500, 500 and 200 values, all inside
        // one transaction.
        const qsizetype n = std::min<qsizetype>(kChunk, customerNos.size() - start);
        QVariantList binds;
        binds.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            binds << customerNos[start + i];
        QStringList marks(n, QStringLiteral("?"));
        QSqlQuery q = tables.query();
        if (!ExecLocalQuery(q,
                            QStringLiteral("DELETE FROM MEMBER WHERE M_NO IN (") + marks.join(QLatin1Char(',')) +
                                QLatin1Char(')'),
                            QStringLiteral("DelMember:"), binds)) {
            // The rollback undoes the earlier chunks too, so either all the chosen customers go or
            // none do.
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        // A failed commit is rolled back as well, so the connection is not left inside an open
        // transaction.
        db.rollback();
        return false;
    }
    return true;
}

bool DeleteCallsOfPeriod(LocalTables &tables, const CallPeriod &period) {
    QSqlQuery q = tables.query();
    return ExecLocalQuery(q, QStringLiteral("DELETE FROM TELLIST WHERE TL_REGDATE BETWEEN ? AND ?"),
                          QStringLiteral("DelTelList:"), {period.from, period.to});
}

std::optional<CustomerForOrder> LoadCustomer(LocalTables &tables, qlonglong customerNo) {
    QSqlQuery q = tables.query();
    q.setForwardOnly(true);
    // No matching row and a failed statement both give nothing here.
    if (!OpenLocalQuery(q,
                        QStringLiteral("SELECT M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_ADDR3, M_BIGO, M_MAPX, M_MAPY "
                                       "FROM MEMBER WHERE M_NO = ?"),
                        kLoadTag, {customerNo}))
        return std::nullopt;
    const QString zero = QStringLiteral("0");
    CustomerForOrder c;
    c.no = q.value(0).toLongLong();
    c.tel1 = Text(q, 1);
    c.addr1 = Text(q, 2).trimmed();
    c.addr2 = Text(q, 3).trimmed();
    c.addr3 = Text(q, 4).trimmed();
    c.memo = Text(q, 5);
    // Missing or non-digit coordinates fall back to "0".
    c.x = DigitsOrDefault(Text(q, 6), zero);
    c.y = DigitsOrDefault(Text(q, 7), zero);
    return c;
}
