// quenbypc-admin tables: check, dump and back up the local table files. Each file is
// opened on its own connection, read only as far as SQL goes, so the command can run
// beside the program.

#include "admin_commands.h"

#include "core/backups.h"
#include "core/clock.h"
#include "core/csv_cells.h"
#include "core/paths.h"
#include "core/table_file.h"
#include "core/table_schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// One SQLite connection to one table file, removed again when it goes out of scope.
class FileConnection {
public:
    // The connection name includes the path, so different table files never share a registered
    // connection. The result of open() is not checked here; callers test db().isOpen() or the
    // first query's error.
    explicit FileConnection(const QString &path) : name_(QStringLiteral("qb_admin_") + path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        // SQLite waits up to 3000 ms on a lock held by the running program before a statement
        // fails as busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        db.open();
    }
    ~FileConnection() {
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    FileConnection(const FileConnection &) = delete;
    FileConnection &operator=(const FileConnection &) = delete;
    // Passing false fetches the registered handle without opening it again; if the constructor's
    // open failed, the handle stays closed.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

QString TablePath(const TableDef &def) { return Paths::FdbDir() + QLatin1Char('/') + def.fileName; }

// Empty when the table is sound; otherwise the reason. Sets rows and columns.
QString CheckTable(const TableDef &def, qint64 *rows, int *columns) {
    const QString path = TablePath(def);
    // The file is inspected before SQLite opens it, so a missing or unsuitable file is reported
    // with its reason. Otherwise SQLite would create an empty database at a missing path.
    const TableFileCheck file = InspectTableFile(path);
    if (file.state != TableFileState::Usable)
        return file.reason;
    FileConnection conn(path);
    QSqlDatabase db = conn.db();
    if (!db.isOpen())
        return db.lastError().text();
    QSqlQuery q(db);
    // quick_check yields a single "ok" row for a sound file, otherwise rows describing problems,
    // of which only the first is reported.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return QStringLiteral("not a readable database: ") + q.lastError().text();
    if (q.next() && q.value(0).toString() != QLatin1String("ok"))
        return QStringLiteral("integrity: ") + q.value(0).toString();
    q.prepare(QStringLiteral("SELECT count(*) FROM pragma_table_info(?)"));
    q.addBindValue(def.name);
    if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
        return QStringLiteral("no table %1 in the file").arg(def.name);
    *columns = q.value(0).toInt();
    // The table name comes from the fixed catalogue, never from the command line.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + def.name) || !q.next())
        return q.lastError().text();
    *rows = q.value(0).toLongLong();
    // The empty string signals success; rows and columns are written only on this path.
    return QString();
}

int CheckTables(QTextStream &out) {
    int rc = 0;
    // Every table is checked even after a failure, so the output has one line per catalogue table
    // and the status is 1 if any failed.
    for (const TableDef &def : TableDefs()) {
        qint64 rows = 0;
        int columns = 0;
        const QString error = CheckTable(def, &rows, &columns);
        if (error.isEmpty()) {
            out << def.name << " rows=" << rows << " columns=" << columns << " ok\n";
        } else {
            out << def.name << " error: " << error << '\n';
            rc = 1;
        }
    }
    return rc;
}

int Dump(const TableDef &def, QTextStream &out, QTextStream &err) {
    const QString path = TablePath(def);
    const TableFileCheck file = InspectTableFile(path);
    if (file.state != TableFileState::Usable) {
        err << def.name << " error: " << file.reason << '\n';
        return 1;
    }
    FileConnection conn(path);
    QSqlQuery q(conn.db());
    // Forward-only stops the query from keeping visited rows, so a large table streams out.
    q.setForwardOnly(true);
    // rowid order makes repeated dumps of an unchanged table identical. The name comes from
    // FindTable's catalogue entry.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(def.name))) {
        err << def.name << " error: " << q.lastError().text() << '\n';
        return 1;
    }
    const QSqlRecord header = q.record();
    QStringList fields;
    for (int i = 0; i < header.count(); ++i)
        fields << header.fieldName(i);
    // Each record ends with CRLF, the CSV line ending.
    out << CsvLine(fields) << "\r\n";
    while (q.next()) {
        fields.clear();
        for (int i = 0; i < header.count(); ++i)
            fields << (q.value(i).isNull() ? QString() : q.value(i).toString());
        out << CsvLine(fields) << "\r\n";
    }
    // next() returns false on a read error as well as at the end, so this check turns a dump cut
    // short into status 1.
    if (q.lastError().isValid()) {
        err << def.name << " error: " << q.lastError().text() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int RunTables(const QStringList &args, QTextStream &out, QTextStream &err) {
    // value(0) is empty when no arguments were given, which matches no subcommand and leads to the
    // usage text.
    const QString sub = args.value(0);
    if (sub == QLatin1String("check") && args.size() == 1)
        return CheckTables(out);
    if (sub == QLatin1String("dump") && args.size() == 2) {
        // An unknown table name falls through to the usage text and status 2.
        if (const TableDef *def = FindTable(args.at(1)))
            return Dump(*def, out, err);
    }
    if (sub == QLatin1String("backup") && args.size() == 1)
        return BackupTables(Clock().today()) ? 0 : 1;
    err << AdminUsage();
    return 2;
}
