/*
 * Runs one statement and hands its rows out one at a time, either through SQLite's own C interface
 * on the driver's handle or through a forward-only QSqlQuery. The constructor picks the path and
 * prepares and binds, and on the Qt path also executes; next() moves on, and text() and raw() read
 * the current row. Any failure sets both failed_ and done_, logs the tag with the statement and
 * passes the error to NoteStoreError, so a caller sees next() return false and then asks failed().
 */
#include "core/table_rows.h"

#include "core/logs.h"
#include "core/store_errors.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

namespace {

// The QSQLITE driver hands its connection as a QVariant whose type name is "sqlite3*"; another
// driver, or a closed connection, gives nullptr.
sqlite3 *EngineHandle(const QSqlDatabase &db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

// Whether Qt's driver runs on the very SQLite library this program calls: the handle may
// only be used by the code that made it. Asked once per run (the driver is the same for
// every connection).
bool SameLibrary(const QSqlDatabase &db) {
    // Two first callers racing only both ask; each stores the answer it got, and later calls read
    // it without a query.
    static std::atomic<int> known{0}; // 0 not asked yet, 1 the same, 2 another
    const int state = known.load(std::memory_order_relaxed);
    if (state != 0)
        return state == 1;
    QSqlQuery q(db);
    // A failed query counts as another library, so the reader falls back to QSqlQuery rather than
    // using the handle.
    const bool same = q.exec(QStringLiteral("SELECT sqlite_source_id()")) && q.next() &&
                      q.value(0).toString() == QLatin1String(sqlite3_sourceid());
    // Releases the statement so the check holds nothing open on the connection.
    q.finish();
    known.store(same ? 1 : 2, std::memory_order_relaxed);
    return same;
}

} // namespace

bool TableRows::directAvailable(const QSqlDatabase &db) {
    return EngineHandle(db) && SameLibrary(db);
}

sqlite3 *TableRows::directHandle(const QSqlDatabase &db) {
    return directAvailable(db) ? EngineHandle(db) : nullptr;
}

TableRows::TableRows(const QSqlDatabase &db, const QString &statement, const QString &tag, const QVariantList &binds,
                     Reader reader)
    : statement_(statement), tag_(tag) {
    if (reader == Reader::Best && directAvailable(db)) {
        sqlite3 *handle = EngineHandle(db);
        const QByteArray sql = statement.toUtf8();
        const char *tail = nullptr;
        // Flags 0; `tail` is left pointing just past the first statement, which the check below
        // uses.
        int rc = sqlite3_prepare_v3(handle, sql.constData(), int(sql.size()), 0, &stmt_, &tail);
        if (rc != SQLITE_OK || !stmt_) {
            fail(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
            return;
        }
        // One statement with a value for each marker, as the statement runners demand: the
        // engine itself would run the first statement only and take missing values as NULL.
        if (!QByteArrayView(tail, sql.constData() + sql.size() - tail).trimmed().isEmpty() ||
            sqlite3_bind_parameter_count(stmt_) != binds.size()) {
            fail(SQLITE_MISUSE, QStringLiteral("one statement with a value for each marker was expected"));
            return;
        }
        // Markers are numbered from 1; the loop stops at the first bind that fails and reports it
        // below.
        for (int i = 0; i < binds.size() && rc == SQLITE_OK; ++i) {
            const QVariant &value = binds.at(i);
            if (value.isNull()) {
                rc = sqlite3_bind_null(stmt_, i + 1);
            } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
                rc = sqlite3_bind_int64(stmt_, i + 1, value.toLongLong());
            } else {
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(stmt_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK)
            fail(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
        // On this path the statement is prepared but not yet run; the first next() runs it.
        return;
    }
    query_ = std::make_unique<QSqlQuery>(db);
    // Forward-only keeps no earlier rows, so the result is not cached for going back.
    query_->setForwardOnly(true);
    bool ok = query_->prepare(statement);
    if (ok) {
        for (const QVariant &value : binds)
            query_->addBindValue(value);
        ok = query_->exec();
    }
    if (!ok) {
        failed_ = true;
        done_ = true;
        WriteInfoLog(tag_ + statement_);
        NoteStoreError(query_->lastError());
    }
}

TableRows::~TableRows() {
    // Only the direct path owns a prepared statement; query_ is freed by its unique_ptr.
    if (stmt_)
        sqlite3_finalize(stmt_);
}

void TableRows::fail(int code, const QString &message) {
    failed_ = true;
    done_ = true;
    WriteInfoLog(tag_ + statement_);
    // Wrapping the engine's extended code and message in a QSqlError lets NoteStoreError treat
    // both paths alike.
    NoteStoreError(
        QSqlError(QStringLiteral("Unable to read rows"), message, QSqlError::StatementError, QString::number(code)));
}

bool TableRows::next() {
    // Once the end or an error is reached, no further step is taken, so a reset statement is never
    // run again.
    if (done_)
        return false;
    if (stmt_) {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        // Any result but a row or the end is an error, such as a busy file.
        if (rc != SQLITE_DONE) {
            sqlite3 *handle = sqlite3_db_handle(stmt_);
            fail(sqlite3_extended_errcode(handle), QString::fromUtf8(sqlite3_errmsg(handle)));
        }
        // The statement ends here, so that it holds no read lock on the files.
        sqlite3_reset(stmt_);
        return false;
    }
    if (query_->next())
        return true;
    done_ = true;
    // QSqlQuery::next() returns false both at the end and on an error; only lastError tells them
    // apart.
    if (query_->lastError().isValid()) {
        failed_ = true;
        WriteInfoLog(tag_ + statement_);
        NoteStoreError(query_->lastError());
    }
    query_->finish();
    return false;
}

QString TableRows::text(int column) const {
    if (stmt_) {
        // The text is fetched before its byte count, so the count is that of the UTF-8 text; a
        // NULL column gives a null pointer and an empty text.
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        if (!utf8)
            return {};
        return QString::fromUtf8(utf8, sqlite3_column_bytes(stmt_, column)).trimmed();
    }
    // query_ is null when the direct path was chosen but preparing failed, so text() then returns
    // an empty text.
    return query_ ? query_->value(column).toString().trimmed() : QString();
}

// The view points into the engine's memory and is valid only until the next step; the Qt path has
// no such bytes and gives an empty view.
QByteArrayView TableRows::raw(int column) const {
    if (!stmt_)
        return {};
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return utf8 ? QByteArrayView(utf8, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}
