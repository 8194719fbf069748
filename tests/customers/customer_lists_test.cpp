// The statements of the customer-management window on their own: the contains-match,
// paging, the call list's customer, the deletions and the customer read for the form.

#include "customer_window_fixture.h"

#include "customers/customer_lists.h"

#include <array>

using CustomerListsTest = CustomerWindowTest;

namespace {

// Keeps only each row's key, in order, so a page can be compared directly with a list of customer
// numbers.
QList<qlonglong> NumbersOf(const QList<CustomerGridRow> &rows) {
    QList<qlonglong> numbers;
    for (const CustomerGridRow &r : rows)
        numbers << r.key;
    return numbers;
}

// The smallest qlonglong, passed as the key to continue after. The first page therefore starts
// below any customer number.
constexpr qlonglong kFromStart = std::numeric_limits<qlonglong>::min();

} // namespace

TEST_F(CustomerListsTest, SearchMatchesTheMainNumberAnywhereAndTakesTheTextLiterally) {
    MemberValues m;
    // Customers 1, 2 and 3 hold 1234 in their main number in the middle, at the end and as the
    // whole number, which the 1234 case finds.
    m.no = 1, m.tel1 = QStringLiteral("01012345678");
    addMember(m);
    m = {}, m.no = 2, m.tel1 = QStringLiteral("0311234");
    addMember(m);
    m = {}, m.no = 3, m.tel1 = QStringLiteral("1234");
    addMember(m);
    // 1234 only in the other numbers: never found by the search.
    m = {}, m.no = 4, m.tel1 = QStringLiteral("0109999"), m.tel2 = QStringLiteral("1234"),
    m.tel3 = QStringLiteral("01012340000"), m.tel4 = QStringLiteral("1234"), m.tel5 = QStringLiteral("1234");
    addMember(m);
    // Customer 5's number holds a percent sign and an underscore. Customer 6's number would match
    // 0%5_9, %, and _ if those were wildcards, so its absence from every result shows they are
    // literal.
    addMember(5, QStringLiteral("010%5_9"));
    addMember(6, QStringLiteral("01005509"));
    // The text a\b holds a single backslash between the letters.
    addMember(7, QStringLiteral("a\\b"));

    struct Case {
        const char *search;
        QList<qlonglong> expected;
    };
    // Each search must give the same customers from a page as the number CountMembers returns. The
    // empty search lists all seven in ascending number.
    const std::array<Case, 8> cases{{
        {"", {1, 2, 3, 4, 5, 6, 7}},
        {"1234", {1, 2, 3}},
        {"5678", {1}},
        {"%", {5}}, // a literal percent sign, not "anything"
        {"_", {5}}, // a literal underscore, not "any one character"
        {"0%5_9", {5}},
        {"\\", {7}}, // the escape character itself is literal too
        {"99999", {}},
    }};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        const QString search = QString::fromUtf8(c.search);
        bool ok = false;
        // A limit of 100 covers every customer here, so the page is the whole result. The flag
        // passed by pointer must come back true, meaning the query ran.
        EXPECT_EQ(NumbersOf(LoadMemberPage(*tables, search, kFromStart, 100, &ok)), c.expected);
        EXPECT_TRUE(ok);
        EXPECT_EQ(CountMembers(*tables, search), c.expected.size());
    }
}

TEST_F(CustomerListsTest, MemberPagesFollowTheCustomerNumberAndShowTheDateOfRegistration) {
    MemberValues m;
    m.no = 7, m.tel1 = QStringLiteral("0101"), m.tel2 = QStringLiteral("0102"), m.tel3 = QStringLiteral("0103"),
    m.tel4 = QStringLiteral("0104"), m.tel5 = QStringLiteral("0105"), m.addr1 = QStringLiteral("서울 강남구 역삼동"),
    m.addr2 = QStringLiteral("123-4"), m.addr3 = QStringLiteral("101동 202호"),
    m.newAddr1 = QStringLiteral("테헤란로 1"), m.newAddr2 = QStringLiteral("2층"), m.x = QStringLiteral("311000"),
    m.y = QStringLiteral("552000"), m.memo = QStringLiteral("벨 누르지 마세요"),
    m.regdate = QStringLiteral("2026-11-30 23:59:59");
    addMember(m);
    // Added out of number order; the pages below still come in ascending number.
    for (int no : {3, 12, 5, 9})
        addMember(no, QStringLiteral("010") + QString::number(no));

    // Pages of two, each continuing after the key of the previous page's last row: 3 and 5, then 7
    // and 9, then 12 alone.
    const QList<CustomerGridRow> first = LoadMemberPage(*tables, QString(), kFromStart, 2);
    EXPECT_EQ(NumbersOf(first), (QList<qlonglong>{3, 5}));
    const QList<CustomerGridRow> second = LoadMemberPage(*tables, QString(), first.last().key, 2);
    EXPECT_EQ(NumbersOf(second), (QList<qlonglong>{7, 9}));
    EXPECT_EQ(NumbersOf(LoadMemberPage(*tables, QString(), second.last().key, 2)), (QList<qlonglong>{12}));

    const QStringList cells = second.first().cells;
    // Column 0 is an empty string, then the number and each field in order. The registration stamp
    // 2026-11-30 23:59:59 is cut to its date.
    EXPECT_EQ(cells, (QStringList{QString(), "7", "0101", "0102", "0103", "0104", "0105", m.addr1, m.addr2, m.addr3,
                                  m.newAddr1, m.newAddr2, m.x, m.y, m.memo, "2026-11-30"}));

    int visited = 0;
    // The callback returns false on its third call, which stops the walk at three rows.
    // ForEachMember still returns true, so stopping early is not reported as a failure.
    EXPECT_TRUE(ForEachMember(*tables, QString(), [&](const CustomerGridRow &) { return ++visited < 3; }));
    EXPECT_EQ(visited, 3);
}

TEST_F(CustomerListsTest, CallsCarryTheCustomerOfTheirMainNumberNewestFirst) {
    MemberValues m;
    m.no = 4, m.tel1 = QStringLiteral("01011112222"), m.memo = QStringLiteral("단골");
    addMember(m);
    // Customer 8 has the number of a call only as its second phone.
    m = {}, m.no = 8, m.tel1 = QStringLiteral("0200000000"), m.tel2 = QStringLiteral("01033334444");
    addMember(m);
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-14 08:00:00"), QStringLiteral("역삼동"));
    addCall(QStringLiteral("01033334444"), QStringLiteral("2026-12-15 09:00:00"));
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-15 09:00:00"));
    // The two calls below fall one second before and just after the period set next, so neither
    // may appear.
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-13 23:59:59")); // before the period
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-16 00:00:00")); // after it

    // A period of whole days becomes text stamps from midnight of the first day to 23:59:59 of the
    // last.
    const CallPeriod period = CallPeriodOf(QDate(2026, 12, 14), QDate(2026, 12, 15));
    EXPECT_EQ(period.from, QStringLiteral("2026-12-14 00:00:00"));
    EXPECT_EQ(period.to, QStringLiteral("2026-12-15 23:59:59"));
    // nullptr as the row to continue after starts the list from the newest call of the period.
    const QList<CustomerGridRow> rows = LoadCallPage(*tables, period, QString(), nullptr, 100);
    ASSERT_EQ(rows.size(), 3);
    // Same stamp: the later call first.
    EXPECT_EQ(rows[0].cells[CustomerColumn::Tel1], QStringLiteral("01011112222"));
    // The call to customer 4's main number carries that customer's number and memo.
    EXPECT_EQ(rows[0].cells[CustomerColumn::No], QStringLiteral("4"));
    EXPECT_EQ(rows[0].cells[CustomerColumn::Memo], QStringLiteral("단골"));
    // Known only under another number: no customer for the call list.
    EXPECT_EQ(rows[1].cells[CustomerColumn::Tel1], QStringLiteral("01033334444"));
    EXPECT_TRUE(rows[1].cells[CustomerColumn::No].isEmpty());
    EXPECT_TRUE(rows[1].cells[CustomerColumn::Memo].isEmpty());
    // The oldest call in the period shows its own address in the address column and its stamp in
    // the date column.
    EXPECT_EQ(rows[2].cells[CustomerColumn::Addr1], QStringLiteral("역삼동"));
    EXPECT_EQ(rows[2].cells[CustomerColumn::RegDate], QStringLiteral("2026-12-14 08:00:00"));
    EXPECT_EQ(CountCalls(*tables, period, QString()), 3);

    // Pages continue after the last row read, also between rows of the same stamp.
    const QList<CustomerGridRow> first = LoadCallPage(*tables, period, QString(), nullptr, 1);
    // The whole last row read is passed, not a stamp. This lets the second page pick up the other
    // 15 December 09:00 call without repeating or skipping it.
    const QList<CustomerGridRow> second = LoadCallPage(*tables, period, QString(), &first.last(), 1);
    const QList<CustomerGridRow> third = LoadCallPage(*tables, period, QString(), &second.last(), 5);
    ASSERT_EQ(first.size() + second.size() + third.size(), 3);
    EXPECT_EQ(first[0].key, rows[0].key);
    EXPECT_EQ(second[0].key, rows[1].key);
    EXPECT_EQ(third[0].key, rows[2].key);

    // The call search matches the caller's number anywhere. 3333 finds only the call from
    // 01033334444, and 1111 the two in-period calls of 01011112222. The underscore is literal and
    // matches none.
    EXPECT_EQ(LoadCallPage(*tables, period, QStringLiteral("3333"), nullptr, 100).size(), 1);
    EXPECT_EQ(CountCalls(*tables, period, QStringLiteral("1111")), 2);
    EXPECT_EQ(CountCalls(*tables, period, QStringLiteral("_")), 0);
}

TEST_F(CustomerListsTest, DeletionsTouchExactlyTheirRows) {
    for (int no = 1; no <= 5; ++no)
        addMember(no, QStringLiteral("0101234000") + QString::number(no));
    addCall(QStringLiteral("01012340001"), QStringLiteral("2026-12-15 10:00:00"));
    // Only customers 2 and 4 go.
    ASSERT_TRUE(DeleteCustomers(*tables, {2, 4}));
    EXPECT_EQ(NumbersOf(LoadMemberPage(*tables, QString(), kFromStart, 10)), (QList<qlonglong>{1, 3, 5}));
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 1); // calls stay

    addCall(QStringLiteral("01012340001"), QStringLiteral("2026-12-14 23:59:59"));
    addCall(QStringLiteral("01099999999"), QStringLiteral("2026-12-15 00:00:00"));
    addCall(QStringLiteral("01012340001"), QStringLiteral("2026-12-16 00:00:00"));
    // Deleting 15 December removes its two calls, at 10:00 and 00:00. The calls at 23:59:59 the
    // day before and midnight the day after remain.
    ASSERT_TRUE(DeleteCallsOfPeriod(*tables, CallPeriodOf(QDate(2026, 12, 15), QDate(2026, 12, 15))));
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 2);
    EXPECT_EQ(CountCalls(*tables, CallPeriodOf(QDate(2026, 12, 14), QDate(2026, 12, 16)), QString()), 2);
    // The day just deleted now has no call, while the wider range still finds the two kept calls.
    EXPECT_EQ(CountCalls(*tables, CallPeriodOf(QDate(2026, 12, 15), QDate(2026, 12, 15)), QString()), 0);
}

TEST_F(CustomerListsTest, ManyCustomersAreDeletedAsOne) {
    // 1200 customers; the odd numbers, 600 of them, are deleted in one call.
    addMembers(1, 1200);
    QList<qlonglong> numbers;
    for (int no = 1; no <= 1200; no += 2)
        numbers << no;
    ASSERT_TRUE(DeleteCustomers(*tables, numbers));
    EXPECT_EQ(count(QStringLiteral("MEMBER")), 600);
    EXPECT_EQ(CountMembers(*tables, QString()), 600);
    // The first page, one row long, starts at 2, the smallest number left.
    EXPECT_EQ(LoadMemberPage(*tables, QString(), kFromStart, 1).value(0).key, 2);
}

TEST_F(CustomerListsTest, CustomerForTheOrderForm) {
    MemberValues m;
    m.no = 42, m.tel1 = QStringLiteral("01056781234"), m.addr1 = QStringLiteral("  서울 강남구 역삼동 "),
    m.addr2 = QStringLiteral(" 12-3"), m.addr3 = QStringLiteral("4층 "), m.memo = QStringLiteral("문 앞"),
    m.x = QStringLiteral("311234.75"), m.y = QString();
    // The addresses are stored with spaces around them, the x coordinate has decimals and y is
    // empty.
    addMember(m);

    const std::optional<CustomerForOrder> c = LoadCustomer(*tables, 42);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->no, 42);
    EXPECT_EQ(c->tel1, QStringLiteral("01056781234"));
    // Spaces around each address part are trimmed.
    EXPECT_EQ(c->addr1, QStringLiteral("서울 강남구 역삼동"));
    EXPECT_EQ(c->addr2, QStringLiteral("12-3"));
    EXPECT_EQ(c->addr3, QStringLiteral("4층"));
    EXPECT_EQ(c->memo, QStringLiteral("문 앞"));
    EXPECT_EQ(c->x, QStringLiteral("311234")); // the decimals are dropped
    // An empty y reads back as 0.
    EXPECT_EQ(c->y, QStringLiteral("0"));
    // A number with no customer gives no value at all.
    EXPECT_FALSE(LoadCustomer(*tables, 43).has_value());
}

TEST_F(CustomerListsTest, AFailedCustomerDeleteKeepsEveryCustomer) {
    addMembers(1, 1200);
    // The engine refuses one row of a later chunk of numbers.
    QSqlQuery q = tables->query();
    // The trigger aborts the delete of customer 1100 only, late in the list. Parts of the deletion
    // that ran before it must therefore be undone as well.
    ASSERT_TRUE(ExecLocalQuery(q,
                               QStringLiteral("CREATE TEMP TRIGGER refuse_one BEFORE DELETE ON db_member.MEMBER "
                                              "WHEN old.M_NO = 1100 BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                               QStringLiteral("Test: ")));
    QList<qlonglong> numbers;
    for (int no = 1; no <= 1200; ++no)
        numbers << no;
    EXPECT_FALSE(DeleteCustomers(*tables, numbers));
    // All 1200 remain, so the refused row undid the whole deletion.
    EXPECT_EQ(count(QStringLiteral("MEMBER")), 1200);
    // A later delete that avoids 1100 still succeeds after the failure.
    EXPECT_TRUE(DeleteCustomers(*tables, {1, 2}));
    EXPECT_EQ(count(QStringLiteral("MEMBER")), 1198);
}
