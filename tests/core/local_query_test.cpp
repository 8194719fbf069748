/*
 * Tests the local query helpers on MEMBER rows. OpenLocalQuery and ExecLocalQuery bind values,
 * return false on error and write a stamp line plus the tag and statement to the info log.
 * TableRows reads result rows either straight from the engine or through QSqlQuery. The Runner
 * fixture gives each test a fresh TempHome and LocalTables holding members 1 to 3. Several checks
 * use the info log's absence to show that nothing failed.
 */
#include "store_test_util.h"

#include "core/paths.h"
#include "core/table_rows.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

// TempHome is declared before LocalTables, so the tables open inside the temporary home and are
// destroyed before it.
struct Runner : ::testing::Test {
    TempHome home;
    LocalTables dmf;
    void SetUp() override {
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(Exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (?, ?)"),
                             {i, QStringLiteral("010000000%1").arg(i)}));
    }
};

} // namespace

TEST_F(Runner, OpenIsOnTheFirstRowAndWalksTheRest) {
    QSqlQuery q = dmf.query();
    // OpenLocalQuery leaves the query on the first row, so the loop reads before calling next,
    // hence the do-while.
    ASSERT_TRUE(OpenLocalQuery(q, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_NO >= ? ORDER BY M_NO"),
                               QStringLiteral("LoadMember: "), {2}));
    QList<int> seen;
    do
        seen << q.value(0).toInt();
    while (q.next());
    EXPECT_EQ(seen, (QList<int>{2, 3}));
    // An empty result is false and is not an error.
    EXPECT_FALSE(OpenLocalQuery(q, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_TEL1 = ?"),
                                QStringLiteral("LoadMember: "), {"none"}));
    // Neither the hit nor the empty result writes the info log.
    EXPECT_FALSE(QFile::exists(Paths::InfoLogFile()));
}

TEST_F(Runner, BoundValuesAreDataNeverStatementText) {
    // The quote-laden value is bound, so the SELECT finds no member and the UPDATE stores the text
    // exactly as given.
    const QString hostile = QStringLiteral("x' OR '1'='1");
    QSqlQuery q = dmf.query();
    EXPECT_FALSE(OpenLocalQuery(q, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_TEL1 = ?"),
                                QStringLiteral("LoadMember: "), {hostile}));
    ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("UPDATE MEMBER SET M_BIGO = ? WHERE M_NO = ?"),
                               QStringLiteral("SaveMember:"), {hostile, 1}));
    EXPECT_EQ(Scalar(dmf, QStringLiteral("SELECT M_BIGO FROM MEMBER WHERE M_NO = 1")).toString(), hostile);
}

TEST_F(Runner, ErrorsAreLoggedWithTagAndStatementAndReturnFalse) {
    struct Case {
        bool open;
        const char *statement;
        QVariantList binds;
    };
    const Case cases[] = {
        {true, "SELECT M_NOPE FROM MEMBER", {}},                            // unknown column
        {true, "SELECT M_NO FROM MEMBER WHERE M_NO = ? AND M_TEL1 = ?", {1}}, // a value short
        {false, "INSERT INTO MEMBER (M_NO) VALUES (?)", {1}},                // duplicate key
        {false, "UPDATE NOWHERE SET A = 1", {}},                             // unknown table
        {false, "DELETE FROM MEMBER; DELETE FROM TELLIST", {}},              // two statements
    };
    // One query is reused through every failure, and the log keeps growing, so only its last two
    // lines are checked for each case.
    QSqlQuery q = dmf.query();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const QString statement = QString::fromLatin1(c.statement);
        const bool ok = c.open ? OpenLocalQuery(q, statement, QStringLiteral("LoadMember: "), c.binds)
                               : ExecLocalQuery(q, statement, QStringLiteral("SaveMember:"), c.binds);
        EXPECT_FALSE(ok);
        const QStringList lines = ReadText(Paths::InfoLogFile()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        // The last line is the tag joined directly to the statement, with a blank only when the
        // tag ends in one, and the line before it must parse as the stamp.
        EXPECT_EQ(lines.last(), (c.open ? QStringLiteral("LoadMember: ") : QStringLiteral("SaveMember:")) + statement);
        EXPECT_TRUE(QDateTime::fromString(lines.at(lines.size() - 2), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
    // Neither the duplicate insert nor the two-statement delete changed anything, so three members
    // remain.
    EXPECT_EQ(RowCount(dmf, QStringLiteral("MEMBER")), 3);
    // A failure leaves the query usable for the next statement.
    EXPECT_TRUE(OpenLocalQuery(q, QStringLiteral("SELECT count(*) FROM MEMBER"), QStringLiteral("LoadMember: ")));
    EXPECT_EQ(q.value(0).toInt(), 3);
}

// The reader of long lists gives the same rows, trimmed texts and errors whether it reads
// straight from the engine or through QSqlQuery.
TEST_F(Runner, TableRowsReadTheSameRowsEitherWay) {
    // The blanks around the memo show that text() trims; member 3 has no memo and reads as empty.
    ASSERT_TRUE(Exec(dmf, QStringLiteral("UPDATE MEMBER SET M_BIGO = ' 문 앞 ' WHERE M_NO = 2")));
    ASSERT_TRUE(TableRows::directAvailable(dmf.database())); // the driver runs on the linked engine
    // Best reads straight from the engine, which directAvailable allows here, and QtQuery goes
    // through QSqlQuery; both must give identical rows and errors.
    for (const TableRows::Reader reader : {TableRows::Reader::Best, TableRows::Reader::QtQuery}) {
        SCOPED_TRACE(reader == TableRows::Reader::Best ? "straight from the engine" : "through QSqlQuery");
        // The log is removed for each reader, so its absence after the good read proves nothing
        // failed.
        QFile::remove(Paths::InfoLogFile());
        TableRows rows(dmf.database(),
                       QStringLiteral("SELECT M_NO, M_TEL1, M_BIGO FROM MEMBER WHERE M_NO >= ? ORDER BY M_NO"),
                       QStringLiteral("LoadMember: "), {2}, reader);
        EXPECT_EQ(rows.direct(), reader == TableRows::Reader::Best);
        QStringList seen;
        while (rows.next())
            seen << rows.text(0) + QLatin1Char('|') + rows.text(1) + QLatin1Char('|') + rows.text(2);
        // Once the rows are done, next keeps returning false, and that end is not counted as a
        // failure.
        EXPECT_FALSE(rows.next());
        EXPECT_FALSE(rows.failed());
        EXPECT_EQ(seen, (QStringList{QStringLiteral("2|0100000002|문 앞"), QStringLiteral("3|0100000003|")}));
        EXPECT_FALSE(QFile::exists(Paths::InfoLogFile()));

        // Each bad statement carries an optional single bound value, with null meaning none; the
        // second one binds fewer values than it has placeholders.
        const char *bad[][2] = {{"SELECT M_NOPE FROM MEMBER", nullptr},
                                {"SELECT M_NO FROM MEMBER WHERE M_NO = ? AND M_TEL1 = ?", "1"},
                                {"SELECT M_NO FROM MEMBER; SELECT M_NO FROM TELLIST", nullptr}};
        for (const auto &b : bad) {
            SCOPED_TRACE(b[0]);
            const QString statement = QString::fromLatin1(b[0]);
            TableRows failing(dmf.database(), statement, QStringLiteral("LoadMember: "),
                              b[1] ? QVariantList{QString::fromLatin1(b[1])} : QVariantList{}, reader);
            EXPECT_FALSE(failing.next());
            EXPECT_TRUE(failing.failed());
            // failed reports the error once next has returned false, and the log ends with the tag
            // and statement in the same form the query helpers write.
            EXPECT_TRUE(ReadText(Paths::InfoLogFile()).trimmed().endsWith(QStringLiteral("LoadMember: ") + statement));
        }
    }
}
