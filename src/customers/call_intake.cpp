#include "customers/call_intake.h"

#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/numbers.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The digits of a stored coordinate; its decimals are dropped.
QString WholeCoordinate(const QVariant &value) {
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

const QString &CallerLookupStatement() {
    // The comparisons are case-blind like the phone indexes, so that a file whose columns
    // lack that rule (written by an older version) still looks the number up through them;
    // a number is digits only, so the result is the same either way.
    static const QString statement = QStringLiteral(
        "SELECT M_NO, M_ADDR1, M_ADDR2, M_ADDR3, M_NEWADDR1, M_NEWADDR2, M_MAPX, M_MAPY, M_BIGO FROM MEMBER "
        "WHERE M_TEL1 = ? COLLATE NOCASE OR M_TEL2 = ? COLLATE NOCASE OR M_TEL3 = ? COLLATE NOCASE "
        "OR M_TEL4 = ? COLLATE NOCASE OR M_TEL5 = ? COLLATE NOCASE LIMIT 1");
    return statement;
}

const QString &CallRowStatement() {
    static const QString statement =
        QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1, TL_ADDR2, TL_ADDR3, TL_NEWADDR1, "
                       "TL_NEWADDR2, TL_MAPX, TL_MAPY, TL_REGDATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return statement;
}

const QString &MainPhoneLookupStatement() {
    static const QString statement = QStringLiteral(
        "SELECT M_NO, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, M_MAPY, M_BIGO FROM MEMBER WHERE M_TEL1 = ? COLLATE NOCASE "
        "LIMIT 1");
    return statement;
}

namespace {

// The caller's customer read into `call`; false when no customer has the number (or the
// lookup could not run).
bool FindCaller(LocalTables &tables, IncomingCall &call) {
    const QString lookupTag = QStringLiteral("LoadMember: ");
    QSqlQuery *found = tables.prepared(CallerLookupStatement(), lookupTag);
    if (!found)
        return false;
    if (!OpenPreparedQuery(*found, lookupTag, {call.phone, call.phone, call.phone, call.phone, call.phone})) {
        found->finish();
        return false;
    }
    call.customerNo = found->value(0).toString();
    call.addr1 = found->value(1).toString().trimmed();
    call.addr2 = found->value(2).toString().trimmed();
    call.addr3 = found->value(3).toString().trimmed();
    call.newAddr1 = found->value(4).toString().trimmed();
    call.newAddr2 = found->value(5).toString().trimmed();
    call.x = WholeCoordinate(found->value(6));
    call.y = WholeCoordinate(found->value(7));
    call.memo = found->value(8).toString().trimmed();
    found->finish();
    return true;
}

void WriteCallRow(LocalTables &tables, const CallerIdReport &report, const IncomingCall &call, const QString &when) {
    const QString telTag = QStringLiteral("SaveTelList:");
    QSqlQuery *tel = tables.prepared(CallRowStatement(), telTag);
    if (tel)
        ExecPreparedQuery(*tel, telTag,
                          {call.phone, report.block, report.line, call.addr1, call.addr2, call.addr3, call.newAddr1,
                           call.newAddr2, call.x, call.y, when});
}

// The call row written and the work committed.
void RecordAndCommit(LocalTables &tables, TablesTransaction &work, const CallerIdReport &report,
                     const IncomingCall &call, const QString &when) {
    WriteCallRow(tables, report, call, when);
    work.commit();
}

// A caller nobody has, looked up under the customers' write lock: registered as a new
// customer with the next number, and the call row written, together.
void RegisterAndRecord(LocalTables &tables, TablesTransaction &work, const CallerIdReport &report,
                       IncomingCall &call, const QString &when) {
    const QString maxTag = QStringLiteral("MaxMember: ");
    qlonglong next = 1;
    QSqlQuery *max = tables.prepared(QStringLiteral("SELECT COALESCE(MAX(M_NO), 0) FROM MEMBER"), maxTag);
    if (max && OpenPreparedQuery(*max, maxTag))
        next = max->value(0).toLongLong() + 1;
    if (max)
        max->finish();
    const QString saveTag = QStringLiteral("SaveMember:");
    QSqlQuery *insert =
        tables.prepared(QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_REGDATE) VALUES (?, ?, ?)"), saveTag);
    const bool registered = insert && ExecPreparedQuery(*insert, saveTag, {next, call.phone, when});
    if (registered)
        call.customerNo = QString::number(next);
    WriteCallRow(tables, report, call, when);
    // Work that could not be written leaves no new customer behind: the call must not
    // carry a number nobody has.
    if (!work.commit() && registered)
        call.customerNo.clear();
}

} // namespace

std::optional<IncomingCall> RecordIncomingCall(LocalTables &tables, const CallerIdReport &report,
                                               const QDateTime &now) {
    IncomingCall call;
    call.at = now;
    call.phone = DigitsOrDefault(report.number, QStringLiteral("0"));
    if (call.phone == QLatin1String("0"))
        return std::nullopt;
    const QString when = now.toString(kDateTimeFormat);
    const std::initializer_list<QString> newCallerTables{QStringLiteral("MEMBER"), QStringLiteral("TELLIST")};

    {
        // Most calls come from known customers. Their call writes the call list alone, so
        // the customers are only read: their file is neither locked for writing nor
        // committed, and the call does not wait while another program writes customers.
        TablesTransaction work(tables, {});
        if (FindCaller(tables, call)) {
            RecordAndCommit(tables, work, report, call, when);
            return call;
        }
        // A new caller. Where nobody has written the customers since the lookup and nobody
        // is writing them, their file is locked here and the lookup holds: the caller is
        // registered at once.
        if (work.tryWriteLocks(newCallerTables)) {
            RegisterAndRecord(tables, work, report, call, when);
            return call;
        }
    } // nothing was written: ended without a trace

    // The locks were refused (another program wrote or is writing the customers) or could
    // not be taken. The lookup, the new customer and the call row are written together, with
    // the write lock of the two files held from the lookup on: two programs on the same
    // files never give two callers the same new number, and a caller another program has
    // just registered is found.
    TablesTransaction work(tables, newCallerTables);
    if (FindCaller(tables, call))
        RecordAndCommit(tables, work, report, call, when);
    else
        RegisterAndRecord(tables, work, report, call, when);
    return call;
}

std::optional<KnownCustomer> FindCustomerByMainPhone(LocalTables &tables, const QString &phone) {
    QSqlQuery q = tables.query();
    if (!OpenLocalQuery(q, MainPhoneLookupStatement(), QStringLiteral("MemberLoad:"), {phone}))
        return std::nullopt;
    KnownCustomer customer;
    customer.customerNo = DigitsOrDefault(q.value(0).toString(), QStringLiteral("0"));
    customer.addr1 = q.value(1).toString().trimmed();
    customer.addr2 = q.value(2).toString().trimmed();
    customer.addr3 = q.value(3).toString().trimmed();
    customer.x = WholeCoordinate(q.value(4));
    customer.y = WholeCoordinate(q.value(5));
    customer.memo = q.value(6).toString().trimmed();
    return customer;
}
