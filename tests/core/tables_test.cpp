/*
 * Tests of how LocalTables opens, builds, upgrades and writes its table files inside a fresh
 * TempHome. Each test prepares the data folder by seeding rows, writing files of its own or
 * damaging existing ones, then constructs LocalTables and checks the result through the shared
 * helpers Exec, Scalar and RowCount. Helpers that touch a file directly do so on a named
 * QSqlDatabase connection of their own. That connection is closed and goes out of scope before
 * QSqlDatabase::removeDatabase drops its name, so the name can be registered again by the next
 * call.
 */
#include "store_test_util.h"

#include "core/paths.h"
#include "core/table_schema.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString Fdb(const QString &name) { return Paths::FdbDir() + QLatin1Char('/') + name; }

QStringList SetAsideFiles(const QString &table, const QString &kind) {
    return QDir(Paths::FdbDir()).entryList({table + QLatin1Char('.') + kind + QStringLiteral("-*")}, QDir::Files);
}

// Builds a table file the way an older version left it, on a connection of its own.
void BuildFile(const QString &path, const QStringList &statements) {
    // A fixed connection name is enough because the connection is removed before the function
    // returns on success, and the scope below keeps db and q from outliving removeDatabase.
    const QString name = QStringLiteral("fixture");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Statements run in the given order, and the first one that fails stops the build with the
        // statement and the driver's error in the message.
        for (const QString &s : statements)
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The rows of `table` that its file holds by itself, without its write-ahead log: read
// from a copy of the file alone; -1 when the copy cannot be read.
int RowsInFileAlone(const QString &file, const QString &table) {
    // Only the main file is copied, never its -wal, so the count shows just the pages already
    // moved into the file; the temporary folder and the copy are deleted when the function
    // returns.
    QTemporaryDir dir;
    const QString copy = dir.filePath(file);
    if (!QFile::copy(Fdb(file), copy))
        return -1;
    const QString name = QStringLiteral("file_alone");
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(copy);
        // rows stays -1 when the copy will not open or the count query fails, which keeps a
        // missing table apart from an empty one (0).
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM ") + table) && q.next())
                rows = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

} // namespace

TEST(Tables, FirstStartWithoutDataFolderGivesSixEmptyTablesInTheirFiles) {
    TempHome home;
    ASSERT_FALSE(QFileInfo::exists(Paths::FdbDir()));
    LocalTables dmf;
    ASSERT_TRUE(dmf.isOpen());
    for (const TableDef &def : TableDefs()) {
        SCOPED_TRACE(def.name.toStdString());
        EXPECT_TRUE(QFileInfo::exists(Fdb(def.fileName)));
        EXPECT_EQ(RowCount(dmf, def.name), 0);
        EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT count(*) FROM pragma_table_info(?)"), {def.name}).toInt(),
                  def.columnCount);
    }
}

TEST(Tables, ColumnsKeepTheirDefaultsAndRequiredFlags) {
    TempHome home;
    LocalTables dmf;
    struct Case {
        const char *insert;
        const char *read; // single value expected from the inserted row
        const char *expected;
    };
    // Each row inserts only the required columns and reads back what the defaults filled in; the
    // AddrMaster case concatenates three defaults, so "100" means datatype, int1 and int3 hold 1,
    // 0 and 0.
    const Case defaults[] = {
        {"INSERT INTO Setup (key1, key2) VALUES ('a', 'b')", "SELECT int8 FROM Setup", "0"},
        {"INSERT INTO AddrMaster (code) VALUES ('1')", "SELECT datatype || int1 || int3 FROM AddrMaster", "100"},
        {"INSERT INTO AddrDetail (code) VALUES ('JU1')", "SELECT gno FROM AddrDetail", "0"},
    };
    for (const Case &c : defaults) {
        SCOPED_TRACE(c.insert);
        ASSERT_TRUE(Exec(dmf, QString::fromLatin1(c.insert)));
        EXPECT_EQ(Scalar(dmf, QString::fromLatin1(c.read)).toString(), QString::fromLatin1(c.expected));
    }
    // Each insert leaves out a column the table requires, so the engine must refuse it.
    const char *refused[] = {
        "INSERT INTO Setup (key2) VALUES ('b')",
        "INSERT INTO Setup (key1) VALUES ('a')",
        "INSERT INTO TELLIST (TL_BLOCK) VALUES ('1')",
    };
    for (const char *sql : refused)
        EXPECT_FALSE(Exec(dmf, QString::fromLatin1(sql))) << sql;
}

// The second insert shares key1 with the first, so uniqueness covers the key1/key2 pair and not
// key1 alone. The third repeats the pair and is refused, leaving value1 at "1". The failed
// statement is written to the info log after the given prefix.
TEST(Tables, DuplicateSetupPairIsRefusedAndLogged) {
    TempHome home;
    LocalTables dmf;
    const QString insert = QStringLiteral("INSERT INTO Setup (key1, key2, value1) VALUES (?, ?, ?)");
    QSqlQuery q = dmf.query();
    ASSERT_TRUE(ExecLocalQuery(q, insert, QStringLiteral("Setup:"), {"sound", "main", "1"}));
    EXPECT_TRUE(ExecLocalQuery(q, insert, QStringLiteral("Setup:"), {"sound", "other", "1"}));
    EXPECT_FALSE(ExecLocalQuery(q, insert, QStringLiteral("Setup:"), {"sound", "main", "2"}));
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT value1 FROM Setup WHERE key1 = 'sound' AND key2 = 'main'")).toString(),
              QStringLiteral("1"));
    EXPECT_TRUE(ReadText(Paths::InfoLogFile()).contains(QStringLiteral("Setup:") + insert));
}

// Column 3 of an EXPLAIN QUERY PLAN row is the detail text, which names the index the plan uses.
// Every '?' is bound to "x" because only the plan matters, not the rows.
TEST(Tables, CaseInsensitiveIndexesServePlainLookups) {
    TempHome home;
    LocalTables dmf;
    struct Case {
        const char *query;
        const char *index;
    };
    const Case cases[] = {
        {"SELECT * FROM MEMBER WHERE M_TEL3 = ?", "IDX_M_TEL3"},
        {"SELECT * FROM MEMBER WHERE M_SALENO = ?", "IDX_SALENO"},
        {"SELECT * FROM TELLIST WHERE TL_TEL = ?", "IDX_TL_TEL"},
        {"SELECT * FROM AddrDetail WHERE dcode = ?", "icx_dcode"},
        {"SELECT * FROM AddrGroup WHERE gno = ?", "icx_gno"},
        {"SELECT * FROM AddrMaster WHERE sido = ? AND gugun = ?", "idx_addrmaster"},
    };
    for (const Case &c : cases) {
        QSqlQuery q = dmf.query();
        const QString sql = QString::fromLatin1(c.query);
        ASSERT_TRUE(OpenLocalQuery(q, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, QStringLiteral("Test: "),
                                   QVariantList(sql.count(QLatin1Char('?')), QStringLiteral("x"))));
        EXPECT_TRUE(q.value(3).toString().contains(QString::fromLatin1(c.index))) << c.query << " -> "
                                                                                  << q.value(3).toString().toStdString();
    }
    // Each table lives in its own attached schema, here db_tellist, so the index definition is
    // read from that schema's sqlite_master.
    EXPECT_TRUE(Scalar(dmf, QStringLiteral("SELECT sql FROM db_tellist.sqlite_master WHERE name = 'IDX_TL_DATE_D'"))
                    .toString().contains(QStringLiteral("DESC")));
}

// The address mixes Korean text, double quotes and a comma. The first LocalTables is destroyed at
// the end of its block, so the read below comes from a reopened set of files.
TEST(Tables, CommittedRowsAndUnicodeTextSurviveReopening) {
    TempHome home;
    const QString addr = QStringLiteral("서울 중구 명동1가 \"상가\", 2층");
    {
        LocalTables dmf;
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1) VALUES (?, ?, ?)"),
                         {7, "01012345678", addr}));
    }
    LocalTables dmf;
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT M_ADDR1 FROM MEMBER WHERE M_TEL1 = ?"), {"01012345678"}).toString(),
              addr);
}

// The seed file has a ';' inside a comment and inside a quoted value, a block comment, and a last
// statement with no ';'. The split must keep both inserts whole, which is why Setup ends with 2
// rows. The DELETE on MEMBER is looked for in the info log.
TEST(Tables, SetupIsSeededFromSqlFileOnlyWhenNoSetupFileExists) {
    TempHome home;
    Paths::EnsureDir(Paths::FdbDir());
    const QString seed = QStringLiteral(
        "-- settings of a new PC; a ';' in a comment\n"
        "INSERT INTO Setup (key1, key2, value1) VALUES ('company', 'name', '명동; 본점');\n"
        "DELETE FROM MEMBER;\n"
        "/* block */ INSERT INTO Setup (key1, key2, int1) VALUES ('sound', 'main', 1)\n");
    WriteBytes(Fdb(QStringLiteral("SQLMTSetup.sql")), seed.toUtf8());
    {
        LocalTables dmf;
        EXPECT_EQ(RowCount(dmf, QStringLiteral("Setup")), 2);
        EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT value1 FROM Setup WHERE key1 = 'company'")).toString(),
                  QStringLiteral("명동; 본점"));
        EXPECT_TRUE(ReadText(Paths::InfoLogFile()).contains(QStringLiteral("DELETE FROM MEMBER")));
        ASSERT_TRUE(Exec(dmf, QStringLiteral("DELETE FROM Setup WHERE key1 = 'sound'")));
    }
    // The deletion of the 'sound' row persisted, so one row remains; a second run of the seed
    // would have brought the count back to 2.
    LocalTables again; // the settings file exists now: the seed is not run a second time
    EXPECT_EQ(RowCount(again, QStringLiteral("Setup")), 1);
}

TEST(Tables, SeedInKoreanCodePageIsDecoded) {
    TempHome home;
    Paths::EnsureDir(Paths::FdbDir());
    QByteArray seed = QByteArray("INSERT INTO Setup (key1, key2, value1) VALUES ('company', 'name', '") +
                      QByteArray("\xB8\xED\xB5\xBF") /* 명동 */ + "');\n";
    // The padding makes the seed file 128 bytes longer; the expected text shows the bytes are read
    // as the Korean code page and not as UTF-8.
    seed += QByteArray(128, ' ');
    WriteBytes(Fdb(QStringLiteral("SQLMTSetup.sql")), seed);
    LocalTables dmf;
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT value1 FROM Setup")).toString(), QStringLiteral("명동"));
}

TEST(Tables, ShortSetupFileIsSetAsideAndTheSeedIsNotRun) {
    TempHome home;
    Paths::EnsureDir(Paths::FdbDir());
    // A 127-byte setup file exists, so the seed file beside it must not run, even though the setup
    // file is unusable.
    WriteBytes(Fdb(QStringLiteral("SQLMTSetup.bin")), QByteArray(127, 'x'));
    WriteBytes(Fdb(QStringLiteral("SQLMTSetup.sql")),
               QByteArray("INSERT INTO Setup (key1, key2) VALUES ('a', 'b');") + QByteArray(200, ' '));
    LocalTables dmf;
    EXPECT_EQ(RowCount(dmf, QStringLiteral("Setup")), 0);
    // The short file is set aside at its full 127 bytes rather than deleted or truncated, and a
    // new empty Setup takes its place and accepts inserts.
    const QStringList aside = SetAsideFiles(QStringLiteral("SQLMTSetup.bin"), QStringLiteral("short"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(Fdb(aside.first())).size(), 127);
    EXPECT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO Setup (key1, key2) VALUES ('c', 'd')")));
}

TEST(Tables, UnreadableFilesAreSetAsideLoggedAndTheirTablesStartEmpty) {
    TempHome home;
    {
        LocalTables dmf;
        QSqlDatabase db = dmf.database();
        ASSERT_TRUE(db.transaction());
        // Three thousand rows with 200-character addresses spread TELLIST over many pages, so
        // cutting the file in half cuts through table data and not just free space.
        for (int i = 0; i < 3000; ++i)
            Exec(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_ADDR1) VALUES (?, ?)"),
                 {QString::number(i), QString(200, QLatin1Char('a'))});
        ASSERT_TRUE(db.commit());
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (1, '0101')")));
    }
    // TELLIST cut to half its length, AddrGroup overwritten with garbage.
    QFile tel(Fdb(QStringLiteral("SQLMTTelList.bin")));
    ASSERT_TRUE(tel.resize(tel.size() / 2));
    // 4096 bytes of 'g' replace AddrGroup's file completely, so the file no longer starts with a
    // database header.
    WriteBytes(Fdb(QStringLiteral("SQLMTAddrGroup.bin")), QByteArray(4096, 'g'));

    LocalTables dmf;
    struct Case {
        const char *table;
        const char *file;
    };
    for (const Case &c : {Case{"TELLIST", "SQLMTTelList.bin"}, Case{"AddrGroup", "SQLMTAddrGroup.bin"}}) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(RowCount(dmf, QString::fromLatin1(c.table)), 0);
        const QStringList aside = SetAsideFiles(QString::fromLatin1(c.file), QStringLiteral("damaged"));
        ASSERT_EQ(aside.size(), 1);
        // The info log must name the exact set-aside file, so a maintainer can find it.
        EXPECT_TRUE(ReadText(Paths::InfoLogFile()).contains(aside.first()));
    }
    EXPECT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL) VALUES ('0102')")));
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 1); // the sound tables are untouched
}

TEST(Tables, OldMemberAndAddrDetailFilesLoadAsTheyAreAndAreUpgraded) {
    TempHome home;
    Paths::EnsureDir(Paths::FdbDir());
    // The old MEMBER and AddrDetail files use lowercase column names and lack M_ANSIM, M_SALENO
    // and dcho. Loading them must keep them as they are, with nothing added until UpgradeTables
    // runs.
    QStringList member{QStringLiteral(
        "CREATE TABLE MEMBER (m_no INTEGER NOT NULL, m_tel1 VARCHAR(20), m_tel2 VARCHAR(20), m_tel3 VARCHAR(20), "
        "m_tel4 VARCHAR(20), m_tel5 VARCHAR(20), m_addr1 VARCHAR(250), m_addr2 VARCHAR(60), m_addr3 VARCHAR(250), "
        "m_newaddr1 VARCHAR(100), m_newaddr2 VARCHAR(100), m_bigo VARCHAR(250), m_mapx VARCHAR(20), "
        "m_mapy VARCHAR(20), m_regdate VARCHAR(20), CONSTRAINT PK_MEMBER PRIMARY KEY (m_no))")};
    for (int i = 1; i <= 5; ++i)
        member << QStringLiteral("CREATE INDEX IDX_M_TEL%1 ON MEMBER (M_TEL%1 COLLATE NOCASE)").arg(i);
    member << QStringLiteral("INSERT INTO MEMBER (m_no, m_tel1, m_addr1) VALUES (3, '0311112222', '수원')");
    BuildFile(Fdb(QStringLiteral("SQLMTMember.bin")), member);
    BuildFile(Fdb(QStringLiteral("SQLMTAddrDetail.bin")),
              {QStringLiteral("CREATE TABLE AddrDetail (code VARCHAR(15), dcode VARCHAR(10), daddr VARCHAR(80), "
                              "dbunji VARCHAR(40), gno VARCHAR(6) DEFAULT '0')"),
               QStringLiteral("INSERT INTO AddrDetail (code, daddr) VALUES ('JU1', '한빛아파트')")});
    {
        LocalTables dmf;
        EXPECT_FALSE(dmf.hasColumn(QStringLiteral("MEMBER"), QStringLiteral("M_ANSIM")));
        EXPECT_FALSE(dmf.hasColumn(QStringLiteral("MEMBER"), QStringLiteral("M_SALENO")));
        EXPECT_FALSE(dmf.hasColumn(QStringLiteral("AddrDetail"), QStringLiteral("dcho")));
        dmf.UpgradeTables();
        dmf.UpgradeTables(); // a second run changes nothing and fails nothing
        // No entry containing "Alter" may reach the info log, so neither of the two upgrade runs
        // may log an ALTER statement.
        EXPECT_FALSE(ReadText(Paths::InfoLogFile()).contains(QStringLiteral("Alter")));
    }
    LocalTables dmf;
    for (const char *column : {"M_ANSIM", "M_SALENO"})
        EXPECT_TRUE(dmf.hasColumn(QStringLiteral("MEMBER"), QString::fromLatin1(column))) << column;
    EXPECT_TRUE(dmf.hasColumn(QStringLiteral("AddrDetail"), QStringLiteral("dcho")));
    // The upgrade also creates IDX_SALENO in db_member, and after reopening, the new columns
    // accept values while the old rows keep theirs.
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT count(*) FROM db_member.sqlite_master WHERE name = 'IDX_SALENO'")).toInt(), 1);
    ASSERT_TRUE(Exec(dmf, QStringLiteral("UPDATE MEMBER SET M_SALENO = ?, M_ANSIM = ? WHERE M_NO = 3"),
                     {"260301120000", "05012345678"}));
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT M_ADDR1 FROM MEMBER WHERE M_SALENO = ?"), {"260301120000"}).toString(),
              QStringLiteral("수원"));
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT daddr FROM AddrDetail")).toString(), QStringLiteral("한빛아파트"));
}

// A unit of work naming the tables it writes holds the write lock of their files from its
// start to its end, and leaves every other file free for another program; the files are
// written durably in write-ahead mode (a killed program loses no committed row).
TEST(Tables, AWorkOnNamedTablesLocksTheirFilesOnly) {
    TempHome home;
    LocalTables dmf;
    for (const TableDef &def : TableDefs()) {
        SCOPED_TRACE(def.schema.toStdString());
        // Every table's schema is checked, not just one, because each file carries its own journal
        // mode and synchronous setting.
        EXPECT_EQ(Scalar(dmf, QStringLiteral("PRAGMA %1.journal_mode").arg(def.schema)).toString(), "wal");
        EXPECT_EQ(Scalar(dmf, QStringLiteral("PRAGMA %1.synchronous").arg(def.schema)).toInt(), 1); // NORMAL
    }
    // Whether another program could begin writing the file now.
    const auto writable = [](const QString &file) {
        const QString name = QStringLiteral("other_program");
        bool began = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Fdb(file));
            // A busy timeout of 0 makes BEGIN IMMEDIATE fail at once while another connection
            // holds the write lock, instead of waiting for the lock.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            if (db.open()) {
                QSqlQuery q(db);
                // BEGIN IMMEDIATE takes the file's write lock, and the ROLLBACK right after gives
                // it back, so the probe itself leaves no lock behind.
                began = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return began;
    };
    {
        // Only the files of MEMBER and TELLIST are locked, and they stay locked for the whole
        // scope even though MEMBER is never written.
        TablesTransaction work(dmf, {QStringLiteral("MEMBER"), QStringLiteral("TELLIST")});
        EXPECT_FALSE(writable(QStringLiteral("SQLMTMember.bin")));
        EXPECT_FALSE(writable(QStringLiteral("SQLMTTelList.bin")));
        EXPECT_TRUE(writable(QStringLiteral("SQLMTSetup.bin")));
        EXPECT_TRUE(writable(QStringLiteral("SQLMTAddrDetail.bin")));
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL) VALUES ('0212345678')")));
        // After the commit, MEMBER's file is free again and the row is kept.
        EXPECT_TRUE(work.commit());
    }
    EXPECT_TRUE(writable(QStringLiteral("SQLMTMember.bin")));
    EXPECT_EQ(RowCount(dmf, QStringLiteral("TELLIST")), 1);
    {
        // What is not committed is undone.
        TablesTransaction work(dmf, {QStringLiteral("TELLIST")});
        ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL) VALUES ('0298765432')")));
    }
    EXPECT_EQ(RowCount(dmf, QStringLiteral("TELLIST")), 1);
}

TEST(Tables, LogsAreMovedIntoTheFilesWhenIdleOrWhenLong) {
    TempHome home;
    LocalTables dmf;
    // SaveTables runs first so the copied file alone already holds an empty TELLIST; a 0 here
    // means the table was found, not that the copy failed.
    ASSERT_TRUE(dmf.SaveTables());
    const QString file = QStringLiteral("SQLMTTelList.bin");
    ASSERT_EQ(RowsInFileAlone(file, QStringLiteral("TELLIST")), 0);

    // A commit is written to the log only. A short log stays there when the program is
    // idle: the next call's commit appends to it instead of writing and flushing a new
    // log header.
    ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL) VALUES ('0212345678')")));
    EXPECT_EQ(RowCount(dmf, QStringLiteral("TELLIST")), 1);
    EXPECT_EQ(RowsInFileAlone(file, QStringLiteral("TELLIST")), 0);
    // The wait is the idle checkpoint time plus a 500 ms margin, and the short log must still be
    // unmoved and non-empty afterwards.
    QTest::qWait(LocalTables::kIdleCheckpointMs + 500);
    EXPECT_EQ(RowsInFileAlone(file, QStringLiteral("TELLIST")), 0);
    EXPECT_GT(QFileInfo(Paths::FdbDir() + QLatin1Char('/') + file + QStringLiteral("-wal")).size(), 0);

    // A log of a thousand pages is moved into the file when the program is idle.
    const auto insertBytes = [&](const QString &tel, int bytes) {
        return Exec(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_ADDR1) VALUES (?, zeroblob(?))"), {tel, bytes});
    };
    // The blob is sized in 4096-byte pages, kIdleLogPages + 16 of them; with the thousand pages
    // named above that is 1016 pages, or 4,161,536 bytes. Right after the commit the file alone
    // still shows 0 rows, and it shows 2 only once the idle move has run.
    ASSERT_TRUE(insertBytes(QStringLiteral("0298765432"), (LocalTables::kIdleLogPages + 16) * 4096));
    EXPECT_EQ(RowsInFileAlone(file, QStringLiteral("TELLIST")), 0);
    EXPECT_TRUE(WaitUntil([&] { return RowsInFileAlone(file, QStringLiteral("TELLIST")) == 2; }));

    // A commit that makes the log longer than its limit moves it at once, idle or not.
    ASSERT_TRUE(insertBytes(QStringLiteral("0311112222"), (LocalTables::kLogPagesLimit + 64) * 4096));
    EXPECT_EQ(RowsInFileAlone(file, QStringLiteral("TELLIST")), 3);
}
