#include "core/local_query.h"

#include "core/logs.h"
#include "core/store_errors.h"

#include <QSqlError>

namespace {

// Closes the query, then prepares, binds and runs the statement. Logs and returns
// false on any error.
bool runStatement(QSqlQuery &query, const QString &statement, const QString &tag,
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

} // namespace

bool OpenLocalQuery(QSqlQuery &query, const QString &statement, const QString &tag,
                    const QVariantList &binds) {
    if (!runStatement(query, statement, tag, binds))
        return false;
    if (query.next())
        return true;
    // Reading the first row can fail on its own (a damaged page); that is an error
    // like any other, not an empty result.
    if (query.lastError().isValid()) {
        WriteInfoLog(tag + statement);
        NoteStoreError(query.lastError());
        return false;
    }
    return false;
}

bool ExecLocalQuery(QSqlQuery &query, const QString &statement, const QString &tag,
                    const QVariantList &binds) {
    return runStatement(query, statement, tag, binds);
}
