#pragma once
// The data module: the six local tables (Setup, AddrMaster, AddrDetail, AddrGroup,
// MEMBER, TELLIST), each in its own SQLite file in the data folder, all attached to
// one connection so statements name the tables plainly ("SELECT ... FROM MEMBER").
//
// Every committed change is written through at once (write-ahead log, synchronous
// NORMAL): a crash or a killed process loses nothing that was committed. What the logs
// hold is moved into the table files when the program is idle (a second after the last
// commit) once a log holds a thousand pages, at once when a log passes 4,096 pages, and
// at SaveTables; never on the way of a commit of ordinary size (see checkpointLogs()).
// A table file under 128 bytes is treated as missing and one that is not a readable
// database is set aside under another name (never deleted, noted in the info log);
// the table then starts empty. A file that another program holds locked is waited for
// a few seconds; one that stays locked, a folder or file that cannot be opened or
// written, and a full disk stop the load without touching any file (loadError()).
// Table files are owner-only (0600).

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QTimer>

#include "core/store_errors.h"

#include <initializer_list>
#include <memory>
#include <set>
#include <unordered_map>

struct TableDef;
struct sqlite3;

class LocalTables : public QObject {
    Q_OBJECT
public:
    // Opens the tables of the data folder (LoadTables, which runs CreateTables).
    explicit LocalTables(QObject *parent = nullptr);
    // Saves (SaveTables) and closes the tables.
    ~LocalTables() override;
    LocalTables(const LocalTables &) = delete;
    LocalTables &operator=(const LocalTables &) = delete;

    // Attaches every table file (setting aside short or damaged ones), creates the
    // tables and indexes a file does not hold yet, and, on a PC without
    // SQLMTSetup.bin, seeds Setup from SQLMTSetup.sql. Re-running it reopens the files.
    // First it finishes or undoes a table switch a crash left unfinished (table_switch.h).
    // False when a table could not be opened from its file; loadError() then tells
    // whether the program can go on (a damaged file set aside) or must stop.
    bool LoadTables();
    // Why the last load stopped (Busy, Access, DiskFull), or None; with the Korean
    // text for the store, naming the data folder.
    StoreError loadError() const { return loadError_; }
    QString loadErrorText() const;
    // Creates each table that is not there yet, empty, with its indexes. A table
    // loaded from an older file keeps that file's structure (see UpgradeTables).
    bool CreateTables();
    // Moves everything from the write-ahead logs into the table files.
    bool SaveTables();
    // The idle step: moves what the logs of kIdleLogPages or more hold into their table
    // files, as far as no reader of an older state holds it back (then it is tried again
    // later). Runs by itself a second after the last commit that left such a log; false
    // when a file could not be written.
    // Shorter logs stay as they are: the first commit after a log was moved writes the
    // log's header anew and flushes it to disk, so moving the log after every call would
    // put a flush on the way of every call. The engine's own rule is the same size, but
    // moves the log on the commit that passes it.
    bool checkpointLogs();
    // How long after the last commit the idle step runs, the log size (pages) from which
    // it moves a log, and the size past which a commit moves its log at once, so that a
    // log never grows without bound.
    static constexpr int kIdleCheckpointMs = 1000;
    static constexpr int kIdleLogPages = 1000;
    static constexpr int kLogPagesLimit = 4096;
    // Adds what files of older versions lack: MEMBER.M_ANSIM, MEMBER.M_SALENO,
    // AddrDetail.dcho, then every index a new file has (IDX_SALENO, the phone and call
    // indexes among them) under its name. Failures are logged and skipped.
    void UpgradeTables();

    QSqlDatabase database() const;
    // A fresh query on the tables' connection, for the statement runners.
    QSqlQuery query() const;
    // The statement prepared on the tables' connection once and kept until the tables are
    // loaded again or closed, for work that runs often (the call intake): a forward-only
    // query for OpenPreparedQuery / ExecPreparedQuery. Finish it after use: a statement
    // left on a row keeps its table file open. nullptr when it cannot be prepared (logged
    // with `tag`).
    QSqlQuery *prepared(const QString &statement, const QString &tag);
    bool isOpen() const;

    // Whether the table has the column (names compared without case).
    bool hasColumn(const QString &table, const QString &column) const;

private:
    StoreError attachTable(const TableDef &def);
    // `created`: the file is not there yet and the attach makes it.
    StoreError tryAttach(const TableDef &def, const QString &path, QString *reason, bool created = false);
    void detachAll();
    void seedSetup(const QString &sqlFile);
    static int onLogWritten(void *self, sqlite3 *engine, const char *schema, int pages);

    QString connection_;
    // The engine's handle where its commits can be watched; nullptr leaves the engine's
    // own checkpoint (every thousand pages, on the commit) in charge.
    sqlite3 *engine_ = nullptr;
    // The schemas whose logs hold kIdleLogPages or more pages not yet in their files.
    std::set<std::string> unsavedLogs_;
    QTimer idleCheckpoint_;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> prepared_;
    bool allLoaded_ = false;
    // The files this load made, written without waiting for the disk until their tables exist.
    QStringList createdSchemas_;
    StoreError loadError_ = StoreError::None;
};

// A unit of work on the tables, begun at construction with the write lock of every table
// file taken (a busy file is waited for, as any statement waits): its statements are
// written together by commit(), and what is not committed is rolled back when it ends.
// Where a transaction is open already (or none can begin), its statements simply run
// where they are and commit() has nothing to do.
//
// Given the tables it writes, only their files are locked for writing, in the order given,
// and the other files not at all (each file locked costs the start and the commit a few
// system calls; the call intake runs so on every call). Given none, it only begins: each file
// is then locked by the first statement that writes it. The files it only reads are read
// as of their first statement.
class TablesTransaction {
public:
    explicit TablesTransaction(LocalTables &tables);
    TablesTransaction(LocalTables &tables, std::initializer_list<QString> writtenTables);
    ~TablesTransaction();
    TablesTransaction(const TablesTransaction &) = delete;
    TablesTransaction &operator=(const TablesTransaction &) = delete;

    // False when the work could not be written: it is then rolled back whole (and logged).
    bool commit();

    // Takes the write lock of the given tables' files now, in the order given. A file this
    // transaction has read is locked at once or not at all: only when nobody holds its lock
    // and nobody has written it since it was read, so what was read still holds under the
    // lock. A file it has not read is waited for as any statement waits. False when a lock
    // was refused, and when no transaction is open: the transaction must then end without
    // writing (roll back).
    bool tryWriteLocks(std::initializer_list<QString> writtenTables);

private:
    // Runs the statement that takes a table's write lock; false when it failed.
    bool lockTable(const QString &table, bool logFailure);

    LocalTables &tables_;
    bool open_ = false;
};
