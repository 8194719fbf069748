/*
 * Tests the log writers against a hand-set clock. The security log adds one comma-separated line
 * per event to a file named by year and month. The info log writes a stamp line before each text
 * and rotates by size. Writes are dropped quietly when the folder cannot be used, and old security
 * logs are pruned after thirty-six months. ClockedLogs sets the clock before each test and clears
 * it afterwards, so the logs keep no pointer to the fixture's clock once it is gone.
 */
#include "store_test_util.h"

#include "core/clock.h"
#include "core/logs.h"
#include "core/paths.h"
#include "support/temp_home.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Points the logs at a hand-set clock for the test's lifetime.
struct ClockedLogs : ::testing::Test {
    TempHome home;
    // Starts invalid; SetUp sets it to 09:05:07 Korean time on 1 March.
    ManualClock clock{QDateTime()};
    void SetUp() override {
        clock.setKoreanTime(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
        SetLogClock(&clock);
    }
    void TearDown() override { SetLogClock(nullptr); }
};

} // namespace

TEST_F(ClockedLogs, SecurityLogAppendsOneLinePerEventToTheMonthsFile) {
    WriteSecurityLog(QStringLiteral("프로그램 실행"), QStringLiteral("store1"), QStringLiteral("192.168.0.5"));
    clock.advanceMs(60 * 1000);
    // An empty address still leaves its trailing comma.
    WriteSecurityLog(QStringLiteral("프로그램 종료"), QStringLiteral("store1"), QString());
    const QString file = Paths::FdbDir() + QStringLiteral("/2603_so_security.log");
    // The name uses the two-digit year and month, 2603 for March 2026, so any day of that month
    // names the same file.
    EXPECT_EQ(SecurityLogFile(QDate(2026, 3, 31)), file);
    EXPECT_EQ(ReadText(file), QStringLiteral("2026-03-01 09:05:07,프로그램 실행,store1,192.168.0.5\n"
                                             "2026-03-01 09:06:07,프로그램 종료,store1,\n"));
}

TEST_F(ClockedLogs, InfoLogWritesStampLineThenText) {
    WriteInfoLog(QStringLiteral("LoadMember: SELECT 1"));
    WriteInfoLog(QStringLiteral("SaveMember:UPDATE MEMBER"));
    EXPECT_EQ(ReadText(Paths::InfoLogFile()), QStringLiteral("2026-03-01 09:05:07\nLoadMember: SELECT 1\n"
                                                             "2026-03-01 09:05:07\nSaveMember:UPDATE MEMBER\n"));
}

TEST_F(ClockedLogs, UnwritableLogIsSwallowed) {
    // The data folder is a file: nothing can be written, and nothing is thrown.
    WriteBytes(home.file(QStringLiteral("fdb")), "not a folder");
    WriteInfoLog(QStringLiteral("x"));
    WriteSecurityLog(QStringLiteral("e"), QStringLiteral("s"), QStringLiteral("ip"));
    EXPECT_EQ(QFileInfo(home.file(QStringLiteral("fdb"))).size(), 12);
}

TEST(SecurityLogPruning, KeepsThirtySixMonths) {
    struct Case {
        QDate today;
        const char *file;
        bool kept;
    };
    // A file from month YYMM is kept through the month 36 months later: 1201 survives 31 January
    // 2015 and is removed on 1 February; names without four leading digits or without _so_security
    // are left alone.
    const Case cases[] = {
        {QDate(2015, 1, 31), "1201_so_security.log", true},
        {QDate(2015, 2, 1), "1201_so_security.log", false},
        {QDate(2016, 1, 31), "1301_so_security.log", true},
        {QDate(2016, 2, 1), "1301_so_security.log", false},
        {QDate(2016, 2, 1), "1302_so_security.log", true},
        {QDate(2030, 1, 1), "abcd_so_security.log", true},  // not four digits: skipped
        {QDate(2030, 1, 1), "12_so_security.log", true},
        {QDate(2030, 1, 1), "1201_other.log", true},        // not a security log
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " on " + c.today.toString(Qt::ISODate).toStdString());
        // Each case gets its own home, so files from other cases cannot affect it.
        TempHome home;
        Paths::EnsureDir(Paths::FdbDir());
        const QString path = Paths::FdbDir() + QLatin1Char('/') + QString::fromLatin1(c.file);
        WriteBytes(path, "line\n");
        PruneSecurityLogs(c.today);
        EXPECT_EQ(QFile::exists(path), c.kept);
    }
}

TEST_F(ClockedLogs, InfoLogIsRotatedBySizeKeepingThreeOlderFiles) {
    // Each entry is the 20-byte stamp line and a 10-byte text line: three fit in 100 bytes.
    SetInfoLogLimit(100);
    const QString log = Paths::InfoLogFile();
    // Twenty 30-byte entries at three per file: 18 and 19 stay in Info.log, 15 to 17 in .1, 12 to
    // 14 in .2, 9 to 11 in .3, and 0 to 8 are gone because no .4 is kept.
    for (int i = 0; i < 20; ++i)
        WriteInfoLog(QStringLiteral("entry %1").arg(i, 3, 10, QLatin1Char('0')));
    SetInfoLogLimit(0);

    // Keeps every second line, the texts, and skips the stamp lines.
    const auto entries = [](const QString &file) {
        QStringList texts;
        const QStringList lines = ReadText(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); i += 2)
            texts << lines[i];
        return texts;
    };
    // The newest entries are in Info.log; each older file holds the three before.
    EXPECT_EQ(entries(log), (QStringList{QStringLiteral("entry 018"), QStringLiteral("entry 019")}));
    EXPECT_EQ(entries(log + QStringLiteral(".1")),
              (QStringList{QStringLiteral("entry 015"), QStringLiteral("entry 016"), QStringLiteral("entry 017")}));
    EXPECT_EQ(entries(log + QStringLiteral(".3")),
              (QStringList{QStringLiteral("entry 009"), QStringLiteral("entry 010"), QStringLiteral("entry 011")}));
    EXPECT_FALSE(QFileInfo::exists(log + QStringLiteral(".4")));
    for (const QString &file : {log, log + QStringLiteral(".1"), log + QStringLiteral(".2"), log + QStringLiteral(".3")})
        EXPECT_LE(QFileInfo(file).size(), 100) << file.toStdString();
}
