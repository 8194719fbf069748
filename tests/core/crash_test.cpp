#include "store_test_util.h"

#include "core/paths.h"
#include "support/temp_home.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

// A process killed right after its commit leaves the rows on disk.
TEST(Durability, CommittedRowsSurviveSigkill) {
    TempHome home;
    QProcess child;
    child.start(QStringLiteral(STORE_CRASH_CHILD), {QStringLiteral("01055556666")});
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(child.readAllStandardOutput(), QByteArray("committed\n"));
    // The rows were never moved into the table files: they are in the logs only.
    EXPECT_GT(QFileInfo(Paths::FdbDir() + QStringLiteral("/SQLMTMember.bin-wal")).size(), 0);

    LocalTables dmf;
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_TEL1 = ?"), {"01055556666"}).toInt(), 1);
    EXPECT_EQ(RowCount(dmf, QStringLiteral("TELLIST")), 1);
    EXPECT_TRUE(ReadText(Paths::InfoLogFile()).isEmpty());
}
