#include "customers/call_intake.h"

#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/numbers.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The digits of a stored coordinate; its decimals are dropped.
QString wholeCoordinate(const QVariant &value) {
    return DigitsOrDefault(value.toString(), QStringLiteral("0"));
}

} // namespace

std::optional<CallerIdReport> ReadCallerIdEvent(const QString &cidMsg, qint16 blockNum) {
    const QString number = cidMsg.mid(3, 20).trimmed();
    if (number.size() <= 8)
        return std::nullopt;
    // A line that is not a digit counts as the first line.
    const std::optional<int> line = TryToInt(cidMsg.left(1));
    CallerIdReport report;
    report.block = QString::number(int(blockNum) + 1);
    report.line = QString::number(line.value_or(0) + 1);
    report.number = number;
    return report;
}

QString IncomingCall::joinedAddress() const {
    return QStringList{addr1, addr2, addr3}.join(QLatin1Char(' ')).trimmed();
}

std::optional<IncomingCall> RecordIncomingCall(LocalTables &tables, const CallerIdReport &report,
                                               const QDateTime &now) {
    IncomingCall call;
    call.at = now;
    call.phone = DigitsOrDefault(report.number, QStringLiteral("0"));
    if (call.phone == QLatin1String("0"))
        return std::nullopt;

    QSqlQuery found = tables.query();
    if (OpenLocalQuery(found,
                       QStringLiteral("SELECT M_NO, M_ADDR1, M_ADDR2, M_ADDR3, M_NEWADDR1, M_NEWADDR2, M_MAPX, M_MAPY, "
                                      "M_BIGO FROM MEMBER WHERE M_TEL1 = ? OR M_TEL2 = ? OR M_TEL3 = ? OR M_TEL4 = ? "
                                      "OR M_TEL5 = ? LIMIT 1"),
                       QStringLiteral("LoadMember: "), {call.phone, call.phone, call.phone, call.phone, call.phone})) {
        call.customerNo = found.value(0).toString();
        call.addr1 = found.value(1).toString().trimmed();
        call.addr2 = found.value(2).toString().trimmed();
        call.addr3 = found.value(3).toString().trimmed();
        call.newAddr1 = found.value(4).toString().trimmed();
        call.newAddr2 = found.value(5).toString().trimmed();
        call.x = wholeCoordinate(found.value(6));
        call.y = wholeCoordinate(found.value(7));
        call.memo = found.value(8).toString().trimmed();
        found.finish();
    } else {
        found.finish();
        QSqlQuery max = tables.query();
        qlonglong next = 1;
        if (OpenLocalQuery(max, QStringLiteral("SELECT COALESCE(MAX(M_NO), 0) FROM MEMBER"),
                           QStringLiteral("MaxMember: ")))
            next = max.value(0).toLongLong() + 1;
        max.finish();
        QSqlQuery insert = tables.query();
        if (ExecLocalQuery(insert, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_REGDATE) VALUES (?, ?, ?)"),
                           QStringLiteral("SaveMember:"), {next, call.phone, now.toString(kDateTimeFormat)}))
            call.customerNo = QString::number(next);
    }

    QSqlQuery tel = tables.query();
    ExecLocalQuery(tel,
                   QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1, TL_ADDR2, TL_ADDR3, "
                                  "TL_NEWADDR1, TL_NEWADDR2, TL_MAPX, TL_MAPY, TL_REGDATE) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   QStringLiteral("SaveTelList:"),
                   {call.phone, report.block, report.line, call.addr1, call.addr2, call.addr3, call.newAddr1,
                    call.newAddr2, call.x, call.y, now.toString(kDateTimeFormat)});
    return call;
}

std::optional<KnownCustomer> FindCustomerByMainPhone(LocalTables &tables, const QString &phone) {
    QSqlQuery q = tables.query();
    if (!OpenLocalQuery(q,
                        QStringLiteral("SELECT M_NO, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, M_MAPY, M_BIGO FROM MEMBER "
                                       "WHERE M_TEL1 = ? LIMIT 1"),
                        QStringLiteral("MemberLoad:"), {phone}))
        return std::nullopt;
    KnownCustomer customer;
    customer.customerNo = DigitsOrDefault(q.value(0).toString(), QStringLiteral("0"));
    customer.addr1 = q.value(1).toString().trimmed();
    customer.addr2 = q.value(2).toString().trimmed();
    customer.addr3 = q.value(3).toString().trimmed();
    customer.x = wholeCoordinate(q.value(4));
    customer.y = wholeCoordinate(q.value(5));
    customer.memo = q.value(6).toString().trimmed();
    return customer;
}
