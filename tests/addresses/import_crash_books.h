/*
 * Builds two fixed address books of different sizes for an import crash test and its child
 * program. NewAreas and NewImport create the new book in memory, StoreOldBook writes the old one
 * into AddrMaster, AddrDetail and AddrGroup inside one transaction, and BookIn reads the three
 * tables back and names the book they hold. The counts differ between the books in every table,
 * and BookIn also probes the last row of each, so a half-finished switch shows as "mixed".
 * StepName produces the "<step>:<index>" labels at which the child stops.
 */
#pragma once
// The two address books of the import crash test, shared by the test and its child
// program: the old book the test stores first and the new one the child imports.

#include "addresses/address_import.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/table_switch.h"

#include <QSqlQuery>
#include <QString>

namespace crashbooks {

constexpr int kNewAreas = 40;
constexpr int kNewDetails = 20000;
constexpr int kNewGroups = 5;
constexpr int kOldAreas = 3;
constexpr int kOldDetails = 3000;
constexpr int kOldGroups = 2;

// Area codes run 1000 to 1039 with dong names 새동0 to 새동39, all marked chosen.
inline QList<ZoneArea> NewAreas() {
    QList<ZoneArea> areas;
    for (int a = 0; a < kNewAreas; ++a) {
        ZoneArea area;
        area.code = QString::number(1000 + a);
        area.sido = QStringLiteral("서울");
        area.gugun = QStringLiteral("강남구");
        area.dong = QStringLiteral("새동%1").arg(a);
        area.chosen = true;
        areas << area;
    }
    return areas;
}

inline ZoneImport NewImport() {
    ZoneImport import;
    import.details.reserve(kNewDetails);
    // Detail i gets code "JU" + (1000 + i % 40), building number 100 + i % 900 and group i % 5;
    // for i = 41 that is JU1001, 141 and group 1.
    for (int i = 0; i < kNewDetails; ++i)
        import.details << ZoneDetail{QStringLiteral("JU%1").arg(1000 + i % kNewAreas), QString::number(i),
                                     QStringLiteral("새건물%1").arg(i), QString::number(100 + i % 900),
                                     QString::number(i % kNewGroups)};
    QList<ZoneGroup> groups;
    for (int g = 0; g < kNewGroups; ++g)
        groups << ZoneGroup{QString::number(g), QStringLiteral("새그룹%1").arg(g)};
    import.groups = groups;
    return import;
}

// Stores the old book in the tables of the current home.
inline bool StoreOldBook(const LocalTables &dmf) {
    QSqlDatabase db = dmf.database();
    // Everything goes in one transaction, so a failed insert leaves the tables as they were.
    if (!db.transaction())
        return false;
    QSqlQuery q = dmf.query();
    const QString tag = QStringLiteral("Test: ");
    bool ok = true;
    // Each loop tests ok in its condition, so the first failed insert stops every later one.
    for (int a = 0; ok && a < kOldAreas; ++a)
        ok = ExecLocalQuery(q,
                            QStringLiteral("INSERT INTO AddrMaster (code, sido, dong, datatype) VALUES (?, ?, ?, '1')"),
                            tag, {QString::number(900 + a), QStringLiteral("서울"), QStringLiteral("옛동%1").arg(a)});
    for (int i = 0; ok && i < kOldDetails; ++i)
        ok = ExecLocalQuery(
            q, QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno) VALUES (?, ?, ?, ?, ?)"), tag,
            {QStringLiteral("JU%1").arg(900 + i % kOldAreas), QString::number(i), QStringLiteral("옛건물%1").arg(i),
             QString::number(i), QStringLiteral("1")});
    for (int g = 0; ok && g < kOldGroups; ++g)
        ok = ExecLocalQuery(q, QStringLiteral("INSERT INTO AddrGroup (gno, gname) VALUES (?, ?)"), tag,
                            {QString::number(g), QStringLiteral("옛그룹%1").arg(g)});
    // The query is finished before the commit so no statement is still active on the connection.
    q.finish();
    if (ok)
        return db.commit();
    db.rollback();
    return false;
}

// "old" or "new" when the three tables hold that whole book (row counts and a probe
// row of each table), "mixed" otherwise.
inline QString BookIn(const LocalTables &dmf) {
    // Returns the first column of the first row, or −1 when the query cannot be opened; a null
    // value means no bound parameter, while an empty but non-null string would still be bound.
    const auto count = [&](const QString &sql, const QString &value = {}) {
        QSqlQuery q = dmf.query();
        return OpenLocalQuery(q, sql, QStringLiteral("Test: "), value.isNull() ? QVariantList{} : QVariantList{value})
                   ? q.value(0).toInt()
                   : -1;
    };
    const int masters = count(QStringLiteral("SELECT count(*) FROM AddrMaster"));
    const int details = count(QStringLiteral("SELECT count(*) FROM AddrDetail"));
    const int groups = count(QStringLiteral("SELECT count(*) FROM AddrGroup"));
    // Each probe name must appear exactly once in its table.
    const auto probes = [&](const QString &master, const QString &detail, const QString &group) {
        return count(QStringLiteral("SELECT count(*) FROM AddrMaster WHERE dong = ?"), master) == 1 &&
               count(QStringLiteral("SELECT count(*) FROM AddrDetail WHERE daddr = ?"), detail) == 1 &&
               count(QStringLiteral("SELECT count(*) FROM AddrGroup WHERE gname = ?"), group) == 1;
    };
    // The probes are the last row each builder writes, for example 옛동2 for kOldAreas − 1 and 새그룹4
    // for kNewGroups − 1.
    if (masters == kOldAreas && details == kOldDetails && groups == kOldGroups &&
        probes(QStringLiteral("옛동2"), QStringLiteral("옛건물%1").arg(kOldDetails - 1), QStringLiteral("옛그룹1")))
        return QStringLiteral("old");
    if (masters == kNewAreas && details == kNewDetails && groups == kNewGroups &&
        probes(QStringLiteral("새동39"), QStringLiteral("새건물%1").arg(kNewDetails - 1), QStringLiteral("새그룹4")))
        return QStringLiteral("new");
    // Also covers any count of −1 from a failed query.
    return QStringLiteral("mixed");
}

// The names the child is told to stop at: "<step>:<index>".
inline QString StepName(TableSwitchStep step, int index) {
    // The array is indexed by the step's integer value, so its order must follow TableSwitchStep;
    // a step of value 3 with index 2 gives "MarkerWritten:2".
    static const char *const names[] = {"RowWritten",    "NewFilesWritten", "OldFilesClosed", "MarkerWritten",
                                        "OldLogRemoved", "FileRenamed",     "Reattached",     "Finished"};
    return QStringLiteral("%1:%2").arg(QLatin1String(names[int(step)])).arg(index);
}

} // namespace crashbooks
