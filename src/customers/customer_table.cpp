#include "customers/customer_table.h"

#include "core/numbers.h"
#include "core/display_formats.h"
#include "core/local_tables.h"
#include "core/local_query.h"

#include <QVariantList>

namespace {

const QString kUpdate = QStringLiteral(
    "UPDATE MEMBER SET M_TEL1 = ?, M_ADDR1 = ?, M_ADDR2 = ?, M_ADDR3 = ?, M_MAPX = ?, M_MAPY = ?, "
    "M_BIGO = ?, M_ANSIM = ?, M_SALENO = ? WHERE M_NO = ?");

QVariantList columnValues(const QString &tel, const CustomerRecord &r) {
    const QString zero = QStringLiteral("0");
    return {tel,
            r.addr1.trimmed(),
            r.addr2.trimmed(),
            r.addr3.trimmed(),
            DigitsOrDefault(r.x, zero),
            DigitsOrDefault(r.y, zero),
            r.memo.trimmed(),
            DigitsOrDefault(r.safeNumber, zero),
            r.saleno};
}

bool update(LocalTables &tables, const QString &tel, const CustomerRecord &r, const QVariant &no) {
    QSqlQuery q = tables.query();
    return ExecLocalQuery(q, kUpdate, QStringLiteral("EditMember:"), columnValues(tel, r) << no);
}

} // namespace

CustomerRecordResult SaveCustomerRecord(LocalTables &tables, const CustomerRecord &record, const QString &customerNo,
                                        const QDateTime &now) {
    const QString tel = DigitsOrDefault(record.phone, QStringLiteral("0"));
    if (tel.size() <= 8)
        return CustomerRecordResult::Skipped;

    if (!customerNo.trimmed().isEmpty()) {
        QSqlQuery del = tables.query();
        ExecLocalQuery(del, QStringLiteral("DELETE FROM MEMBER WHERE M_NO <> ? AND M_TEL1 = ?"),
                       QStringLiteral("DelMember:"), {customerNo.trimmed(), tel});
        return update(tables, tel, record, customerNo.trimmed()) ? CustomerRecordResult::Updated
                                                                 : CustomerRecordResult::Failed;
    }

    QSqlQuery load = tables.query();
    if (OpenLocalQuery(load, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_TEL1 = ?"), QStringLiteral("LoadMember:"),
                       {tel})) {
        const QVariant no = load.value(0);
        load.finish();
        return update(tables, tel, record, no) ? CustomerRecordResult::Updated : CustomerRecordResult::Failed;
    }

    QSqlQuery max = tables.query();
    qlonglong next = 1;
    if (OpenLocalQuery(max, QStringLiteral("SELECT COALESCE(MAX(M_NO), 0) FROM MEMBER"), QStringLiteral("MaxMember: ")))
        next = max.value(0).toLongLong() + 1;
    else
        return CustomerRecordResult::Failed;
    max.finish();

    QSqlQuery insert = tables.query();
    QVariantList binds{next};
    binds << columnValues(tel, record) << FormatStamp(now);
    const bool ok = ExecLocalQuery(insert,
                                   QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, "
                                                  "M_MAPY, M_BIGO, M_ANSIM, M_SALENO, M_REGDATE) "
                                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                   QStringLiteral("SaveMember:"), binds);
    return ok ? CustomerRecordResult::Inserted : CustomerRecordResult::Failed;
}

void UnlinkCustomerSale(LocalTables &tables, const QString &saleno, const QString &tag) {
    QSqlQuery q = tables.query();
    ExecLocalQuery(q, QStringLiteral("UPDATE MEMBER SET M_SALENO = '' WHERE M_SALENO = ?"), tag, {saleno});
}

void UpdateCustomerAddress(LocalTables &tables, int customerNo, const QString &saleno, const QString &addr1,
                           const QString &addr2, const QString &addr3) {
    QSqlQuery q = tables.query();
    ExecLocalQuery(q,
                   QStringLiteral("UPDATE MEMBER SET M_ADDR1 = ?, M_ADDR2 = ?, M_ADDR3 = ? "
                                  "WHERE M_NO = ? AND M_SALENO = ?"),
                   QStringLiteral("UpdateMember:"), {addr1, addr2, addr3, customerNo, saleno});
}
