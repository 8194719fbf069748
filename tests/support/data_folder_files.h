#pragma once
// The files of the data folder that belong to no table: neither a table file, nor one of
// its logs, nor the info log. A replacement of tables that was finished or undone leaves
// none behind.

#include "core/paths.h"
#include "core/table_schema.h"

#include <QDir>
#include <QStringList>

inline QStringList StrayDataFiles() {
    QStringList stray;
    for (const QString &name : QDir(Paths::FdbDir()).entryList(QDir::Files)) {
        bool known = name == QStringLiteral("Info.log");
        for (const TableDef &def : TableDefs())
            known = known || name == def.fileName || name == def.fileName + QStringLiteral("-wal") ||
                    name == def.fileName + QStringLiteral("-shm");
        if (!known)
            stray << name;
    }
    return stray;
}
