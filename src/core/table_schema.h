#pragma once
// The six local tables: their names, files and definitions. Each table lives in its
// own SQLite file under the data folder, attached to the data module's connection
// under its own schema name, so statements name the tables plainly.
//
// Columns that carry a case-insensitive index are declared COLLATE NOCASE as well,
// so that a plain "WHERE M_TEL1 = ?" is answered from the index.
// Text lengths (Varchar(n)) are not enforced: a longer text is stored whole; callers
// that must fit a column cut the text themselves.

#include <QList>
#include <QString>
#include <QStringList>

struct TableDef {
    QString name;       // table name used by statements ("MEMBER")
    QString fileName;   // file in the data folder ("SQLMTMember.bin")
    QString schema;     // schema name of the attached file ("db_member")
    QString createSql;  // CREATE TABLE IF NOT EXISTS, schema-qualified
    QStringList indexSql; // CREATE INDEX IF NOT EXISTS, schema-qualified
    int columnCount = 0;
};

// In the order Setup, AddrMaster, AddrDetail, AddrGroup, MEMBER, TELLIST.
const QList<TableDef> &TableDefs();

// The table of that name, compared without case; nullptr when there is none.
const TableDef *FindTable(const QString &name);
