// The call intake: reading the caller-ID event, finding or registering the customer,
// recording the call, and the call list with an order form that is idle or busy.

#include "callerid/call_list_panel.h"
#include "core/clock.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/paths.h"
#include "customers/call_intake.h"
#include "support/temp_home.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

QDateTime At(int h, int m) { return QDateTime(QDate(2026, 12, 16), QTime(h, m, 5), Clock::korea()); }

// The first row of a statement, its columns as texts.
QStringList RowOf(LocalTables &t, const QString &sql, const QVariantList &binds = {}) {
    QSqlQuery q = t.query();
    QStringList out;
    if (OpenLocalQuery(q, sql, QStringLiteral("Test: "), binds))
        for (int i = 0; i < q.record().count(); ++i)
            out << q.value(i).toString();
    return out;
}

int CountRows(LocalTables &t, const QString &table) {
    return RowOf(t, QStringLiteral("SELECT count(*) FROM ") + table).value(0).toInt();
}

bool Exec(LocalTables &t, const QString &sql, const QVariantList &binds = {}) {
    QSqlQuery q = t.query();
    return ExecLocalQuery(q, sql, QStringLiteral("Test: "), binds);
}

TEST(CallerIdEvent, ReadsBlockLineAndNumber) {
    struct Case {
        QString msg;
        qint16 block;
        bool taken;
        QString wantBlock, wantLine, wantNumber;
    } cases[] = {
        {QStringLiteral("0  01012345678         "), 0, true, "1", "1", "01012345678"},
        {QStringLiteral("2  010-1234-5678"), 1, true, "2", "3", "010-1234-5678"},
        // A line that is not a digit counts as the first line.
        {QStringLiteral("x  0311234567"), 0, true, "1", "1", "0311234567"},
        // Only characters 4 to 23 are the number.
        {QStringLiteral("0  0101234567890123456789XYZ"), 0, true, "1", "1", "01012345678901234567"},
        // Eight characters or fewer are no caller's number.
        {QStringLiteral("0  12345678      "), 0, false, {}, {}, {}},
        {QStringLiteral("0  "), 0, false, {}, {}, {}},
        {QString(), 0, false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const std::optional<CallerIdReport> r = ReadCallerIdEvent(c.msg, c.block);
        ASSERT_EQ(r.has_value(), c.taken) << c.msg.toStdString();
        if (!r)
            continue;
        EXPECT_EQ(r->block, c.wantBlock) << c.msg.toStdString();
        EXPECT_EQ(r->line, c.wantLine) << c.msg.toStdString();
        EXPECT_EQ(r->number, c.wantNumber) << c.msg.toStdString();
    }
}

class CallIntakeTest : public ::testing::Test {
protected:
    CallerIdReport report(const QString &number, const QString &line = QStringLiteral("1")) {
        return {QStringLiteral("1"), line, number};
    }
    TempHome home;
    LocalTables tables;
};

TEST_F(CallIntakeTest, AFirstTimeCallerBecomesTheNextCustomer) {
    // An empty table starts at 1.
    const std::optional<IncomingCall> first = RecordIncomingCall(tables, report(QStringLiteral("010-1111-2222")), At(9, 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->customerNo, "1");
    EXPECT_EQ(first->phone, "01011112222"); // the hyphens are dropped
    EXPECT_EQ(first->x, "0");
    EXPECT_EQ(RowOf(tables, QStringLiteral("SELECT M_NO, M_TEL1, M_REGDATE FROM MEMBER")),
              (QStringList{"1", "01011112222", "2026-12-16 09:01:05"}));

    // Otherwise the largest number plus one, whatever gaps there are.
    ASSERT_TRUE(Exec(tables, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (41, '0299998888')")));
    const std::optional<IncomingCall> next = RecordIncomingCall(tables, report(QStringLiteral("01033334444")), At(9, 2));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->customerNo, "42");

    // Every call is recorded, with its block and line.
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 2);
    EXPECT_EQ(RowOf(tables, QStringLiteral("SELECT TL_BLOCK, TL_LINE, TL_REGDATE FROM TELLIST WHERE TL_TEL = ?"),
                  {QStringLiteral("01011112222")}),
              (QStringList{"1", "1", "2026-12-16 09:01:05"}));
}

TEST_F(CallIntakeTest, AKnownCallerIsFoundByAnyOfTheFiveNumbers) {
    ASSERT_TRUE(Exec(tables,
                     QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL3, M_ADDR1, M_ADDR2, M_ADDR3, M_NEWADDR1, "
                                    "M_MAPX, M_MAPY, M_BIGO) VALUES (7, '0212345678', '01055556666', ' 서울 강남구 역삼동 ', "
                                    "'600', '2층', '테헤란로 1', '312000.75', '549000.2', ' 벨 누르지 마세요 ')")));
    const std::optional<IncomingCall> call =
        RecordIncomingCall(tables, report(QStringLiteral("010-5555-6666"), QStringLiteral("2")), At(12, 30));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->customerNo, "7");
    EXPECT_EQ(call->addr1, "서울 강남구 역삼동");
    EXPECT_EQ(call->joinedAddress(), "서울 강남구 역삼동 600 2층");
    EXPECT_EQ(call->x, "312000"); // decimals dropped
    EXPECT_EQ(call->y, "549000");
    EXPECT_EQ(call->memo, "벨 누르지 마세요");
    EXPECT_EQ(CountRows(tables, QStringLiteral("MEMBER")), 1); // nobody new
    EXPECT_EQ(RowOf(tables, QStringLiteral("SELECT TL_LINE, TL_ADDR1, TL_ADDR2, TL_NEWADDR1, TL_MAPX FROM TELLIST")),
              (QStringList{"2", "서울 강남구 역삼동", "600", "테헤란로 1", "312000"}));

    // Typing the number finds the main number only.
    EXPECT_FALSE(FindCustomerByMainPhone(tables, QStringLiteral("01055556666")));
    const std::optional<KnownCustomer> main = FindCustomerByMainPhone(tables, QStringLiteral("0212345678"));
    ASSERT_TRUE(main);
    EXPECT_EQ(main->customerNo, "7");
}

TEST_F(CallIntakeTest, ACustomerRowThatCannotBeMadeLeavesTheCallWithoutAnotherCustomersNumber) {
    ASSERT_TRUE(Exec(tables, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1) VALUES (3, '0299998888')")));
    ASSERT_TRUE(Exec(tables, QStringLiteral("CREATE TRIGGER db_member.no_new BEFORE INSERT ON MEMBER "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const std::optional<IncomingCall> call = RecordIncomingCall(tables, report(QStringLiteral("01077778888")), At(10, 0));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->customerNo, "");
    // The call itself is still recorded.
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 1);
}

TEST_F(CallIntakeTest, ANumberWithoutDigitsIsNoCall) {
    EXPECT_FALSE(RecordIncomingCall(tables, report(QStringLiteral("UNKNOWN-CALLER")), At(10, 0)));
    EXPECT_EQ(CountRows(tables, QStringLiteral("MEMBER")), 0);
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 0);
}

TEST_F(CallIntakeTest, WorkThatCannotBeWrittenLeavesNeitherTheNewCustomerNorItsNumber) {
    // A commit the engine refuses: the call row's trigger leaves a deferred reference
    // that nothing satisfies.
    for (const char *sql :
         {"PRAGMA foreign_keys = ON", "CREATE TABLE db_tellist.parent (id INTEGER PRIMARY KEY)",
          "CREATE TABLE db_tellist.child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)",
          "CREATE TRIGGER db_tellist.refuse AFTER INSERT ON TELLIST BEGIN INSERT INTO child VALUES (1); END"})
        ASSERT_TRUE(Exec(tables, QString::fromLatin1(sql))) << sql;
    const std::optional<IncomingCall> call =
        RecordIncomingCall(tables, report(QStringLiteral("01077778888")), At(10, 0));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->customerNo, "");
    EXPECT_EQ(CountRows(tables, QStringLiteral("MEMBER")), 0);
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 0);
    QFile log(Paths::InfoLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Transaction: COMMIT")));

    // Once the tables take it again, the next call is written whole.
    ASSERT_TRUE(Exec(tables, QStringLiteral("DROP TRIGGER db_tellist.refuse")));
    const std::optional<IncomingCall> next =
        RecordIncomingCall(tables, report(QStringLiteral("01077778888")), At(10, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->customerNo, "1");
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 1);
}

// Another program writing the customers (an import, a long edit) holds their file's write
// lock. A known caller's call only reads that file, so it is recorded at once; a new caller
// is registered once the lock is free.
TEST_F(CallIntakeTest, AKnownCallerIsRecordedWhileAnotherProgramWritesTheCustomers) {
    ASSERT_TRUE(Exec(tables, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1) VALUES (3, '01022223333', "
                                            "'서울 중구')")));
    const QString other = QStringLiteral("other_program");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(Paths::FdbDir() + QStringLiteral("/SQLMTMember.bin"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));

        QElapsedTimer waited;
        waited.start();
        const std::optional<IncomingCall> known =
            RecordIncomingCall(tables, report(QStringLiteral("01022223333")), At(9, 0));
        ASSERT_TRUE(known);
        EXPECT_EQ(known->customerNo, "3");
        EXPECT_EQ(known->addr1, "서울 중구");
        EXPECT_LT(waited.elapsed(), 2000) << "the call waited for the customers' write lock";
        EXPECT_EQ(RowOf(tables, QStringLiteral("SELECT TL_TEL, TL_ADDR1 FROM TELLIST")),
                  (QStringList{QStringLiteral("01022223333"), QStringLiteral("서울 중구")}));
        q.exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(other);
    // With the lock free again a new caller is registered.
    EXPECT_EQ(RecordIncomingCall(tables, report(QStringLiteral("01099998888")), At(9, 2))->customerNo, "4");
}

// Another program is registering the same caller when the call comes: its customer is not
// yet written when the call looks the number up, and the customers' file is locked. The
// call waits for that program, looks again and finds its customer: one customer, not two.
TEST_F(CallIntakeTest, ACallerAnotherProgramIsRegisteringIsFoundNotRegisteredTwice) {
    std::promise<bool> locked;
    std::thread other([&locked] {
        const QString name = QStringLiteral("registering_program");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Paths::FdbDir() + QStringLiteral("/SQLMTMember.bin"));
            QSqlQuery q(db);
            const bool ready = db.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                               q.exec(QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1) VALUES "
                                                     "(7, '01077778888', '서울 종로구')"));
            locked.set_value(ready);
            QThread::msleep(300);
            q.exec(QStringLiteral("COMMIT"));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    const bool ready = locked.get_future().get();
    const std::optional<IncomingCall> call =
        ready ? RecordIncomingCall(tables, report(QStringLiteral("01077778888")), At(9, 0)) : std::nullopt;
    other.join();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->customerNo, "7");
    EXPECT_EQ(call->addr1, "서울 종로구");
    EXPECT_EQ(CountRows(tables, QStringLiteral("MEMBER")), 1);
    EXPECT_EQ(RowOf(tables, QStringLiteral("SELECT TL_TEL, TL_ADDR1 FROM TELLIST")),
              (QStringList{QStringLiteral("01077778888"), QStringLiteral("서울 종로구")}));
    // With nobody else writing, the next new caller is registered after it.
    EXPECT_EQ(RecordIncomingCall(tables, report(QStringLiteral("01099998888")), At(9, 2))->customerNo, "8");
}

TEST_F(CallIntakeTest, TheKeptStatementsHoldNoFileOpenAndAreMadeAgainAfterAReload) {
    ASSERT_TRUE(Exec(tables, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL2) VALUES (5, '01022223333')")));
    ASSERT_EQ(RecordIncomingCall(tables, report(QStringLiteral("01022223333")), At(9, 0))->customerNo, "5");
    ASSERT_EQ(RecordIncomingCall(tables, report(QStringLiteral("01044445555")), At(9, 1))->customerNo, "6");
    // A statement left on a row would keep its file's log from being emptied.
    ASSERT_TRUE(tables.SaveTables());
    for (const char *file : {"SQLMTMember.bin-wal", "SQLMTTelList.bin-wal"})
        EXPECT_EQ(QFileInfo(Paths::FdbDir() + QLatin1Char('/') + QLatin1String(file)).size(), 0) << file;

    ASSERT_TRUE(tables.LoadTables());
    EXPECT_EQ(RecordIncomingCall(tables, report(QStringLiteral("01044445555")), At(9, 2))->customerNo, "6");
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 3);
}

// The lookups of a caller stay index searches, in new files and in a file an older
// version wrote (phone columns without the case-blind rule, two phone indexes missing:
// the upgrade adds them).
TEST(CallerLookupPlan, EveryPhoneColumnIsSearchedThroughItsIndex) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older file" : "new file");
        TempHome home;
        if (older) {
            ASSERT_TRUE(Paths::EnsureDir(Paths::FdbDir()));
            const QString name = QStringLiteral("older_member");
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(Paths::FdbDir() + QStringLiteral("/SQLMTMember.bin"));
                ASSERT_TRUE(db.open());
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(QStringLiteral(
                    "CREATE TABLE MEMBER (m_no INTEGER NOT NULL, m_tel1 VARCHAR(20), m_tel2 VARCHAR(20), "
                    "m_tel3 VARCHAR(20), m_tel4 VARCHAR(20), m_tel5 VARCHAR(20), m_addr1 VARCHAR(250), "
                    "m_addr2 VARCHAR(60), m_addr3 VARCHAR(250), m_newaddr1 VARCHAR(100), m_newaddr2 VARCHAR(100), "
                    "m_bigo VARCHAR(250), m_mapx VARCHAR(20), m_mapy VARCHAR(20), m_regdate VARCHAR(20), "
                    "CONSTRAINT PK_MEMBER PRIMARY KEY (m_no))")));
                for (int i = 1; i <= 3; ++i)
                    ASSERT_TRUE(
                        q.exec(QStringLiteral("CREATE INDEX IDX_M_TEL%1 ON MEMBER (M_TEL%1 COLLATE NOCASE)").arg(i)));
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MEMBER (m_no, m_tel5) VALUES (8, '01099990000')")));
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        LocalTables tables;
        tables.UpgradeTables();
        struct Case {
            QString statement;
            int phones; // M_TEL1 ... M_TELn must each be searched through its index
        } cases[] = {{CallerLookupStatement(), 5}, {MainPhoneLookupStatement(), 1}};
        for (const Case &c : cases) {
            QSqlQuery q = tables.query();
            ASSERT_TRUE(
                OpenLocalQuery(q, QStringLiteral("EXPLAIN QUERY PLAN ") + c.statement, QStringLiteral("Test: "),
                               QVariantList(c.statement.count(QLatin1Char('?')), QStringLiteral("01099990000"))));
            QStringList plan;
            do
                plan << q.value(3).toString();
            while (q.next());
            const QString shown = plan.join(QStringLiteral("; "));
            for (int i = 1; i <= c.phones; ++i)
                EXPECT_TRUE(shown.contains(QStringLiteral("USING INDEX IDX_M_TEL%1 ").arg(i))) << shown.toStdString();
            for (const QString &step : plan)
                EXPECT_FALSE(step.startsWith(QLatin1String("SCAN"))) << shown.toStdString();
        }
        if (older) { // the number kept in the fifth column is found
            const std::optional<IncomingCall> call = RecordIncomingCall(
                tables, {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("01099990000")}, At(9, 0));
            ASSERT_TRUE(call);
            EXPECT_EQ(call->customerNo, "8");
        }
    }
}

// An order form that is idle until it has taken a call, or as the test sets it.
class FakeOrderForm : public CallTarget {
public:
    bool takeCallIfIdle(const IncomingCall &call) override {
        if (!idle)
            return false;
        taken << call.phone;
        idle = false;
        return true;
    }
    bool takeCall(const IncomingCall &call) override {
        if (!acceptsInput)
            return false;
        chosen << call.phone;
        return true;
    }
    bool idle = true;
    bool acceptsInput = true;
    QStringList taken, chosen;
};

class CallListTest : public CallIntakeTest {
protected:
    CallListTest() : clock(At(11, 0)), panel(tables, clock, form) {}

    void ring(const QString &number) { panel.Multicid1CidMsgRx(QStringLiteral("0  ") + number, 0); }
    QTableWidget *grid() { return panel.findChild<QTableWidget *>(QStringLiteral("grid_tel_list")); }
    QStringList phones() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r)
            out << (grid()->item(r, CallListPanel::Phone) ? grid()->item(r, CallListPanel::Phone)->text() : QString());
        return out;
    }
    void click(const char *name) {
        QPushButton *b = panel.findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }

    ManualClock clock;
    FakeOrderForm form;
    CallListPanel panel;
};

TEST_F(CallListTest, TwoCallsWhileIdleTheFirstFillsTheFormTheSecondStaysListed) {
    EXPECT_EQ(phones(), QStringList{""}); // one empty row from the start
    ring(QStringLiteral("01011112222"));
    EXPECT_EQ(form.taken, QStringList{"01011112222"});
    EXPECT_EQ(phones(), QStringList{""}); // the call left the list again
    ring(QStringLiteral("01033334444"));
    EXPECT_EQ(form.taken, QStringList{"01011112222"});
    EXPECT_EQ(phones(), QStringList{"01033334444"}); // into the empty row
    ring(QStringLiteral("010-5555-6666"));
    EXPECT_EQ(phones(), (QStringList{"01033334444", "01055556666"})); // a row at the end
    EXPECT_EQ(grid()->item(0, CallListPanel::Time)->text(), "11:00");
    EXPECT_EQ(grid()->item(0, CallListPanel::Date)->text(), "2026-12-16");
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 3);
}

TEST_F(CallListTest, ShortNumbersAreIgnored) {
    ring(QStringLiteral("12345678"));
    EXPECT_TRUE(form.taken.isEmpty());
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 0);
    EXPECT_EQ(CountRows(tables, QStringLiteral("MEMBER")), 0);
}

TEST_F(CallListTest, ChoosingAndDeletingCalls) {
    form.idle = false;
    ring(QStringLiteral("01011112222"));
    ring(QStringLiteral("01033334444"));
    ring(QStringLiteral("01055556666"));
    ASSERT_EQ(phones(), (QStringList{"01011112222", "01033334444", "01055556666"}));

    // A form that takes no input keeps the call listed.
    form.acceptsInput = false;
    grid()->selectRow(1);
    click("btn_tellist_select");
    EXPECT_TRUE(form.chosen.isEmpty());
    EXPECT_EQ(phones().size(), 3);

    form.acceptsInput = true;
    click("btn_tellist_select");
    EXPECT_EQ(form.chosen, QStringList{"01033334444"});
    EXPECT_EQ(phones(), (QStringList{"01011112222", "01055556666"}));

    // A double-click takes its row.
    panel.resize(600, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QPoint cell = grid()->visualItemRect(grid()->item(1, CallListPanel::Phone)).center();
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(form.chosen, (QStringList{"01033334444", "01055556666"}));

    // "목록삭제" empties the last row instead of removing it; the tables keep the calls.
    grid()->selectRow(0);
    click("btn_tel_del");
    EXPECT_EQ(phones(), QStringList{""});
    EXPECT_EQ(panel.calls().size(), 0);
    // The empty row is nothing to choose.
    click("btn_tellist_select");
    EXPECT_EQ(form.chosen.size(), 2);
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), 3);
}

TEST_F(CallListTest, AFloodOfCallsKeepsTheNewestRows) {
    form.idle = false;
    const int calls = CallListPanel::kMaxRows + 25;
    for (int i = 0; i < calls; ++i)
        ring(QStringLiteral("0101000%1").arg(i, 4, 10, QLatin1Char('0')));
    const QStringList listed = phones();
    ASSERT_EQ(listed.size(), CallListPanel::kMaxRows);
    EXPECT_EQ(listed.first(), QStringLiteral("0101000%1").arg(25, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(listed.last(), QStringLiteral("0101000%1").arg(calls - 1, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(panel.calls().size(), CallListPanel::kMaxRows);
    EXPECT_EQ(panel.calls().first().phone, listed.first());
    // Every call is still recorded.
    EXPECT_EQ(CountRows(tables, QStringLiteral("TELLIST")), calls);
}

} // namespace
