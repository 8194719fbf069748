#pragma once
// The Setup rows "PENDINGTD1010"/<sale number>, value1 the request's dispatch line: a
// request whose save may have reached the order web server and that the dispatch server
// has not answered for. Kept from just before the save until the answer, so that a
// program killed in between still knows the request at its next start.

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct KeptDispatch {
    QString saleno;
    QString line;
    bool operator==(const KeptDispatch &) const = default;
};

bool KeepPendingDispatch(const QSqlDatabase &db, const QString &saleno, const QString &line);
bool ForgetPendingDispatch(const QSqlDatabase &db, const QString &saleno);
// In the order of the sale numbers.
QList<KeptDispatch> ReadPendingDispatches(const QSqlDatabase &db);
