/*
 * Writes customer rows into MEMBER. SaveCustomerRecord and SaveChangedCustomerRecord reduce the
 * telephone to digits, then update the row of the given customer number, else update the row
 * already holding that telephone, else insert a row numbered MAX(M_NO) + 1. ColumnValues builds
 * the bind list that the UPDATE and INSERT statements share, so their placeholder order must
 * follow it. Each function takes its own query from tables.query() and reports the statement's
 * success through CustomerRecordResult, or not at all for the last three helpers.
 */
#include "customers/customer_table.h"

#include "core/numbers.h"
#include "core/display_formats.h"
#include "core/local_tables.h"
#include "core/local_query.h"

#include <QVariantList>

#include <optional>

namespace {

// The placeholders take the ten values in ColumnValues order, and M_NO is bound last for the
// WHERE.
const QString kUpdate = QStringLiteral(
    "UPDATE MEMBER SET M_TEL1 = ?, M_ADDR1 = ?, M_ADDR2 = ?, M_ADDR3 = ?, M_MAPX = ?, M_MAPY = ?, "
    "M_BIGO = ?, M_ANSIM = ?, M_SALENO = ? WHERE M_NO = ?");

// The row's values from M_TEL1 to M_ANSIM, then M_SALENO when `withSaleno`.
QVariantList ColumnValues(const QString &tel, const CustomerRecord &r, bool withSaleno = true) {
    // Position and safe number fall back to "0" when they hold no digits, while addresses and memo
    // are only trimmed; `tel` arrives already reduced by the caller.
    const QString zero = QStringLiteral("0");
    QVariantList values{tel,
            r.addr1.trimmed(),
            r.addr2.trimmed(),
            r.addr3.trimmed(),
            DigitsOrDefault(r.x, zero),
            DigitsOrDefault(r.y, zero),
            r.memo.trimmed(),
            DigitsOrDefault(r.safeNumber, zero)};
    // Without M_SALENO the list has eight values, which fits kUpdateWithoutSale and the ten-column
    // insert.
    if (withSaleno)
        values << r.saleno;
    return values;
}

// The same statement as kUpdate minus M_SALENO, so a row's existing sale link is left as it is.
const QString kUpdateWithoutSale = QStringLiteral(
    "UPDATE MEMBER SET M_TEL1 = ?, M_ADDR1 = ?, M_ADDR2 = ?, M_ADDR3 = ?, M_MAPX = ?, M_MAPY = ?, "
    "M_BIGO = ?, M_ANSIM = ? WHERE M_NO = ?");

bool UpdateWithoutSale(LocalTables &tables, const QString &tel, const CustomerRecord &r, const QVariant &no) {
    QSqlQuery q = tables.query();
    // `no` is appended as the ninth bind, the M_NO of the WHERE.
    return ExecLocalQuery(q, kUpdateWithoutSale, QStringLiteral("EditMember:"), ColumnValues(tel, r, false) << no);
}

// The row of this main telephone, nothing when there is none.
std::optional<QVariant> RowOfTelephone(LocalTables &tables, const QString &tel) {
    QSqlQuery load = tables.query();
    if (!OpenLocalQuery(load, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_TEL1 = ?"), QStringLiteral("LoadMember:"),
                        {tel}))
        return std::nullopt;
    // The number is read before finish() closes the result set, so the update that follows runs on
    // a freed statement.
    const QVariant no = load.value(0);
    load.finish();
    return no;
}

// The next free customer number; nothing when it cannot be read.
std::optional<qlonglong> NextCustomerNo(LocalTables &tables) {
    QSqlQuery max = tables.query();
    // COALESCE turns an empty table into 0, so the first customer gets 1; with MAX(M_NO) = 41 the
    // next number is 42.
    if (!OpenLocalQuery(max, QStringLiteral("SELECT COALESCE(MAX(M_NO), 0) FROM MEMBER"), QStringLiteral("MaxMember: ")))
        return std::nullopt;
    return max.value(0).toLongLong() + 1;
}

// Removes any other row that shares the telephone, so after the following update only the
// customer's row carries it. Its result is not checked, and the update runs either way.
void DeleteOtherRowsOf(LocalTables &tables, const QString &customerNo, const QString &tel) {
    QSqlQuery del = tables.query();
    ExecLocalQuery(del, QStringLiteral("DELETE FROM MEMBER WHERE M_NO <> ? AND M_TEL1 = ?"), QStringLiteral("DelMember:"),
                   {customerNo, tel});
}

bool Update(LocalTables &tables, const QString &tel, const CustomerRecord &r, const QVariant &no) {
    QSqlQuery q = tables.query();
    return ExecLocalQuery(q, kUpdate, QStringLiteral("EditMember:"), ColumnValues(tel, r) << no);
}

// A new row with the next customer number and the registration time.
CustomerRecordResult InsertRow(LocalTables &tables, const QString &tel, const CustomerRecord &r, bool withSaleno,
                               const QDateTime &now) {
    // When the maximum cannot be read, nothing is inserted.
    const std::optional<qlonglong> next = NextCustomerNo(tables);
    if (!next)
        return CustomerRecordResult::Failed;
    QSqlQuery insert = tables.query();
    // M_NO comes first, then the column values, then the registration stamp: 11 binds with
    // M_SALENO and 10 without, one for each placeholder of the chosen statement.
    QVariantList binds{*next};
    binds << ColumnValues(tel, r, withSaleno) << FormatStamp(now);
    const QString sql = withSaleno ? QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, "
                                                    "M_MAPY, M_BIGO, M_ANSIM, M_SALENO, M_REGDATE) "
                                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                   : QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, "
                                                    "M_MAPY, M_BIGO, M_ANSIM, M_REGDATE) "
                                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return ExecLocalQuery(insert, sql, QStringLiteral("SaveMember:"), binds) ? CustomerRecordResult::Inserted
                                                                              : CustomerRecordResult::Failed;
}

} // namespace

CustomerRecordResult SaveCustomerRecord(LocalTables &tables, const CustomerRecord &record, const QString &customerNo,
                                        const QDateTime &now) {
    // Fewer than 9 digits are not kept: 021234567 (9) is saved, 15881234 (8) is skipped.
    const QString tel = DigitsOrDefault(record.phone, QStringLiteral("0"));
    if (tel.size() <= 8)
        return CustomerRecordResult::Skipped;

    // A known customer number wins over the lookup by telephone, and it is trimmed before use in
    // both statements.
    if (!customerNo.trimmed().isEmpty()) {
        DeleteOtherRowsOf(tables, customerNo.trimmed(), tel);
        return Update(tables, tel, record, customerNo.trimmed()) ? CustomerRecordResult::Updated
                                                                 : CustomerRecordResult::Failed;
    }
    // With no number, the row already holding this telephone is refreshed, M_SALENO included.
    if (const std::optional<QVariant> no = RowOfTelephone(tables, tel))
        return Update(tables, tel, record, *no) ? CustomerRecordResult::Updated : CustomerRecordResult::Failed;

    return InsertRow(tables, tel, record, true, now);
}

CustomerRecordResult SaveChangedCustomerRecord(LocalTables &tables, const CustomerRecord &record,
                                               const QString &customerNo, const QString &openingPhone,
                                               const QDateTime &now) {
    const QString zero = QStringLiteral("0");
    const QString tel = DigitsOrDefault(record.phone, zero);
    if (tel.size() <= 8)
        return CustomerRecordResult::Skipped;
    // Checked on the digit string, so "050-1234-5678" counts as a safe number.
    const bool safeNumber = tel.startsWith(QLatin1String("050"));
    const QString no = customerNo.trimmed();

    // A blank, non-numeric or zero number falls through to the branch without a customer, as if
    // none had been found.
    if (TryToInt(no).value_or(0) > 0) {
        // Both sides are reduced the same way, so "010-1234-5678" and "01012345678" count as
        // unchanged.
        if (tel == DigitsOrDefault(openingPhone, zero)) {
            QSqlQuery q = tables.query();
            const QVariantList values = ColumnValues(tel, record, false);
            // mid(1, 6) takes addr1 to memo out of ColumnValues, skipping the telephone at index 0
            // and the safe number at index 7, so both stay as stored.
            const bool ok = ExecLocalQuery(q,
                                           QStringLiteral("UPDATE MEMBER SET M_ADDR1 = ?, M_ADDR2 = ?, M_ADDR3 = ?, "
                                                          "M_MAPX = ?, M_MAPY = ?, M_BIGO = ? WHERE M_NO = ?"),
                                           QStringLiteral("EditMember:"), values.mid(1, 6) << no);
            return ok ? CustomerRecordResult::Updated : CustomerRecordResult::Failed;
        }
        // The row is left untouched rather than taking a safe number as its main telephone.
        if (safeNumber)
            return CustomerRecordResult::Skipped;
        DeleteOtherRowsOf(tables, no, tel);
        return UpdateWithoutSale(tables, tel, record, no) ? CustomerRecordResult::Updated
                                                          : CustomerRecordResult::Failed;
    }
    if (safeNumber)
        return CustomerRecordResult::Skipped;
    // An existing row of the telephone is refreshed without touching M_SALENO.
    if (const std::optional<QVariant> row = RowOfTelephone(tables, tel))
        return UpdateWithoutSale(tables, tel, record, *row) ? CustomerRecordResult::Updated
                                                            : CustomerRecordResult::Failed;
    return InsertRow(tables, tel, record, false, now);
}

QString CustomerNoBySafeNumber(LocalTables &tables, const QString &safeDigits) {
    QSqlQuery q = tables.query();
    if (!OpenLocalQuery(q, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_ANSIM = ?"), QStringLiteral("LoadMember:"),
                        {safeDigits}))
        return {};
    // The M_NO of the row the query is on comes back as text; a failed or empty lookup returns an
    // empty string.
    return q.value(0).toString();
}

void UnlinkCustomerSale(LocalTables &tables, const QString &saleno, const QString &tag) {
    QSqlQuery q = tables.query();
    // Every row linked to the sale is cleared to an empty string, not NULL.
    ExecLocalQuery(q, QStringLiteral("UPDATE MEMBER SET M_SALENO = '' WHERE M_SALENO = ?"), tag, {saleno});
}

void UpdateCustomerAddress(LocalTables &tables, int customerNo, const QString &saleno, const QString &addr1,
                           const QString &addr2, const QString &addr3) {
    QSqlQuery q = tables.query();
    // The row must match both the customer number and the sale number, so a row since linked to
    // another sale is not changed.
    ExecLocalQuery(q,
                   QStringLiteral("UPDATE MEMBER SET M_ADDR1 = ?, M_ADDR2 = ?, M_ADDR3 = ? "
                                  "WHERE M_NO = ? AND M_SALENO = ?"),
                   QStringLiteral("UpdateMember:"), {addr1, addr2, addr3, customerNo, saleno});
}
