/*
 * Writes and prunes dated backups of the table files. BackupTables copies each existing table
 * through Snapshot into a ".part" file next to its target, makes it owner-only, then renames it
 * over the day's backup; a failure removes the partial file, is logged, and the loop goes on with
 * the next table. PruneBackups deletes files by exact dated name and never scans the folder. Both
 * functions take the day from the caller and never read a clock.
 */
#include "core/backups.h"

#include "core/logs.h"
#include "core/paths.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

// The trailing space belongs to the name format, so the prefix and the table file's name
// concatenate directly.
QString DayPrefix(const QDate &day) { return day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' '); }

// Copies the database at `source` into `target` through SQLite, so that the copy is
// a complete database even while the source is open with a write-ahead log.
bool Snapshot(const QString &source, const QString &target, QString *error) {
    // Qt registers connections globally by name, so each call needs a fresh one, even when
    // snapshots run on different threads at once.
    static QAtomicInt counter;
    const QString name = QStringLiteral("qb_backup_%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source);
        // Lets the open and the VACUUM wait up to 3000 ms for a lock held by a writer instead of
        // failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (db.open()) {
            QSqlQuery q(db);
            // VACUUM INTO fails when the target exists and is not empty, which is why the caller
            // removes a leftover ".part" first.
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(target);
            ok = q.exec();
            if (!ok)
                *error = q.lastError().text();
        } else {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QStringList BackedUpTableFiles() {
    return {QStringLiteral("SQLMTMember.bin"), QStringLiteral("SQLMTTelList.bin"),
            QStringLiteral("SQLMTAddrMaster.bin"), QStringLiteral("SQLMTAddrDetail.bin"),
            QStringLiteral("SQLMTAddrGroup.bin")};
}

bool BackupTables(const QDate &today) {
    const QString dir = Paths::BackupDir();
    Paths::EnsureDir(dir);
    bool allOk = true;
    // Each table is tried even after an earlier one failed; allOk only records that something went
    // wrong.
    for (const QString &file : BackedUpTableFiles()) {
        const QString source = Paths::FdbDir() + QLatin1Char('/') + file;
        if (!QFileInfo::exists(source))
            continue;
        const QString target = dir + QLatin1Char('/') + DayPrefix(today) + file;
        const QString temporary = target + QStringLiteral(".part");
        QFile::remove(temporary); // a leftover of an interrupted backup
        QString error;
        bool ok = Snapshot(source, temporary, &error);
        // A backup holds the same customer data as its table: owner-only.
        if (ok)
            Paths::MakePrivate(temporary);
        // rename(2) replaces the day's earlier backup in one step.
        if (ok && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            ok = false;
            error = QStringLiteral("cannot rename the snapshot");
        }
        // A snapshot that failed or could not be renamed leaves no ".part" behind.
        if (!ok) {
            QFile::remove(temporary);
            WriteInfoLog(QStringLiteral("BackupTables: ") + file + QStringLiteral(": ") + error);
            allOk = false;
        }
    }
    return allOk;
}

void PruneBackups(const QDate &today) {
    // The folder made here is the table folder, while the deletions below act on the backup
    // folder.
    Paths::EnsureDir(Paths::FdbDir());
    static const QStringList names{
        QStringLiteral("SQLMTMember.bin"),     QStringLiteral("SQLMTMember.sql"),
        QStringLiteral("SQLMTTelList.bin"),    QStringLiteral("SQLMTTelList.sql"),
        QStringLiteral("SQLMTAddrMaster.bin"), QStringLiteral("SQLMTAddrDetail.bin"),
        QStringLiteral("SQLMTAddrGroup.bin")};
    QDir dir(Paths::BackupDir());
    // Eight days of prefixes (7 through 14 days back) are tried, and each listed name is removed
    // under each one; a missing file is simply not removed.
    for (int days = 7; days <= 14; ++days) {
        const QString prefix = DayPrefix(today.addDays(-days));
        for (const QString &name : names)
            dir.remove(prefix + name);
    }
}
