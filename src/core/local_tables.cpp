#include "core/local_tables.h"

#include "core/local_query.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/setup_seed.h"
#include "core/table_file.h"
#include "core/table_schema.h"
#include "core/table_switch.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace {

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("qb_tables_%1").arg(counter.fetchAndAddRelaxed(1));
}

QString tablePath(const TableDef &def) { return Paths::fdbDir() + QLatin1Char('/') + def.fileName; }

void setAside(const QString &path, const QString &kind, const QString &reason) {
    const QString moved = setAsideTableFile(path, kind, logNow());
    if (moved.isEmpty())
        WriteInfoLog(QStringLiteral("LoadTables: %1 (%2) could not be set aside; the table starts empty")
                         .arg(QFileInfo(path).fileName(), reason));
    else
        WriteInfoLog(QStringLiteral("LoadTables: %1 (%2) set aside as %3; the table starts empty")
                         .arg(QFileInfo(path).fileName(), reason, QFileInfo(moved).fileName()));
}

} // namespace

LocalTables::LocalTables(QObject *parent) : QObject(parent), connection_(nextConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open())
        WriteInfoLog(QStringLiteral("LoadTables: ") + db.lastError().text());
    LoadTables();
}

LocalTables::~LocalTables() {
    SaveTables();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

QSqlDatabase LocalTables::database() const { return QSqlDatabase::database(connection_, false); }

QSqlQuery LocalTables::query() const { return QSqlQuery(database()); }

bool LocalTables::isOpen() const { return database().isOpen(); }

bool LocalTables::LoadTables() {
    if (!isOpen())
        return false;
    detachAll();
    Paths::ensureDir(Paths::fdbDir());
    // A replacement of several tables that a crash cut short is finished (or undone)
    // before any file is opened, so the tables are all old or all new.
    RecoverTableSwitch(Paths::fdbDir());
    const TableDef &setup = tableDefs().first();
    const bool setupFileExisted = QFileInfo::exists(tablePath(setup));
    allLoaded_ = true;
    for (const TableDef &def : tableDefs())
        attachTable(def);
    CreateTables();
    if (!setupFileExisted) {
        const QString seed = Paths::fdbDir() + QStringLiteral("/SQLMTSetup.sql");
        const QFileInfo seedInfo(seed);
        if (seedInfo.exists() && seedInfo.size() >= 128) // the same 128-byte rule as the table files
            seedSetup(seed);
    }
    return allLoaded_;
}

void LocalTables::attachTable(const TableDef &def) {
    const QString path = tablePath(def);
    const TableFileCheck check = inspectTableFile(path);
    if (check.state == TableFileState::Short) {
        setAside(path, QStringLiteral("short"), check.reason);
    } else if (check.state == TableFileState::Damaged) {
        setAside(path, QStringLiteral("damaged"), check.reason);
        allLoaded_ = false;
    } else if (check.state == TableFileState::Usable) {
        QString reason;
        if (tryAttach(def, path, &reason))
            return;
        setAside(path, QStringLiteral("damaged"), reason);
        allLoaded_ = false;
    }
    // No usable file (any more): start the table in a new, empty file. If the old
    // file could not be moved out of the way, the table lives in a temporary file
    // for this run rather than overwrite it.
    QString reason;
    if (QFileInfo::exists(path) || !tryAttach(def, path, &reason)) {
        QSqlQuery q = query();
        ExecLocalQuery(q, QStringLiteral("ATTACH DATABASE '' AS ") + def.schema, QStringLiteral("LoadTables: "));
        allLoaded_ = false;
    }
}

bool LocalTables::tryAttach(const TableDef &def, const QString &path, QString *reason) {
    QSqlQuery q = query();
    // The schema name is one of the fixed names of the catalogue, never data.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + def.schema);
    q.addBindValue(path);
    if (!q.exec()) {
        *reason = q.lastError().text();
        return false;
    }
    const QStringList checks{
        QStringLiteral("PRAGMA %1.synchronous=NORMAL").arg(def.schema),
        QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(def.schema),
        QStringLiteral("SELECT name FROM %1.sqlite_master").arg(def.schema),
    };
    bool ok = true;
    for (const QString &statement : checks) {
        if (!q.exec(statement)) {
            *reason = q.lastError().text();
            ok = false;
            break;
        }
        while (q.next()) {
        }
    }
    // Read the first and the last row, which catches many damaged files at no cost
    // that grows with the table.
    q.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                  .arg(def.schema));
    q.addBindValue(def.name);
    if (ok && q.exec() && q.next()) {
        for (const QString &order : {QStringLiteral("ASC"), QStringLiteral("DESC")}) {
            if (!q.exec(QStringLiteral("SELECT * FROM %1.%2 ORDER BY rowid %3 LIMIT 1").arg(def.schema, def.name, order)) ||
                (!q.next() && q.lastError().isValid())) {
                *reason = q.lastError().text();
                ok = false;
                break;
            }
        }
    }
    if (!ok) {
        q.finish();
        q.exec(QStringLiteral("DETACH DATABASE %1").arg(def.schema));
    }
    return ok;
}

void LocalTables::detachAll() {
    QSqlQuery q = query();
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        return;
    QStringList attached;
    while (q.next())
        attached << q.value(1).toString();
    q.finish();
    for (const TableDef &def : tableDefs())
        if (attached.contains(def.schema))
            q.exec(QStringLiteral("DETACH DATABASE %1").arg(def.schema));
}

bool LocalTables::CreateTables() {
    bool ok = true;
    QSqlQuery q = query();
    for (const TableDef &def : tableDefs()) {
        const bool exists = OpenLocalQuery(
            q, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE").arg(def.schema),
            QStringLiteral("CreateTables: "), {def.name});
        if (exists)
            continue;
        ok = ExecLocalQuery(q, def.createSql, QStringLiteral("CreateTables: ")) && ok;
        for (const QString &index : def.indexSql)
            ok = ExecLocalQuery(q, index, QStringLiteral("CreateTables: ")) && ok;
    }
    return ok;
}

bool LocalTables::SaveTables() {
    Paths::ensureDir(Paths::fdbDir());
    bool ok = true;
    QSqlQuery q = query();
    for (const TableDef &def : tableDefs())
        ok = ExecLocalQuery(q, QStringLiteral("PRAGMA %1.wal_checkpoint(TRUNCATE)").arg(def.schema),
                            QStringLiteral("SaveTables: ")) && ok;
    return ok;
}

bool LocalTables::hasColumn(const QString &table, const QString &column) const {
    const TableDef *def = findTable(table);
    if (!def)
        return false;
    QSqlQuery q = query();
    return OpenLocalQuery(q, QStringLiteral("SELECT 1 FROM pragma_table_info(?, ?) WHERE name = ? COLLATE NOCASE"),
                          QStringLiteral("UpgradeTables: "), {def->name, def->schema, column});
}

void LocalTables::UpgradeTables() {
    QSqlQuery q = query();
    if (!hasColumn(QStringLiteral("MEMBER"), QStringLiteral("M_ANSIM")))
        ExecLocalQuery(q, QStringLiteral("ALTER TABLE MEMBER ADD COLUMN M_ANSIM VARCHAR(20)"),
                       QStringLiteral("AlterMember:"));
    if (!hasColumn(QStringLiteral("MEMBER"), QStringLiteral("M_SALENO")))
        ExecLocalQuery(q, QStringLiteral("ALTER TABLE MEMBER ADD COLUMN M_SALENO VARCHAR(20) COLLATE NOCASE"),
                       QStringLiteral("AlterMember:"));
    if (!hasColumn(QStringLiteral("AddrDetail"), QStringLiteral("dcho")))
        ExecLocalQuery(q, QStringLiteral("ALTER TABLE AddrDetail ADD COLUMN dcho VARCHAR(80)"),
                       QStringLiteral("AlterAddrDetail:"));
    ExecLocalQuery(q, QStringLiteral("CREATE INDEX IF NOT EXISTS db_member.IDX_SALENO ON MEMBER (M_SALENO COLLATE NOCASE)"),
                   QStringLiteral("AlterMember:"));
}

void LocalTables::seedSetup(const QString &sqlFile) {
    QFile f(sqlFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QSqlQuery q = query();
    for (const QString &statement : splitSqlStatements(decodeSeedText(f.readAll()))) {
        if (!isSetupInsert(statement)) {
            WriteInfoLog(QStringLiteral("LoadSetup: skipped, not an insert into Setup: ") + statement);
            continue;
        }
        // Like the rest of a load step, the first failing statement ends the seed.
        if (!ExecLocalQuery(q, statement, QStringLiteral("LoadSetup: ")))
            break;
    }
}
