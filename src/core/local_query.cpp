#include "core/local_query.h"

#include "core/logs.h"
#include "core/store_errors.h"

#include <QSqlError>

namespace {

// Closes the query, then prepares, binds and runs the statement. Logs and returns
// false on any error.
bool RunStatement(QSqlQuery &query, const QString &statement, const QString &tag,
                  const QVariantList &binds) {
    query.finish();
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : binds)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        WriteInfoLog(tag + statement);
        NoteStoreError(query.lastError());
    }
    return ok;
}

// The same for a query prepared before: reset, bound by position and run.
bool RunPrepared(QSqlQuery &query, const QString &tag, const QVariantList &binds) {
    query.finish();
    for (int i = 0; i < binds.size(); ++i)
        query.bindValue(i, binds.at(i));
    const bool ok = query.exec();
    if (!ok) {
        WriteInfoLog(tag + query.lastQuery());
        NoteStoreError(query.lastError());
    }
    return ok;
}

// Leaves the query on its first row: true when there is one. A failure to read it is an
// error like any other, not an empty result.
bool FirstRow(QSqlQuery &query, const QString &tag, const QString &statement) {
    if (query.next())
        return true;
    if (query.lastError().isValid()) {
        WriteInfoLog(tag + statement);
        NoteStoreError(query.lastError());
    }
    return false;
}

} // namespace

bool OpenLocalQuery(QSqlQuery &query, const QString &statement, const QString &tag, const QVariantList &binds) {
    return RunStatement(query, statement, tag, binds) && FirstRow(query, tag, statement);
}

bool ExecLocalQuery(QSqlQuery &query, const QString &statement, const QString &tag,
                    const QVariantList &binds) {
    return RunStatement(query, statement, tag, binds);
}

bool OpenPreparedQuery(QSqlQuery &query, const QString &tag, const QVariantList &binds) {
    return RunPrepared(query, tag, binds) && FirstRow(query, tag, query.lastQuery());
}

bool ExecPreparedQuery(QSqlQuery &query, const QString &tag, const QVariantList &binds) {
    return RunPrepared(query, tag, binds);
}
