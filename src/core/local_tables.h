#pragma once
// The data module: the six local tables (Setup, AddrMaster, AddrDetail, AddrGroup,
// MEMBER, TELLIST), each in its own SQLite file in the data folder, all attached to
// one connection so statements name the tables plainly ("SELECT ... FROM MEMBER").
//
// Every committed change is written through at once (write-ahead log, synchronous
// NORMAL): a crash or a killed process loses nothing that was committed.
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

#include "core/store_errors.h"

struct TableDef;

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
    // Adds what files of older versions lack: MEMBER.M_ANSIM, MEMBER.M_SALENO,
    // AddrDetail.dcho and the index IDX_SALENO. Failures are logged and skipped.
    void UpgradeTables();

    QSqlDatabase database() const;
    // A fresh query on the tables' connection, for the statement runners.
    QSqlQuery query() const;
    bool isOpen() const;

    // Whether the table has the column (names compared without case).
    bool hasColumn(const QString &table, const QString &column) const;

private:
    StoreError attachTable(const TableDef &def);
    StoreError tryAttach(const TableDef &def, const QString &path, QString *reason);
    void detachAll();
    void seedSetup(const QString &sqlFile);

    QString connection_;
    bool allLoaded_ = false;
    StoreError loadError_ = StoreError::None;
};
