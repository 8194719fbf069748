/*
 * Keeps, removes and lists pending dispatch requests as Setup rows under one fixed key1, the sale
 * number in key2; each function runs one statement through the local runners.
 */
#include "core/kept_dispatches.h"

#include "core/local_query.h"

#include <QSqlQuery>

namespace {
const QString kKey = QStringLiteral("PENDINGTD1010");
} // namespace

bool KeepPendingDispatch(const QSqlDatabase &db, const QString &saleno, const QString &line) {
    QSqlQuery query(db);
    return ExecLocalQuery(query, QStringLiteral("INSERT OR REPLACE INTO Setup (key1, key2, value1) VALUES (?, ?, ?)"),
                          QStringLiteral("Setup:"), {kKey, saleno, line});
}

bool ForgetPendingDispatch(const QSqlDatabase &db, const QString &saleno) {
    QSqlQuery query(db);
    return ExecLocalQuery(query, QStringLiteral("DELETE FROM Setup WHERE key1 = ? AND key2 = ?"),
                          QStringLiteral("Setup:"), {kKey, saleno});
}

QList<KeptDispatch> ReadPendingDispatches(const QSqlDatabase &db) {
    QList<KeptDispatch> out;
    QSqlQuery query(db);
    // An empty table and a failed read both give an empty list; otherwise the query sits on the
    // first row, so a plain while loop would drop it.
    if (!OpenLocalQuery(query, QStringLiteral("SELECT key2, value1 FROM Setup WHERE key1 = ? ORDER BY key2"),
                        QStringLiteral("LoadSetup: "), {kKey}))
        return out;
    do {
        out.append({query.value(0).toString(), query.value(1).toString()});
    } while (query.next());
    return out;
}
