/*
 * Checks the daily table backups. BackupTables copies each backed-up table file into the backup
 * directory under a name made of the day's yyyyMMdd, a space and the file name. A second backup on
 * the same day replaces the first, and tables without a file are skipped. PruneBackups deletes
 * backups by their age in days. MemberRowsIn opens a backup file on a named connection of its own
 * to count its MEMBER rows.
 */
#include "store_test_util.h"

#include "core/backups.h"
#include "core/paths.h"
#include "support/temp_home.h"

#include <QDir>
#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

const QDate kToday(2026, 3, 15);

QString Backup(const QDate &day, const QString &file) {
    return Paths::BackupDir() + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(' ') + file;
}

// Rows of MEMBER in a backup file, read on a connection of its own.
int MemberRowsIn(const QString &path) {
    // Stays -1 when the file cannot be opened or the query fails.
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup_reader"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM MEMBER")) && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    // The inner block has already destroyed db and q, so no handle still uses the connection when
    // it is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("backup_reader"));
    return rows;
}

} // namespace

// The setup table has no backup. The second backup on the same day shows 2 rows, and the file
// count still equals the backed-up list, so the earlier copy was replaced rather than added to.
TEST(Backups, TodaysSnapshotsOfOpenTablesReplaceThoseOfTheSameDay) {
    TempHome home;
    LocalTables dmf;
    ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (1, '0101')")));
    ASSERT_TRUE(BackupTables(kToday));
    for (const QString &file : BackedUpTableFiles())
        EXPECT_TRUE(QFile::exists(Backup(kToday, file))) << file.toStdString();
    EXPECT_FALSE(QFile::exists(Backup(kToday, QStringLiteral("SQLMTSetup.bin"))));
    EXPECT_EQ(MemberRowsIn(Backup(kToday, QStringLiteral("SQLMTMember.bin"))), 1);

    ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (2, '0102')")));
    ASSERT_TRUE(BackupTables(kToday));
    EXPECT_EQ(MemberRowsIn(Backup(kToday, QStringLiteral("SQLMTMember.bin"))), 2);
    const QStringList files = QDir(Paths::BackupDir()).entryList(QDir::Files);
    EXPECT_EQ(files.size(), BackedUpTableFiles().size()) << files.join(QLatin1Char('|')).toStdString();
}

TEST(Backups, MissingTableFilesAreSkipped) {
    TempHome home;
    Paths::EnsureDir(Paths::FdbDir());
    EXPECT_TRUE(BackupTables(kToday));
    EXPECT_TRUE(QDir(Paths::BackupDir()).exists());
    EXPECT_TRUE(QDir(Paths::BackupDir()).isEmpty());
}

TEST(Backups, PruneDeletesTheDaysSevenToFourteenOnly) {
    TempHome home;
    Paths::EnsureDir(Paths::BackupDir());
    const QStringList pruned{"SQLMTMember.bin",     "SQLMTMember.sql",     "SQLMTTelList.bin", "SQLMTTelList.sql",
                             "SQLMTAddrMaster.bin", "SQLMTAddrDetail.bin", "SQLMTAddrGroup.bin"};
    struct Case {
        int daysAgo;
        bool kept;
    };
    // Backups 7, 10 and 14 days old are deleted, while those 0, 6 and 15 days old stay. The setup
    // file is kept at every age.
    const Case cases[] = {{0, true}, {6, true}, {7, false}, {10, false}, {14, false}, {15, true}};
    for (const Case &c : cases)
        for (const QString &file : pruned + QStringList{QStringLiteral("SQLMTSetup.bin")})
            WriteBytes(Backup(kToday.addDays(-c.daysAgo), file), "x");

    PruneBackups(kToday);
    EXPECT_TRUE(QDir(Paths::FdbDir()).exists());
    for (const Case &c : cases) {
        for (const QString &file : pruned)
            EXPECT_EQ(QFile::exists(Backup(kToday.addDays(-c.daysAgo), file)), c.kept)
                << c.daysAgo << " days, " << file.toStdString();
        EXPECT_TRUE(QFile::exists(Backup(kToday.addDays(-c.daysAgo), QStringLiteral("SQLMTSetup.bin"))));
    }
}
