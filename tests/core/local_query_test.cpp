#include "store_test_util.h"

#include "core/paths.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

namespace {

struct Runner : ::testing::Test {
    TempHome home;
    LocalTables dmf;
    void SetUp() override {
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(exec(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (?, ?)"),
                             {i, QStringLiteral("010000000%1").arg(i)}));
    }
};

} // namespace

TEST_F(Runner, OpenIsOnTheFirstRowAndWalksTheRest) {
    QSqlQuery q = dmf.query();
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
    EXPECT_FALSE(QFile::exists(Paths::infoLogFile()));
}

TEST_F(Runner, BoundValuesAreDataNeverStatementText) {
    const QString hostile = QStringLiteral("x' OR '1'='1");
    QSqlQuery q = dmf.query();
    EXPECT_FALSE(OpenLocalQuery(q, QStringLiteral("SELECT M_NO FROM MEMBER WHERE M_TEL1 = ?"),
                                QStringLiteral("LoadMember: "), {hostile}));
    ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("UPDATE MEMBER SET M_BIGO = ? WHERE M_NO = ?"),
                               QStringLiteral("SaveMember:"), {hostile, 1}));
    EXPECT_EQ(scalar(dmf, QStringLiteral("SELECT M_BIGO FROM MEMBER WHERE M_NO = 1")).toString(), hostile);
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
    QSqlQuery q = dmf.query();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const QString statement = QString::fromLatin1(c.statement);
        const bool ok = c.open ? OpenLocalQuery(q, statement, QStringLiteral("LoadMember: "), c.binds)
                               : ExecLocalQuery(q, statement, QStringLiteral("SaveMember:"), c.binds);
        EXPECT_FALSE(ok);
        const QStringList lines = readText(Paths::infoLogFile()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.last(), (c.open ? QStringLiteral("LoadMember: ") : QStringLiteral("SaveMember:")) + statement);
        EXPECT_TRUE(QDateTime::fromString(lines.at(lines.size() - 2), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    }
    EXPECT_EQ(rowCount(dmf, QStringLiteral("MEMBER")), 3);
    // A failure leaves the query usable for the next statement.
    EXPECT_TRUE(OpenLocalQuery(q, QStringLiteral("SELECT count(*) FROM MEMBER"), QStringLiteral("LoadMember: ")));
    EXPECT_EQ(q.value(0).toInt(), 3);
}
