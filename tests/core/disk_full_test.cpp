// A full disk: the write that finds no space fails with its kind, the store is told
// once, and nothing it already holds is lost or set aside.

#include "store_test_util.h"

#include "core/paths.h"
#include "core/store_errors.h"
#include "support/temp_home.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <gtest/gtest.h>

namespace {

// A 2 MiB tmpfs mounted on the data folder for the test's lifetime.
class SmallDisk {
public:
    explicit SmallDisk(const QString &dir) : dir_(dir) {
        QDir().mkpath(dir);
        mounted_ =
            RunQuietly(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                 QStringLiteral("size=2m"), QStringLiteral("tmpfs"), dir}) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            RunQuietly(QStringLiteral("umount"), {dir_});
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }

    // Writes a filler file until the disk takes no more.
    void fill() {
        QFile f(dir_ + QStringLiteral("/filler"));
        if (!f.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (f.write(block) == block.size() && f.flush()) {
        }
    }
    void freeSpace() { QFile::remove(dir_ + QStringLiteral("/filler")); }

private:
    QString dir_;
    bool mounted_ = false;
};

} // namespace

TEST(DiskFull, WritesFailWithTheirKindAreReportedOnceAndNothingIsLost) {
    TempHome home;
    SmallDisk disk(Paths::FdbDir());
    if (!disk.mounted())
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (needs root and mount rights)";

    QStringList reports;
    SetStoreFullHandler([&reports](const QString &text) { reports << text; });
    struct HandlerReset {
        ~HandlerReset() { SetStoreFullHandler(nullptr); }
    } handlerReset;
    {
        LocalTables dmf;
        ASSERT_EQ(dmf.loadError(), StoreError::None);
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (?, ?)"),
                             {i, QStringLiteral("010%1").arg(i)}));
        disk.fill();

        // Memos far larger than any free page left: the writes cannot all fit.
        QList<StoreError> kinds;
        for (int i = 0; i < 8; ++i) {
            QSqlQuery q = dmf.query();
            if (!ExecLocalQuery(q, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_BIGO) VALUES (?, ?, ?)"),
                                QStringLiteral("Test: "),
                                {100 + i, QStringLiteral("0109"), QString(60000, QLatin1Char('m'))}))
                kinds << ClassifyStoreError(q.lastError());
        }
        ASSERT_FALSE(kinds.isEmpty());
        EXPECT_EQ(kinds.first(), StoreError::DiskFull);
        EXPECT_EQ(kinds.count(StoreError::DiskFull), kinds.size());
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().contains(QStringLiteral("디스크 공간")));
        EXPECT_TRUE(reports.first().contains(QDir::toNativeSeparators(Paths::FdbDir())));

        // What was there is still there and readable.
        EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT count(*) FROM MEMBER WHERE M_NO <= 5")).toInt(), 5);

        // Loading again on the full disk neither renames a table nor starts one empty.
        dmf.LoadTables();
        EXPECT_TRUE(dmf.loadError() == StoreError::None || IsStoreStopError(dmf.loadError())) << int(dmf.loadError());
        EXPECT_TRUE(QDir(Paths::FdbDir())
                        .entryList({QStringLiteral("*.damaged-*"), QStringLiteral("*.short-*")}, QDir::Files)
                        .isEmpty());
    }

    disk.freeSpace();
    LocalTables dmf;
    EXPECT_EQ(dmf.loadError(), StoreError::None);
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT count(*) FROM MEMBER WHERE M_NO <= 5")).toInt(), 5);
    EXPECT_TRUE(QDir(Paths::FdbDir())
                    .entryList({QStringLiteral("*.damaged-*"), QStringLiteral("*.short-*")}, QDir::Files)
                    .isEmpty());
    EXPECT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (6, '0106')")));
}
