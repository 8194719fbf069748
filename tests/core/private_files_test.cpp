// The working folder holds customer data and service keys: the folders are owner-only
// (0700) and so is every file in them (0600), whether the program makes it or finds it.

#include "store_test_util.h"

#include "core/backups.h"
#include "core/config.h"
#include "core/logs.h"
#include "core/paths.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The permission bits of a file or folder.
int ModeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Runs the test under a mask that leaves new files readable by all, as a desktop
// session usually has it, so only the program's own care makes them private.
struct OpenMask : ::testing::Test {
    mode_t saved = ::umask(022);
    ~OpenMask() override { ::umask(saved); }
    TempHome home;
};

void MakeFile(const QString &path, int mode) {
    WriteBytes(path, "x");
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

} // namespace

TEST_F(OpenMask, StartTightensAFolderLeftOpen) {
    ::chmod(QFile::encodeName(Paths::WorkDir()).constData(), 0755);
    for (const QString &dir : {Paths::FdbDir(), Paths::BackupDir()}) {
        ASSERT_TRUE(QDir().mkdir(dir));
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    }
    const QStringList files{Paths::ConfigFile(), Paths::LoginSettingsPath(), Paths::InfoLogFile(),
                            Paths::FdbDir() + QStringLiteral("/SQLMTMember.bin"),
                            Paths::BackupDir() + QStringLiteral("/20260301 SQLMTMember.bin")};
    for (const QString &file : files)
        MakeFile(file, 0644);
    MakeFile(Paths::FdbDir() + QStringLiteral("/SQLMTTelList.bin"), 0664);

    Paths::TightenWorkDir();

    for (const QString &dir : {Paths::WorkDir(), Paths::FdbDir(), Paths::BackupDir()}) {
        SCOPED_TRACE(dir.toStdString());
        EXPECT_EQ(ModeOf(dir), 0700);
    }
    for (const QString &file : files + QStringList{Paths::FdbDir() + QStringLiteral("/SQLMTTelList.bin")}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(ModeOf(file), 0600);
    }
}

TEST_F(OpenMask, FilesTheProgramMakesAreOwnerOnly) {
    {
        LocalTables dmf;
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (1, '0101')")));
        WriteInfoLog(QStringLiteral("x"));
        WriteSecurityLog(QStringLiteral("e"), QStringLiteral("s"), QStringLiteral("ip"));
        ASSERT_TRUE(BackupTables(QDate(2026, 3, 1)));
        Config config;
        config.setGeocodeKey(QStringLiteral("key"));
        ASSERT_TRUE(config.save(Paths::ConfigFile()));
        // While the tables are open their write-ahead logs are there too.
        for (const QString &name : QDir(Paths::FdbDir()).entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(ModeOf(Paths::FdbDir() + QLatin1Char('/') + name), 0600);
        }
    }
    EXPECT_EQ(ModeOf(Paths::FdbDir()), 0700);
    EXPECT_EQ(ModeOf(Paths::BackupDir()), 0700);
    EXPECT_EQ(ModeOf(Paths::ConfigFile()), 0600);
    const QStringList backups = QDir(Paths::BackupDir()).entryList(QDir::Files);
    ASSERT_FALSE(backups.isEmpty());
    for (const QString &name : backups) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ModeOf(Paths::BackupDir() + QLatin1Char('/') + name), 0600);
    }
}

TEST_F(OpenMask, OwnerOnlyMaskCoversEveryOtherFile) {
    Paths::UseOwnerOnlyFiles();
    const mode_t now = ::umask(022);
    EXPECT_EQ(now, mode_t(077));
}
