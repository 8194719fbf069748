// A table that cannot be opened is not a damaged table: a file held locked by another
// program is waited for, and a folder that cannot be read or written stops the load
// with the folder named, leaving every file where and as it was.

#include "store_test_util.h"

#include "core/paths.h"
#include "core/store_errors.h"
#include "core/table_schema.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

QString Fdb(const QString &name) {
    return Paths::FdbDir() + QLatin1Char('/') + name;
}

// The table files of the data folder (the journals and the info log come and go with use), so a test can tell that
// nothing was renamed, set aside or added.
std::string DataFiles() {
    QStringList names;
    for (const QString &name : QDir(Paths::FdbDir()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (!name.endsWith(QStringLiteral("-wal")) && !name.endsWith(QStringLiteral("-shm")) &&
            !name.endsWith(QStringLiteral("-journal")) && !name.startsWith(QStringLiteral("Info.log")))
            names << name;
    return names.join(QLatin1Char(' ')).toStdString();
}

// Leaves the data folder with one customer in MEMBER, the way a day's work leaves it.
void SeedMember() {
    LocalTables dmf;
    ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (1, '0101')")));
}

// Another program writing to MEMBER: a connection of its own, on a thread of its own,
// that takes the file's write lock exclusively and gives it back after `holdMs`.
class HeldWriteLock {
public:
    explicit HeldWriteLock(const QString &path, int holdMs) {
        std::promise<bool> held;
        std::future<bool> isHeld = held.get_future();
        thread_ = std::thread([path, holdMs, held = std::move(held)]() mutable {
            const QString name = QStringLiteral("other_program");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(path);
                bool ok = db.open();
                QSqlQuery q(db);
                // A program that writes with a rollback journal: its exclusive lock keeps
                // even readers out until it commits.
                ok = ok && q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next();
                q.finish();
                ok = ok && q.exec(QStringLiteral("BEGIN EXCLUSIVE")) &&
                     q.exec(QStringLiteral("UPDATE MEMBER SET M_TEL2 = 'x'"));
                held.set_value(ok);
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                q.exec(QStringLiteral("COMMIT"));
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        ok_ = isHeld.get();
    }
    ~HeldWriteLock() { thread_.join(); }
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;
    bool ok() const { return ok_; }

private:
    std::thread thread_;
    bool ok_ = false;
};

} // namespace

TEST(TablesLoadErrors, BrieflyLockedFileIsWaitedForAndKept) {
    TempHome home;
    SeedMember();
    const std::string before = DataFiles();
    HeldWriteLock lock(Fdb(QStringLiteral("SQLMTMember.bin")), 1000);
    ASSERT_TRUE(lock.ok());

    LocalTables dmf;
    EXPECT_EQ(dmf.loadError(), StoreError::None);
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 1);
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT M_TEL2 FROM MEMBER")).toString(), QStringLiteral("x"));
    EXPECT_EQ(DataFiles(), before);
}

TEST(TablesLoadErrors, FileLockedBeyondTheWaitStopsTheLoadAndIsKept) {
    TempHome home;
    SeedMember();
    const std::string before = DataFiles();
    {
        // Held well past the load's wait.
        HeldWriteLock lock(Fdb(QStringLiteral("SQLMTMember.bin")), 5000);
        ASSERT_TRUE(lock.ok());
        LocalTables dmf;
        EXPECT_EQ(dmf.loadError(), StoreError::Busy);
        EXPECT_TRUE(IsStoreStopError(dmf.loadError()));
        EXPECT_TRUE(dmf.loadErrorText().contains(QDir::toNativeSeparators(Paths::FdbDir())));
        EXPECT_EQ(DataFiles(), before);
    }
    LocalTables dmf;
    EXPECT_EQ(dmf.loadError(), StoreError::None);
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 1);
}

TEST(TablesLoadErrors, FolderInPlaceOfATableFileStopsTheLoadTouchingNothing) {
    TempHome home;
    SeedMember();
    // A folder cannot be opened as a file whoever runs the program, root included.
    ASSERT_TRUE(QFile::remove(Fdb(QStringLiteral("SQLMTTelList.bin"))));
    ASSERT_TRUE(QDir().mkdir(Fdb(QStringLiteral("SQLMTTelList.bin"))));
    const std::string before = DataFiles();

    LocalTables dmf;
    EXPECT_EQ(dmf.loadError(), StoreError::Access);
    EXPECT_TRUE(dmf.loadErrorText().contains(QDir::toNativeSeparators(Paths::FdbDir())));
    EXPECT_EQ(DataFiles(), before);
    EXPECT_TRUE(QFileInfo(Fdb(QStringLiteral("SQLMTTelList.bin"))).isDir());
}

TEST(TablesLoadErrors, ReadOnlyDataFolderStopsTheLoadTouchingNothing) {
    TempHome home;
    SeedMember();
    const std::string before = DataFiles();

    // Permissions do not bind root, so as root the folder is made read-only by a
    // read-only bind mount of itself.
    const bool root = ::geteuid() == 0;
    const QString dir = Paths::FdbDir();
    if (root) {
        if (RunQuietly(QStringLiteral("mount"), {QStringLiteral("--bind"), dir, dir}) != 0)
            GTEST_SKIP() << "running as root and bind mounts are not allowed here";
        if (RunQuietly(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), dir}) != 0) {
            RunQuietly(QStringLiteral("umount"), {dir});
            GTEST_SKIP() << "running as root and read-only remounts are not allowed here";
        }
    } else {
        ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    }
    StoreError error = StoreError::None;
    QString text;
    {
        LocalTables dmf;
        error = dmf.loadError();
        text = dmf.loadErrorText();
    }
    const std::string after = DataFiles();
    if (root)
        RunQuietly(QStringLiteral("umount"), {dir});
    else
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(error, StoreError::Access);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir)));
    EXPECT_EQ(after, before);
    LocalTables dmf;
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 1);
}

namespace {

// Replaces the customer file with a sound database whose MEMBER the load cannot read the
// usual way (no rowid): an engine error of kind "Other", not damage. With `damagePage`
// above 0, that page of the file is then overwritten, which the integrity check finds.
void WriteOddMemberFile(int damagePage) {
    const QString path = Fdb(QStringLiteral("SQLMTMember.bin"));
    for (const QString &p : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        QFile::remove(p);
    const QString name = QStringLiteral("odd_member");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA page_size=1024")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE MEMBER (M_NO INTEGER PRIMARY KEY, M_TEL1 TEXT) WITHOUT ROWID")));
        ASSERT_TRUE(db.transaction());
        for (int i = 1; i <= 2000; ++i)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MEMBER VALUES (%1, '010%2')").arg(i).arg(10000000 + i)));
        ASSERT_TRUE(db.commit());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (damagePage > 0) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(qint64(damagePage - 1) * 1024));
        f.write(QByteArray(1024, '\xa5'));
    }
}

} // namespace

// Only a file the engine finds damaged is set aside; another engine error on a sound
// file stops the load and leaves the file as it is.
TEST(TablesLoadErrors, AnEngineErrorOnASoundFileStopsTheLoadAndKeepsTheFile) {
    TempHome home;
    SeedMember();
    WriteOddMemberFile(0);
    const std::string before = DataFiles();
    {
        LocalTables dmf;
        EXPECT_EQ(dmf.loadError(), StoreError::Other);
        EXPECT_TRUE(IsStoreStopError(dmf.loadError()));
        EXPECT_FALSE(dmf.loadErrorText().isEmpty());
    }
    EXPECT_EQ(DataFiles(), before);

    WriteOddMemberFile(5);
    LocalTables dmf;
    EXPECT_EQ(dmf.loadError(), StoreError::None);
    EXPECT_NE(DataFiles().find("SQLMTMember.bin.damaged-"), std::string::npos) << DataFiles();
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 0);
}

TEST(TablesLoadErrors, KindsOfEngineErrors) {
    const struct {
        const char *code;
        StoreError kind;
    } cases[] = {
        {"5", StoreError::Busy},      {"6", StoreError::Busy},     {"3", StoreError::Access},
        {"8", StoreError::Access},    {"10", StoreError::Access},  {"14", StoreError::Access},
        {"13", StoreError::DiskFull}, {"11", StoreError::Damaged}, {"26", StoreError::Damaged},
        {"1", StoreError::Other},     {"19", StoreError::Other},   {"3338", StoreError::Access},
        {"", StoreError::Other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QSqlError error(QStringLiteral("driver"), QStringLiteral("db"), QSqlError::StatementError,
                              QString::fromLatin1(c.code));
        EXPECT_EQ(ClassifyStoreError(error), c.kind);
    }
    EXPECT_EQ(ClassifyStoreError(QSqlError()), StoreError::None);
}
