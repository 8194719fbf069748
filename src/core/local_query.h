#pragma once
// The two statement runners every part of the program uses for the local tables.
//
// Both close the query, prepare the statement, bind `binds` to its positional "?"
// markers in order and run it. On any engine error (bad statement, wrong number of
// values, constraint refused, unreadable file) they append `tag` + `statement` to the
// info log and return false; the bound values are never logged (they hold customer
// data). The query must have been made on the data module's connection
// (LocalTables::query()).
//
// OpenLocalQuery returns true when at least one row came back and then leaves the
// query ON THE FIRST ROW: read it at once with query.value(...), and walk the rest
// with `do { ... } while (query.next());`. A plain `while (query.next())` after it
// skips the first row. An empty result and a failure both return false.
//
// ExecLocalQuery returns true when the statement ran.
//
// A failure keeps query.lastError() for the caller (ClassifyStoreError tells its
// kind); a full disk is also reported once through the store's handler
// (core/store_errors.h).

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

bool OpenLocalQuery(QSqlQuery &query, const QString &statement, const QString &tag,
                    const QVariantList &binds = {});
bool ExecLocalQuery(QSqlQuery &query, const QString &statement, const QString &tag,
                    const QVariantList &binds = {});

// The runners for a statement prepared once (LocalTables::prepared): the same contract,
// without preparing it again. They reset the query, bind `binds` and run it; the info log
// names the statement's text.
bool OpenPreparedQuery(QSqlQuery &query, const QString &tag, const QVariantList &binds = {});
bool ExecPreparedQuery(QSqlQuery &query, const QString &tag, const QVariantList &binds = {});
