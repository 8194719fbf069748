#pragma once
// Reading many rows of text from the local tables, for the lists that are loaded whole
// (the address book): one statement, its rows walked front to back, each column read as
// trimmed text.
//
// Where the tables' connection runs on the same SQLite library this program is linked
// with, the rows are read straight from the engine: the text comes as the UTF-8 the files
// hold and becomes a QString once, with no QVariant, no UTF-16 copy made by the engine
// and no row cache in between (through QSqlQuery those cost more than the reading of
// the rows itself). Otherwise (a Qt built with a SQLite of its own) the same rows are
// read through a forward-only QSqlQuery. Failing statements are logged with `tag` and
// the statement, like the statement runners do (core/local_query.h).

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

class TableRows {
public:
    enum class Reader { Best, QtQuery };

    // Prepares and runs `statement` with `binds` bound to its markers in order (texts and
    // whole numbers). `reader` QtQuery forces the QSqlQuery path (for tests).
    TableRows(const QSqlDatabase &db, const QString &statement, const QString &tag, const QVariantList &binds = {},
              Reader reader = Reader::Best);
    ~TableRows();
    TableRows(const TableRows &) = delete;
    TableRows &operator=(const TableRows &) = delete;

    // Moves to the next row; false at the end or on an error (failed() tells).
    bool next();
    // The column of the current row, trimmed; empty for NULL.
    QString text(int column) const;
    // The column's bytes as the engine holds them (UTF-8, untrimmed), valid until the
    // next row; only where the rows come straight from the engine (direct()).
    QByteArrayView raw(int column) const;
    // Whether the statement could not be prepared or a row could not be read.
    bool failed() const { return failed_; }
    // Whether the rows come straight from the engine (not through QSqlQuery).
    bool direct() const { return stmt_ != nullptr; }

    // Whether the tables' connection can be read straight from the engine.
    static bool directAvailable(const QSqlDatabase &db);
    // The engine's handle of the connection where it can be used straight (directAvailable),
    // else nullptr.
    static sqlite3 *directHandle(const QSqlDatabase &db);

private:
    void fail(int code, const QString &message);

    QString statement_;
    QString tag_;
    sqlite3_stmt *stmt_ = nullptr;
    std::unique_ptr<QSqlQuery> query_;
    bool failed_ = false;
    bool done_ = false;
};
