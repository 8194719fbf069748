/*
 * Runs the admin tool as a separate process against tables in a temporary home, then checks its
 * output and exit status for the table check, the CSV dump of MEMBER, the backup, and bad
 * arguments. Admin takes the build directory from an environment variable, or from a compiled-in
 * default when that variable is empty, and returns the exit code together with both output
 * streams. Each test fills the tables through LocalTables inside an inner block, so that
 * connection is closed before the tool opens the files.
 */
#include "store_test_util.h"

#include "core/paths.h"
#include "support/temp_home.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Result {
    int code = -1;
    QString out;
    QString err;
};

// code stays -1 when the tool does not finish within 30 s or ends abnormally, so tests expecting
// 0, 1 or 2 fail instead of hanging.
Result Admin(const QStringList &args) {
    QString build = qEnvironmentVariable("QUENBYPC_BUILD_DIR");
    if (build.isEmpty())
        build = QStringLiteral(QUENBYPC_DEFAULT_BUILD_DIR);
    QProcess p;
    p.start(build + QStringLiteral("/tools/admin/quenbypc-admin"), args);
    Result r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST(AdminTables, CheckDumpAndBackupForms) {
    TempHome home;
    {
        LocalTables dmf;
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_BIGO) VALUES (?, ?, ?)"),
                         {1, "0101", QStringLiteral("문 앞, \"벨\"\n두 번")}));
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (2, '0102')")));
    }
    const Result check = Admin({QStringLiteral("tables"), QStringLiteral("check")});
    EXPECT_EQ(check.code, 0) << check.err.toStdString();
    // The check lists every table in a fixed order with its row and column counts. Only MEMBER has
    // rows, the two inserted above.
    EXPECT_EQ(check.out, QStringLiteral("Setup rows=0 columns=18 ok\nAddrMaster rows=0 columns=13 ok\n"
                                        "AddrDetail rows=0 columns=6 ok\nAddrGroup rows=0 columns=2 ok\n"
                                        "MEMBER rows=2 columns=17 ok\nTELLIST rows=0 columns=11 ok\n"));

    const Result dump = Admin({QStringLiteral("tables"), QStringLiteral("dump"), QStringLiteral("member")});
    EXPECT_EQ(dump.code, 0);
    // The dump ends each record with "\r\n". Splitting on that keeps the "\n" inside the memo
    // within its field, and leaves an empty string after the last record end.
    const QStringList lines = dump.out.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty rest after the last line end
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("m_no,m_tel1,m_tel2,")));
    // A field holding a comma, quotes or a line break is wrapped in quotes, with each inner quote
    // doubled.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1,0101,,,,,,,,,,\"문 앞, \"\"벨\"\"\n두 번\",")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2,0102,")));

    const Result backup = Admin({QStringLiteral("tables"), QStringLiteral("backup")});
    EXPECT_EQ(backup.code, 0);
    EXPECT_EQ(QDir(Paths::BackupDir()).entryList({QStringLiteral("* SQLMTMember.bin")}, QDir::Files).size(), 1);
}

// A memo that starts with "=" gets a leading apostrophe inside its quotes, so a spreadsheet shows
// it as text. "-500" in M_TEL2 is written unchanged.
TEST(AdminTables, DumpShowsAFormulaMemoAsText) {
    TempHome home;
    {
        LocalTables dmf;
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_BIGO, M_TEL2) VALUES (?, ?, ?, ?)"),
                         {1, "0101", QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"), "-500"}));
    }
    const Result dump = Admin({QStringLiteral("tables"), QStringLiteral("dump"), QStringLiteral("member")});
    ASSERT_EQ(dump.code, 0) << dump.err.toStdString();
    const QStringList lines = dump.out.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1,0101,-500,,,,,,,,,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",")))
        << lines[1].toStdString();
}

TEST(AdminTables, DamagedTableFailsTheCheck) {
    TempHome home;
    { LocalTables dmf; }
    // The file is overwritten with 4096 'g' bytes. The check exits 1 and reports this table's
    // error, yet still reports the tables listed after it.
    WriteBytes(Paths::FdbDir() + QStringLiteral("/SQLMTAddrGroup.bin"), QByteArray(4096, 'g'));
    const Result check = Admin({QStringLiteral("tables"), QStringLiteral("check")});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(check.out.contains(QStringLiteral("\nAddrGroup error: not a database file\n")));
    EXPECT_TRUE(check.out.contains(QStringLiteral("\nMEMBER rows=0 columns=17 ok\n")));
}

TEST(AdminTables, BadArgumentsPrintUsageAndExitTwo) {
    TempHome home;
    // The cases are a missing subcommand, a dump without a table, an unknown table, an extra
    // argument and an unknown subcommand. Each must exit 2, print usage on stderr and print
    // nothing on stdout.
    const QStringList cases[] = {{QStringLiteral("tables")},
                                 {QStringLiteral("tables"), QStringLiteral("dump")},
                                 {QStringLiteral("tables"), QStringLiteral("dump"), QStringLiteral("NOPE")},
                                 {QStringLiteral("tables"), QStringLiteral("check"), QStringLiteral("extra")},
                                 {QStringLiteral("tables"), QStringLiteral("drop")}};
    for (const QStringList &args : cases) {
        const Result r = Admin(args);
        EXPECT_EQ(r.code, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("usage: quenbypc-admin")));
        EXPECT_TRUE(r.out.isEmpty());
    }
}
