#include "core/local_tables.h"

#include "core/local_query.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/setup_seed.h"
#include "core/table_file.h"
#include "core/table_rows.h"
#include "core/table_schema.h"
#include "core/table_switch.h"
#include "core/tables_lock.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <optional>

#include <sqlite3.h>

#include <unistd.h>

namespace {

QString NextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("qb_tables_%1").arg(counter.fetchAndAddRelaxed(1));
}

QString TablePath(const TableDef &def) {
    return Paths::FdbDir() + QLatin1Char('/') + def.fileName;
}

// Whether the program may write there (permissions, a read-only disk), asked of the
// system without creating anything. A table opened from a folder it cannot write
// would read well and then lose every change.
bool Writable(const QString &path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

void SetAside(const QString &path, const QString &kind, const QString &reason) {
    const QString moved = SetAsideTableFile(path, kind, LogNow());
    if (moved.isEmpty())
        WriteInfoLog(QStringLiteral("LoadTables: %1 (%2) could not be set aside; the table starts empty")
                         .arg(QFileInfo(path).fileName(), reason));
    else
        WriteInfoLog(QStringLiteral("LoadTables: %1 (%2) set aside as %3; the table starts empty")
                         .arg(QFileInfo(path).fileName(), reason, QFileInfo(moved).fileName()));
}

// What the engine's integrity check finds wrong with a table file, read on a connection
// of its own that only reads; nothing when the file passes. A check that cannot run for
// a reason that is not the file's (busy, out of reach) finds nothing.
std::optional<QString> IntegrityProblem(const QString &path) {
    static QAtomicInt counter;
    const QString name = QStringLiteral("qb_check_%1").arg(counter.fetchAndAddRelaxed(1));
    std::optional<QString> problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
                if (ClassifyStoreError(q.lastError()) == StoreError::Damaged)
                    problem = q.lastError().text();
            } else if (q.next() && q.value(0).toString() != QLatin1String("ok")) {
                problem = q.value(0).toString().left(200);
            } else if (ClassifyStoreError(q.lastError()) == StoreError::Damaged) {
                problem = q.lastError().text();
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

} // namespace

LocalTables::LocalTables(QObject *parent) : QObject(parent), connection_(NextConnectionName()) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(QStringLiteral(":memory:"));
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
    if (!db.open())
        WriteInfoLog(QStringLiteral("LoadTables: ") + db.lastError().text());
    // A log of a thousand pages is moved into its file at idle time instead of on the
    // commit that passes that size (the engine's own rule), which put a checkpoint and its
    // flushes to disk on the way of a call now and then. Watching the commits replaces
    // that rule.
    engine_ = TableRows::directHandle(db);
    if (engine_)
        sqlite3_wal_hook(engine_, &LocalTables::onLogWritten, this);
    idleCheckpoint_.setSingleShot(true);
    idleCheckpoint_.setInterval(kIdleCheckpointMs);
    connect(&idleCheckpoint_, &QTimer::timeout, this, &LocalTables::checkpointLogs);
    LoadTables();
}

LocalTables::~LocalTables() {
    prepared_.clear();
    idleCheckpoint_.stop();
    if (engine_)
        sqlite3_wal_hook(engine_, nullptr, nullptr);
    SaveTables();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

int LocalTables::onLogWritten(void *self, sqlite3 *engine, const char *schema, int pages) {
    auto *tables = static_cast<LocalTables *>(self);
    if (pages >= kLogPagesLimit) {
        // A log this long (a large import, writes with no idle moment) is moved at once, as
        // the engine would; readers of an older state only hold back part of it.
        const int rc = sqlite3_wal_checkpoint_v2(engine, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            tables->unsavedLogs_.erase(schema);
            return SQLITE_OK;
        }
    }
    if (pages < kIdleLogPages)
        return SQLITE_OK; // appended to until it is long: see checkpointLogs()
    tables->unsavedLogs_.insert(schema);
    tables->idleCheckpoint_.start(); // restarted by every commit: it runs when they pause
    return SQLITE_OK;
}

bool LocalTables::checkpointLogs() {
    if (!engine_ || unsavedLogs_.empty())
        return true;
    bool ok = true;
    bool again = false;
    for (auto it = unsavedLogs_.begin(); it != unsavedLogs_.end();) {
        int logPages = 0;
        int moved = 0;
        const int rc = sqlite3_wal_checkpoint_v2(engine_, it->c_str(), SQLITE_CHECKPOINT_PASSIVE, &logPages, &moved);
        if (rc == SQLITE_OK && moved >= logPages) {
            it = unsavedLogs_.erase(it);
            continue;
        }
        if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
            WriteInfoLog(QStringLiteral("SaveTables: %1: %2")
                             .arg(QString::fromUtf8(it->c_str()), QString::fromUtf8(sqlite3_errmsg(engine_))));
            ok = false;
        }
        again = true; // held back by a reader or a writer of another program: later
        ++it;
    }
    if (again)
        idleCheckpoint_.start();
    return ok;
}

QSqlDatabase LocalTables::database() const {
    return QSqlDatabase::database(connection_, false);
}

QSqlQuery LocalTables::query() const {
    return QSqlQuery(database());
}

QSqlQuery *LocalTables::prepared(const QString &statement, const QString &tag) {
    const auto kept = prepared_.find(statement);
    if (kept != prepared_.end())
        return kept->second.get();
    auto q = std::make_unique<QSqlQuery>(database());
    q->setForwardOnly(true);
    if (!q->prepare(statement)) {
        WriteInfoLog(tag + statement);
        NoteStoreError(q->lastError());
        return nullptr;
    }
    return prepared_.emplace(statement, std::move(q)).first->second.get();
}

TablesTransaction::TablesTransaction(LocalTables &tables) : tables_(tables) {
    QSqlQuery *begin = tables_.prepared(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Transaction: "));
    open_ = begin && ExecPreparedQuery(*begin, QStringLiteral("Transaction: "));
}

TablesTransaction::TablesTransaction(LocalTables &tables, std::initializer_list<QString> writtenTables)
    : tables_(tables) {
    const QString tag = QStringLiteral("Transaction: ");
    QSqlQuery *begin = tables_.prepared(QStringLiteral("BEGIN"), tag);
    open_ = begin && ExecPreparedQuery(*begin, tag);
    if (!open_)
        return;
    for (const QString &table : writtenTables) {
        if (!lockTable(table, true)) {
            if (QSqlQuery *rollback = tables_.prepared(QStringLiteral("ROLLBACK"), tag))
                ExecPreparedQuery(*rollback, tag);
            open_ = false;
            return;
        }
    }
}

bool TablesTransaction::lockTable(const QString &table, bool logFailure) {
    // A statement that writes a table begins the write of its file, taking the file's write
    // lock (waited for like any statement that starts the file's work) even when it changes
    // no row.
    const QString tag = QStringLiteral("Transaction: ");
    const TableDef *def = FindTable(table);
    QSqlQuery *lock =
        def ? tables_.prepared(QStringLiteral("DELETE FROM %1.%2 WHERE 0").arg(def->schema, def->name), tag) : nullptr;
    if (!lock)
        return false;
    if (logFailure)
        return ExecPreparedQuery(*lock, tag);
    lock->finish();
    return lock->exec();
}

bool TablesTransaction::tryWriteLocks(std::initializer_list<QString> writtenTables) {
    if (!open_)
        return false;
    // A file this transaction has read is not waited for: the engine gives its lock at once
    // or refuses it (busy, or written since it was read). A refusal is this call's answer,
    // not a fault to log; the work then starts again the usual way, which logs a real fault.
    for (const QString &table : writtenTables)
        if (!lockTable(table, false))
            return false;
    return true;
}

TablesTransaction::~TablesTransaction() {
    if (!open_)
        return;
    if (QSqlQuery *rollback = tables_.prepared(QStringLiteral("ROLLBACK"), QStringLiteral("Transaction: ")))
        ExecPreparedQuery(*rollback, QStringLiteral("Transaction: "));
}

bool TablesTransaction::commit() {
    if (!open_)
        return true;
    QSqlQuery *commit = tables_.prepared(QStringLiteral("COMMIT"), QStringLiteral("Transaction: "));
    if (commit && ExecPreparedQuery(*commit, QStringLiteral("Transaction: "))) {
        open_ = false;
        return true;
    }
    // A commit that failed leaves the transaction open (or the engine has rolled it back
    // already): either way nothing of it is written, and the destructor ends it.
    return false;
}

bool LocalTables::isOpen() const {
    return database().isOpen();
}

bool LocalTables::LoadTables() {
    loadError_ = StoreError::None;
    prepared_.clear();    // they would hold the files being closed
    unsavedLogs_.clear(); // a file's log is moved into it when the file is closed
    idleCheckpoint_.stop();
    if (!isOpen())
        return false;
    detachAll();
    if (!Paths::EnsureDir(Paths::FdbDir()) || !Writable(Paths::FdbDir())) {
        WriteInfoLog(QStringLiteral("LoadTables: the data folder cannot be created or written"));
        loadError_ = StoreError::Access;
        return false;
    }
    // A replacement of several tables that a crash cut short is finished (or undone)
    // before any file is opened, so the tables are all old or all new. While another copy
    // of the program is switching tables, this one waits a little and then gives up.
    if (!RecoverTableSwitch(Paths::FdbDir(), TablesLock::startWaitMs())) {
        loadError_ = StoreError::Switching;
        return false;
    }
    const TableDef &setup = TableDefs().first();
    const bool setupFileExisted = QFileInfo::exists(TablePath(setup));
    allLoaded_ = true;
    createdSchemas_.clear();
    for (const TableDef &def : TableDefs()) {
        const StoreError stop = attachTable(def);
        if (stop != StoreError::None) {
            // Nothing is created, seeded or set aside: the files stay as they are for
            // the next start.
            detachAll();
            loadError_ = stop;
            allLoaded_ = false;
            return false;
        }
    }
    CreateTables();
    // The new files' tables exist: from here their rows are written as every file's are.
    for (const QString &schema : std::as_const(createdSchemas_)) {
        QSqlQuery q = query();
        ExecLocalQuery(q, QStringLiteral("PRAGMA %1.synchronous=NORMAL").arg(schema), QStringLiteral("LoadTables: "));
    }
    createdSchemas_.clear();
    if (!setupFileExisted) {
        const QString seed = Paths::FdbDir() + QStringLiteral("/SQLMTSetup.sql");
        const QFileInfo seedInfo(seed);
        if (seedInfo.exists() && seedInfo.size() >= 128) // the same 128-byte rule as the table files
            seedSetup(seed);
    }
    return allLoaded_;
}

QString LocalTables::loadErrorText() const {
    return StoreErrorMessage(loadError_, Paths::FdbDir());
}

StoreError LocalTables::attachTable(const TableDef &def) {
    const QString path = TablePath(def);
    const TableFileCheck check = InspectTableFile(path);
    if (check.state == TableFileState::Unreadable || (check.state != TableFileState::Missing && !Writable(path))) {
        const QString reason =
            check.state == TableFileState::Unreadable ? check.reason : QStringLiteral("file cannot be written");
        WriteInfoLog(QStringLiteral("LoadTables: %1 (%2); nothing was changed").arg(def.fileName, reason));
        return StoreError::Access;
    }
    if (check.state == TableFileState::Short) {
        SetAside(path, QStringLiteral("short"), check.reason);
    } else if (check.state == TableFileState::Damaged) {
        SetAside(path, QStringLiteral("damaged"), check.reason);
        allLoaded_ = false;
    } else if (check.state == TableFileState::Usable) {
        QString reason;
        StoreError error = tryAttach(def, path, &reason);
        if (error == StoreError::None)
            return StoreError::None;
        // An engine error that does not say the file is damaged is asked of the engine's
        // integrity check: only a file that fails it is set aside.
        if (error == StoreError::Other) {
            const std::optional<QString> damage = IntegrityProblem(path);
            if (damage) {
                error = StoreError::Damaged;
                reason += QStringLiteral("; integrity check: ") + *damage;
            }
        }
        if (IsStoreStopError(error)) {
            WriteInfoLog(QStringLiteral("LoadTables: %1 (%2); nothing was changed").arg(def.fileName, reason));
            return error;
        }
        SetAside(path, QStringLiteral("damaged"), reason);
        allLoaded_ = false;
    }
    // No usable file (any more): start the table in a new, empty file. If the old
    // file could not be moved out of the way, the table lives in a temporary file
    // for this run rather than overwrite it.
    QString reason;
    if (QFileInfo::exists(path)) {
        QSqlQuery q = query();
        ExecLocalQuery(q, QStringLiteral("ATTACH DATABASE '' AS ") + def.schema, QStringLiteral("LoadTables: "));
        allLoaded_ = false;
        return StoreError::None;
    }
    const StoreError error = tryAttach(def, path, &reason, true);
    if (error == StoreError::None)
        return StoreError::None;
    WriteInfoLog(QStringLiteral("LoadTables: %1 cannot be created (%2)").arg(def.fileName, reason));
    // A new file that cannot be made is the folder's or the disk's fault, never a
    // reason to go on without the table.
    return IsStoreStopError(error) ? error : StoreError::Access;
}

StoreError LocalTables::tryAttach(const TableDef &def, const QString &path, QString *reason, bool created) {
    QSqlQuery q = query();
    // The schema name is one of the fixed names of the catalogue, never data.
    q.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + def.schema);
    q.addBindValue(path);
    if (!q.exec()) {
        *reason = q.lastError().text();
        return ClassifyStoreError(q.lastError());
    }
    // The file holds customer data: owner-only, before its write-ahead log is made
    // (SQLite gives the log and its index the permissions of the file).
    Paths::MakePrivate(path);
    // A new file is made without waiting for the disk until its table exists (LoadTables
    // then sets NORMAL): the switch to write-ahead mode writes the empty file's first page
    // through a rollback journal (three flushes to disk: journal, folder, file) and the
    // table's creation starts the log (two more: its header, the folder), five flushes a
    // file that guard no row, as there is none yet. Cut short by a power cut, the file is
    // short, damaged or without its table, which the next start sets aside or makes anew.
    // Every row written after that has the usual durability.
    const QStringList checks{
        QStringLiteral("PRAGMA %1.synchronous=%2")
            .arg(def.schema, created ? QStringLiteral("OFF") : QStringLiteral("NORMAL")),
        QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(def.schema),
        QStringLiteral("SELECT name FROM %1.sqlite_master").arg(def.schema),
    };
    StoreError error = StoreError::None;
    for (const QString &statement : checks) {
        if (!q.exec(statement)) {
            *reason = q.lastError().text();
            error = ClassifyStoreError(q.lastError());
            break;
        }
        while (q.next()) {
        }
        if (q.lastError().isValid()) {
            *reason = q.lastError().text();
            error = ClassifyStoreError(q.lastError());
            break;
        }
    }
    // Read the first and the last row, which catches many damaged files at no cost
    // that grows with the table.
    q.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                  .arg(def.schema));
    q.addBindValue(def.name);
    if (error == StoreError::None && q.exec() && q.next()) {
        for (const QString &order : {QStringLiteral("ASC"), QStringLiteral("DESC")}) {
            if (!q.exec(
                    QStringLiteral("SELECT * FROM %1.%2 ORDER BY rowid %3 LIMIT 1").arg(def.schema, def.name, order)) ||
                (!q.next() && q.lastError().isValid())) {
                *reason = q.lastError().text();
                error = ClassifyStoreError(q.lastError());
                break;
            }
        }
    }
    if (error != StoreError::None) {
        q.finish();
        q.exec(QStringLiteral("DETACH DATABASE %1").arg(def.schema));
    } else if (created) {
        createdSchemas_ << def.schema;
    }
    return error;
}

void LocalTables::detachAll() {
    QSqlQuery q = query();
    if (!q.exec(QStringLiteral("PRAGMA database_list")))
        return;
    QStringList attached;
    while (q.next())
        attached << q.value(1).toString();
    q.finish();
    for (const TableDef &def : TableDefs())
        if (attached.contains(def.schema))
            q.exec(QStringLiteral("DETACH DATABASE %1").arg(def.schema));
}

bool LocalTables::CreateTables() {
    bool ok = true;
    QSqlQuery q = query();
    for (const TableDef &def : TableDefs()) {
        const bool exists = OpenLocalQuery(
            q,
            QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE")
                .arg(def.schema),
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
    if (IsStoreStopError(loadError_))
        return false; // nothing is attached
    Paths::EnsureDir(Paths::FdbDir());
    bool ok = true;
    QSqlQuery q = query();
    for (const TableDef &def : TableDefs())
        ok = ExecLocalQuery(q, QStringLiteral("PRAGMA %1.wal_checkpoint(TRUNCATE)").arg(def.schema),
                            QStringLiteral("SaveTables: ")) &&
             ok;
    if (ok) {
        unsavedLogs_.clear();
        idleCheckpoint_.stop();
    }
    return ok;
}

bool LocalTables::hasColumn(const QString &table, const QString &column) const {
    const TableDef *def = FindTable(table);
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
    // The indexes a new file is made with, where the file lacks them (the lookups of the
    // call intake and of the lists rely on them). Existing ones are left as they are.
    for (const TableDef &def : TableDefs())
        for (const QString &index : def.indexSql)
            ExecLocalQuery(q, index, QStringLiteral("UpgradeTables: "));
}

void LocalTables::seedSetup(const QString &sqlFile) {
    QFile f(sqlFile);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QSqlQuery q = query();
    for (const QString &statement : SplitSqlStatements(DecodeSeedText(f.readAll()))) {
        if (!IsSetupInsert(statement)) {
            WriteInfoLog(QStringLiteral("LoadSetup: skipped, not an insert into Setup: ") + statement);
            continue;
        }
        // Like the rest of a load step, the first failing statement ends the seed.
        if (!ExecLocalQuery(q, statement, QStringLiteral("LoadSetup: ")))
            break;
    }
}
