// The customer-management window driven through its controls: opening, searching,
// deleting customers and calls, the export and choosing a customer.

#include "customer_window_fixture.h"

#include "core/export_target.h"
#include "core/workbook_writer.h"
#include "support/built_modules.h"
#include "support/unnamed_controls.h"
#include "support/workbook_reader.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QTabWidget>
#include <QTest>

#include <array>

using CustomerManagementTest = CustomerWindowTest;

namespace {

// RFC 4180 records of a CSV text (quoted cells may hold commas, quotes and line breaks).
QList<QStringList> ParseCsv(const QString &text) {
    QList<QStringList> records;
    QStringList record;
    QString cell;
    // quoted is true between an opening quote and its closing quote. Commas and line breaks met in
    // between are cell text.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes inside a quoted cell are one literal quote; the second is skipped.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            record << cell;
            records << record;
            record.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // A last record without a trailing CR LF is kept. A text ending in CR LF adds no empty record.
    if (!cell.isEmpty() || !record.isEmpty())
        records << (record << cell);
    return records;
}

QByteArray ReadAll(const QString &path) {
    QFile f(path);
    // Empty when the file cannot be opened, so a missing export fails the byte-order-mark check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(CustomerManagementTest, OpensWithEveryControlTodayAndBothLists) {
    addMember(1, QStringLiteral("01011112222"));
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-15 09:00:00"));
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-14 09:00:00")); // yesterday
    // Opening lists today's call only: the call from the day before is left out of both the count
    // and the grid.
    open();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("Tmemberf"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("고객관리"));
    auto *pages = dialog->findChild<QTabWidget *>();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("고객목록"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("전화목록"));

    // Each button's object name with its exact caption, spaces included.
    const std::array<std::pair<const char *, const char *>, 7> buttons{{{"btn_search1", "조 회"},
                                                                        {"btn_excel1", "엑셀변환"},
                                                                        {"btn_delete1", "선택고객삭제"},
                                                                        {"btn_close1", "닫 기"},
                                                                        {"btn_search2", "조 회"},
                                                                        {"btn_delete2", "조회기간 전화목록 삭제"},
                                                                        {"btn_close2", "닫 기"}}};
    for (const auto &[name, text] : buttons) {
        SCOPED_TRACE(name);
        EXPECT_EQ(control<QPushButton>(name)->text(), QString::fromUtf8(text));
    }
    // A letter-spaced caption is named as the word it spells.
    EXPECT_EQ(control<QPushButton>("btn_close1")->accessibleName(), QStringLiteral("닫기"));
    EXPECT_EQ(control<QPushButton>("btn_close2")->accessibleName(), QStringLiteral("닫기"));
    EXPECT_EQ(control<QPushButton>("btn_search1")->accessibleName(), QStringLiteral("조회"));
    EXPECT_EQ(control<QLineEdit>("txt_search1")->placeholderText(), QStringLiteral("전화번호를 입력하세요"));
    EXPECT_EQ(control<QLineEdit>("txt_search2")->placeholderText(), QStringLiteral("전화번호를 입력하세요."));
    // Both dates start on 15 December 2026 and allow no later date.
    for (const char *name : {"dtp_date2_1", "dtp_date2_2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(control<QDateEdit>(name)->date(), QDate(2026, 12, 15));
        EXPECT_EQ(control<QDateEdit>(name)->maximumDate(), QDate(2026, 12, 15));
    }
    // Both counts are plain text: one customer, and only the one call of the day.
    EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QLabel>("lbl_count2")->text(), QStringLiteral("1")); // today's call only
    EXPECT_EQ(calls()->rowCount(), 1);
    EXPECT_EQ(callCell(0, 0), QStringLiteral("1")); // running number

    // Headers and the columns the grids keep hidden.
    QStringList headers;
    for (int c = 0; c < members()->columnCount(); ++c)
        headers << members()->headerData(c, Qt::Horizontal).toString();
    // Column 0 is the check column; the other fifteen headers follow the customer fields in order.
    EXPECT_EQ(headers,
              (QStringList{"선택", "번호", "전화번호", "전화번호2", "전화번호3", "전화번호4", "전화번호5", "주 소",
                           "번지", "상세주소", "도로명주소1", "도로명주소2", "KTM_X", "KTM_Y", "메모", "등록일자"}));
    // The call grid titles its last column differently, since it holds the call's stamp.
    EXPECT_EQ(calls()->headerData(15, Qt::Horizontal).toString(), QStringLiteral("일 자"));
    // Both grids hide the same columns: the number at 1, the second to fifth phones, the two
    // road-name addresses and the two coordinates.
    for (QTableView *grid : {memberGrid(), callGrid()}) {
        QList<int> hidden;
        for (int c = 0; c < 16; ++c)
            if (grid->isColumnHidden(c))
                hidden << c;
        EXPECT_EQ(hidden, (QList<int>{1, 3, 4, 5, 6, 10, 11, 12, 13})) << grid->objectName().toStdString();
    }
    EXPECT_EQ(UnnamedControls(dialog.get()), QStringList());

    // Showing the window again empties the searches and reloads.
    control<QLineEdit>("txt_search1")->setText(QStringLiteral("9999"));
    click("btn_search1");
    // 9999 matches no main number, so the grid and the count are both empty before the window is
    // hidden.
    EXPECT_EQ(members()->rowCount(), 0);
    EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QStringLiteral("0"));
    dialog->hide();
    dialog->show();
    EXPECT_TRUE(control<QLineEdit>("txt_search1")->text().isEmpty());
    EXPECT_EQ(members()->rowCount(), 1);
}

TEST_F(CustomerManagementTest, SearchingListsTheMatchingMainNumbersWithTheirCount) {
    MemberValues m;
    m.no = 1, m.tel1 = QStringLiteral("01012345678");
    addMember(m);
    // Customer 2 has the searched number only as its third phone, so it must never be found.
    m = {}, m.no = 2, m.tel1 = QStringLiteral("0100000"), m.tel3 = QStringLiteral("01012345678");
    addMember(m);
    // Customer 3's number holds a literal underscore.
    addMember(3, QStringLiteral("0101_34"));
    addMember(4, QStringLiteral("01011234"));
    open();
    EXPECT_EQ(members()->rowCount(), 4);

    struct Case {
        const char *search;
        QStringList numbers;
    };
    // 1_3 would also match customer 1 (0101 2 3…) if _ were a wildcard, yet it finds only 3. %
    // finds nobody, since no main number holds a percent sign.
    const std::array<Case, 4> cases{{{"1234", {"1", "4"}}, {"1_3", {"3"}}, {"%", {}}, {"", {"1", "2", "3", "4"}}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        search1(QString::fromUtf8(c.search));
        QStringList numbers;
        for (int r = 0; r < members()->rowCount(); ++r)
            numbers << memberCell(r, 1);
        EXPECT_EQ(numbers, c.numbers);
        // The count label follows each search's number of matches.
        EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QString::number(c.numbers.size()));
    }

    // Enter in the search box searches, and presses no button of the window.
    control<QLineEdit>("txt_search1")->setText(QStringLiteral("5678"));
    QTest::keyClick(control<QLineEdit>("txt_search1"), Qt::Key_Return);
    EXPECT_EQ(members()->rowCount(), 1);
    // No message box appears either.
    EXPECT_TRUE(boxes.calls().isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CustomerManagementTest, ManyCustomersAreReadAsTheGridScrollsAndCountedWithSeparators) {
    addMembers(1, 1234);
    open();
    // The count is the full total with a thousands separator, although the grid has read only part
    // of the rows.
    EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QStringLiteral("1,234"));
    EXPECT_LT(members()->rowCount(), 1234);
    EXPECT_GT(members()->rowCount(), 0);
    // More rows remain to be read until fetchAll reads them all.
    EXPECT_TRUE(members()->canFetchMore(QModelIndex()));
    fetchAll(members());
    EXPECT_EQ(members()->rowCount(), 1234);
    EXPECT_EQ(memberCell(1233, 1), QStringLiteral("1234"));
}

TEST_F(CustomerManagementTest, OkDeletesExactlyTheCheckedCustomersAlsoOnesReadLater) {
    addMembers(1, 300);
    addCall(QStringLiteral("01055550002"), QStringLiteral("2026-12-15 09:00:00"));
    open();
    const int firstPage = members()->rowCount();
    ASSERT_LT(firstPage, 300);
    check(1); // customer 2
    fetchAll(members());
    EXPECT_TRUE(checked(1)); // kept while more rows were read
    check(250);              // customer 251, read after the first page
    // As the grid's check box sets it (the state as its enum).
    ASSERT_TRUE(members()->setData(members()->index(5, 0), QVariant::fromValue(Qt::Checked), Qt::CheckStateRole));
    EXPECT_TRUE(checked(5));
    // Unchecked again, so only customers 2 and 251 are deleted.
    members()->setData(members()->index(5, 0), QVariant::fromValue(Qt::Unchecked), Qt::CheckStateRole);

    boxes.setNextAnswer(QMessageBox::Ok);
    click("btn_delete1");
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("고객목록"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Confirm);
    // The question counts the two checked customers, including the one read after the first page.
    EXPECT_EQ(boxes.last().text, QStringLiteral("2건의 목록을 삭제하시겠습니까?\n삭제 후에는 되돌릴 수 없습니다."));

    EXPECT_EQ(count(QStringLiteral("MEMBER")), 298);
    EXPECT_FALSE(LoadCustomer(*tables, 2).has_value());
    EXPECT_FALSE(LoadCustomer(*tables, 251).has_value());
    EXPECT_TRUE(LoadCustomer(*tables, 6).has_value());
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 1); // calls are not touched
    // Reloaded: the count follows and nothing is checked any more.
    EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QStringLiteral("298"));
    // Row 1 now shows customer 3, since customer 2 is gone.
    EXPECT_EQ(memberCell(1, 1), QStringLiteral("3"));
    EXPECT_FALSE(checked(0));
}

TEST_F(CustomerManagementTest, DeleteReloadsWithTheSearchInTheBox) {
    addMember(1, QStringLiteral("01012345678"));
    addMember(2, QStringLiteral("01012349999"));
    addMember(3, QStringLiteral("01077777777"));
    open();
    search1(QStringLiteral("1234"));
    check(0);
    // No answer is set before the click; the reload checked below shows that the deletion ran.
    click("btn_delete1");
    // The reload keeps the search 1234, so only customer 2 shows and customer 3 does not.
    EXPECT_EQ(members()->rowCount(), 1);
    EXPECT_EQ(memberCell(0, 1), QStringLiteral("2"));
    EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QStringLiteral("1"));
}

TEST_F(CustomerManagementTest, CancelOrNoChoiceDeletesNothingAndDoesNotReload) {
    addMember(1, QStringLiteral("01011111111"));
    addMember(2, QStringLiteral("01022222222"));
    open();

    // With nothing checked, an information box appears and nothing is asked.
    click("btn_delete1");
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("고객목록"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Info);
    EXPECT_EQ(boxes.last().text, QStringLiteral("삭제할 고객을 선택하세요."));

    check(0);
    addMember(3, QStringLiteral("01033333333")); // a reload would show it
    // Cancel leaves the table, the grid, the check mark and the count as they were. The count is
    // still 2 even though a third customer now exists.
    boxes.setNextAnswer(QMessageBox::Cancel);
    click("btn_delete1");
    EXPECT_EQ(boxes.calls().size(), 2);
    EXPECT_EQ(count(QStringLiteral("MEMBER")), 3);
    EXPECT_EQ(members()->rowCount(), 2);
    EXPECT_TRUE(checked(0));
    EXPECT_EQ(control<QLabel>("lbl_count1")->text(), QStringLiteral("2"));
}

TEST_F(CustomerManagementTest, CallListFollowsThePeriodAndTheSearch) {
    addMember(5, QStringLiteral("01011112222"));
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-10 12:00:00"));
    addCall(QStringLiteral("01099998888"), QStringLiteral("2026-12-12 12:00:00")); // no customer
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-13 12:00:00"));
    open();
    // All three calls are before 15 December, so the list opened on today is empty.
    EXPECT_EQ(calls()->rowCount(), 0);
    EXPECT_EQ(control<QLabel>("lbl_count2")->text(), QStringLiteral("0"));

    setPeriod(QDate(2026, 12, 10), QDate(2026, 12, 13));
    search2(QString());
    ASSERT_EQ(calls()->rowCount(), 3);
    // The newest caller is nobody's customer; the count is shown all the same.
    EXPECT_EQ(callCell(0, 2), QStringLiteral("01011112222"));
    EXPECT_EQ(callCell(1, 1), QString());
    // Customer 5's older call carries that customer's number in column 1.
    EXPECT_EQ(callCell(2, 1), QStringLiteral("5"));
    EXPECT_EQ(control<QLabel>("lbl_count2")->text(), QStringLiteral("3"));
    // Only the 12 December call remains, from a number with no customer.
    setPeriod(QDate(2026, 12, 11), QDate(2026, 12, 12));
    search2(QString());
    EXPECT_EQ(callCell(0, 1), QString());
    EXPECT_EQ(control<QLabel>("lbl_count2")->text(), QStringLiteral("1"));

    setPeriod(QDate(2026, 12, 10), QDate(2026, 12, 13));
    // 9999 finds the one call from 01099998888. Its running number starts again at 1.
    search2(QStringLiteral("9999"));
    EXPECT_EQ(calls()->rowCount(), 1);
    EXPECT_EQ(callCell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(callCell(0, 2), QStringLiteral("01099998888"));
}

TEST_F(CustomerManagementTest, PeriodDeleteRemovesEveryCallOfThePeriodWhateverTheSearch) {
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-09 23:59:59")); // before
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-10 00:00:00"));
    addCall(QStringLiteral("01033334444"), QStringLiteral("2026-12-11 12:00:00"));
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-12 23:59:59"));
    addCall(QStringLiteral("01033334444"), QStringLiteral("2026-12-13 00:00:00")); // after
    open();
    setPeriod(QDate(2026, 12, 10), QDate(2026, 12, 12));
    // The search narrows the grid to one row, but the delete below ignores it.
    search2(QStringLiteral("3333"));
    ASSERT_EQ(calls()->rowCount(), 1);

    // No leaves all five calls.
    boxes.setNextAnswer(QMessageBox::No);
    click("btn_delete2");
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("전화목록"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("정말로 삭제 하겠습니까?"));
    EXPECT_EQ(boxes.last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 5);

    boxes.setNextAnswer(QMessageBox::Yes);
    click("btn_delete2");
    // Three boxes in all: the No question, the Yes question and the success notice.
    ASSERT_EQ(boxes.calls().size(), 3);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("전화목록"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Info);
    EXPECT_EQ(boxes.last().text, QStringLiteral("정상적으로 삭제되었습니다."));
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 2);
    // The grid reloads empty after the deletion.
    EXPECT_EQ(calls()->rowCount(), 0);
    setPeriod(QDate(2026, 12, 1), QDate(2026, 12, 15));
    search2(QString());
    ASSERT_EQ(calls()->rowCount(), 2);
    // Only the calls just outside the period remain, newest first, stamp in column 15.
    EXPECT_EQ(callCell(0, 15), QStringLiteral("2026-12-13 00:00:00"));
    EXPECT_EQ(callCell(1, 15), QStringLiteral("2026-12-09 23:59:59"));
}

TEST_F(CustomerManagementTest, PeriodEndingBeforeItStartsIsRefused) {
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-11 12:00:00"));
    open();
    // The end date lies before the start. The delete is refused with a box before any question is
    // asked, and no call is removed.
    setPeriod(QDate(2026, 12, 12), QDate(2026, 12, 10));
    click("btn_delete2");
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("전화목록"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Info);
    EXPECT_EQ(boxes.last().text, QStringLiteral("삭제기간설정을 확인하세요."));
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 1);
}

TEST_F(CustomerManagementTest, ExportWritesEveryCustomerOfTheSearchAsCsv) {
    MemberValues m;
    m.no = 1, m.tel1 = QStringLiteral("01012340001"), m.tel2 = QStringLiteral("0212345678"),
    m.addr1 = QStringLiteral("서울 강남구, 역삼동"), m.addr2 = QStringLiteral("12-3"),
    m.addr3 = QStringLiteral("\"큰\" 건물"), m.newAddr1 = QStringLiteral("테헤란로 1"), m.x = QStringLiteral("311000"),
    m.y = QStringLiteral("552000"), m.memo = QStringLiteral("=HYPERLINK(\"x\")\n2층"),
    m.regdate = QStringLiteral("2026-11-01 10:00:00");
    addMember(m);
    m = {}, m.no = 2, m.tel1 = QStringLiteral("01012340002"), m.memo = QStringLiteral("-500"),
    m.addr3 = QStringLiteral("@home");
    addMember(m);
    addMember(3, QStringLiteral("01099999999")); // outside the search
    // The 300 extra customers are added inside one transaction.
    tables->database().transaction();
    for (int no = 10; no < 310; ++no) // more than the grid has read
        addMember(no, QStringLiteral("0101234") + QString::number(no));
    tables->database().commit();
    open();
    search1(QStringLiteral("1234"));
    // 302 customers match 1234 (1, 2, and 10 to 309), but the grid has read fewer. The export must
    // therefore read past what the grid holds.
    ASSERT_LT(members()->rowCount(), 302);

    // The typed name has no suffix; the file is written as 목록.csv.
    files.answer = home.file(QStringLiteral("목록"));
    click("btn_excel1");
    // The save dialog is offered 고객목록.csv in the home folder as its start.
    EXPECT_EQ(files.askedStart, home.file(QStringLiteral("고객목록.csv")));
    EXPECT_TRUE(files.askedFilter.contains(QStringLiteral("*.csv")));
    const QByteArray bytes = ReadAll(home.file(QStringLiteral("목록.csv")));
    // The file starts with the UTF-8 byte order mark, which the parse skips.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = ParseCsv(QString::fromUtf8(bytes.mid(3)));
    // A header record plus 302 customers, each record with all 16 columns.
    ASSERT_EQ(records.size(), 1 + 302);
    EXPECT_EQ(records[0], CustomerListModel::headers(CustomerListModel::Kind::Customers));
    for (const QStringList &r : records)
        ASSERT_EQ(r.size(), 16);
    // The comma, the quotes and the line break survive quoting. The memo starting with = gains a
    // leading apostrophe so it cannot act as a formula. The date keeps only the day.
    EXPECT_EQ(records[1], (QStringList{QString(), "1", "01012340001", "0212345678", "", "", "", "서울 강남구, 역삼동",
                                       "12-3", "\"큰\" 건물", "테헤란로 1", "", "311000", "552000",
                                       "'=HYPERLINK(\"x\")\n2층", "2026-11-01"}));
    EXPECT_EQ(records[2][14], QStringLiteral("-500")); // a plain number stays a number
    // A text starting with @ gains the apostrophe as well.
    EXPECT_EQ(records[2][9], QStringLiteral("'@home"));
    // The last record is customer 309, read past what the grid held.
    EXPECT_EQ(records.last()[1], QStringLiteral("309"));
    // Success is reported through the alert, not a message box.
    EXPECT_TRUE(alert.holding());
    EXPECT_TRUE(alert.markup().contains(QStringLiteral("문서변환")));
    EXPECT_TRUE(alert.markup().contains(QStringLiteral("엑셀 변환 작업이 완료 되었습니다.")));
    EXPECT_TRUE(boxes.calls().isEmpty());
}

TEST_F(CustomerManagementTest, ExportWritesAWorkbookWithPhonesAsText) {
    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
    MemberValues m;
    m.no = 1, m.tel1 = QStringLiteral("01012345678"), m.tel2 = QStringLiteral("0212345678"),
    m.addr1 = QStringLiteral("서울 강남구, 역삼동"), m.addr2 = QStringLiteral("12-3"),
    m.x = QStringLiteral("311000.25"), m.memo = QStringLiteral("=HYPERLINK(\"http://x\")"),
    m.regdate = QStringLiteral("2026-11-01 10:00:00");
    addMember(m);
    tables->database().transaction();
    for (int no = 10; no < 310; ++no) // more than the grid has read
        addMember(no, QStringLiteral("0101234") + QString::number(no));
    tables->database().commit();
    addMember(3, QStringLiteral("01099999999")); // outside the search
    open();
    search1(QStringLiteral("1234"));
    // 301 customers match 1234 (1, and 10 to 309), more than the grid has read.
    ASSERT_LT(members()->rowCount(), 301);

    files.answer = home.file(QStringLiteral("고객"));
    // Choosing the workbook type turns the typed name 고객 into 고객.xlsx.
    files.answerFilter = WorkbookFileFilter();
    click("btn_excel1");
    // The dialog is offered the combined filter, CSV first.
    EXPECT_EQ(files.askedFilter, ExportFileFilter());
    EXPECT_TRUE(boxes.calls().isEmpty());
    EXPECT_TRUE(alert.markup().contains(QStringLiteral("엑셀 변환 작업이 완료 되었습니다.")));
    const QJsonObject book = ReadWorkbook(home.file(QStringLiteral("고객.xlsx")));
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(book[QStringLiteral("sheet")].toString(), QStringLiteral("고객목록"));
    EXPECT_EQ(book[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    EXPECT_EQ(book[QStringLiteral("formulas")].toInt(), 0);
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 1 + 301);
    // The workbook has no check-box column, so grid column c is workbook column c minus
    // CustomerColumn::No.
    auto cell = [&rows](int r, int c) { return rows[r].toArray()[c - CustomerColumn::No].toObject(); };
    // The grid's columns after its check box.
    const QStringList headers = CustomerListModel::headers(CustomerListModel::Kind::Customers);
    for (int c = CustomerColumn::No; c < CustomerColumn::Count; ++c) {
        EXPECT_EQ(cell(0, c)[QStringLiteral("v")].toString(), headers[c]);
        EXPECT_TRUE(cell(0, c)[QStringLiteral("b")].toBool());
    }
    struct Expected {
        int column;
        const char *type;
        const char *value;
    };
    // Every value except the date stays text: the number, the phones, the coordinate 311000.25 and
    // the formula-like memo. Only the registration date becomes a date, cut to midnight.
    const Expected first[] = {
        {CustomerColumn::No, "s", "1"},
        {CustomerColumn::Tel1, "s", "01012345678"},
        {CustomerColumn::Tel2, "s", "0212345678"},
        {CustomerColumn::Addr1, "s", "서울 강남구, 역삼동"},
        {CustomerColumn::Addr2, "s", "12-3"},
        {CustomerColumn::MapX, "s", "311000.25"},
        {CustomerColumn::Memo, "s", "=HYPERLINK(\"http://x\")"},
        {CustomerColumn::RegDate, "d", "2026-11-01T00:00:00"},
    };
    for (const Expected &e : first) {
        EXPECT_EQ(cell(1, e.column)[QStringLiteral("t")].toString(), QLatin1String(e.type)) << e.column;
        EXPECT_EQ(cell(1, e.column)[QStringLiteral("v")].toString(), QString::fromUtf8(e.value)) << e.column;
    }
    // The last row is customer 309, its phone kept as text with the leading zero.
    EXPECT_EQ(cell(301, CustomerColumn::Tel1)[QStringLiteral("v")].toString(), QStringLiteral("0101234309"));
}

TEST_F(CustomerManagementTest, ExportNamesEndInCsv) {
    addMember(1, QStringLiteral("01012340001"));
    open();
    struct Case {
        const char *typed;
        const char *written;
    };
    // Names already ending in .csv, in any case, or .xlsx are kept; the others get .csv appended.
    const std::array<Case, 5> cases{
        {{"a", "a.csv"}, {"b.csv", "b.csv"}, {"c.CSV", "c.CSV"}, {"d.csv.txt", "d.csv.txt.csv"}, {"e.xlsx", "e.xlsx"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        files.answer = home.file(QString::fromUtf8(c.typed));
        click("btn_excel1");
        EXPECT_TRUE(QFile::exists(home.file(QString::fromUtf8(c.written))));
    }
    // The bare name a was never written as typed.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("a"))));

    // A cancelled dialog writes nothing and says nothing.
    alert.clearAlert();
    // An empty answer stands for a cancelled dialog.
    files.answer.clear();
    click("btn_excel1");
    EXPECT_FALSE(alert.holding());
    EXPECT_TRUE(boxes.calls().isEmpty());
}

// A file that cannot be written, and a workbook without the module that writes workbooks:
// an error box that says why, no alert of success, no file.
TEST_F(CustomerManagementTest, UnwritableExportSaysSoAndShowsNoAlert) {
    addMember(1, QStringLiteral("01012340001"));
    open();
    struct Case {
        const char *file;
        bool workbook;
        QString module;
        const char *reason; // besides the file name
    } cases[] = {
        {"없는폴더/고객.csv", false, BuiltWorkbookModuleFile(), "저장하지 못했습니다"},
        {"고객.xlsx", true, home.file(QStringLiteral("없는폴더/quenbypc-workbook.so")), "quenbypc-workbook.so"},
    };
    // The first case fails on a folder that does not exist, the second on a module path that does
    // not exist. Each must show one box naming the file and its own reason.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        SetWorkbookModuleFile(c.module);
        // Boxes are cleared each round, so exactly one box per case is counted.
        boxes.clear();
        const QString path = home.file(QString::fromUtf8(c.file));
        files.answer = path;
        files.answerFilter = c.workbook ? WorkbookFileFilter() : QString();
        click("btn_excel1");
        ASSERT_EQ(boxes.calls().size(), 1);
        EXPECT_EQ(boxes.last().caption, QStringLiteral("고객목록"));
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("저장하지 못했습니다")));
        EXPECT_TRUE(boxes.last().text.contains(QFileInfo(path).fileName()));
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.reason)));
        EXPECT_FALSE(alert.holding());
        EXPECT_FALSE(QFile::exists(path));
        // The grid is left as it was after the failed export.
        EXPECT_EQ(members()->rowCount(), 1);
    }
    // The working module path is set back after the missing one.
    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
}

TEST_F(CustomerManagementTest, DoubleClickChoosesOnlyACustomer) {
    addMember(7, QStringLiteral("01011112222"));
    addCall(QStringLiteral("01011112222"), QStringLiteral("2026-12-15 09:00:00"));
    addCall(QStringLiteral("01099998888"), QStringLiteral("2026-12-15 10:00:00")); // no customer
    open();
    ASSERT_EQ(calls()->rowCount(), 2);
    // Row 0 is the newer call, from a number with no customer.
    ASSERT_EQ(callCell(0, 1), QString());

    // A double-click on a call with no customer keeps the window open and chooses nobody, reported
    // as 0.
    emit callGrid()->doubleClicked(calls()->index(0, 2));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->chosenCustomer(), 0);

    // A call of customer 7 accepts the dialog with 7 chosen.
    emit callGrid()->doubleClicked(calls()->index(1, 2));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->chosenCustomer(), 7);

    // Shown again: no choice until one is made, then from the customer grid.
    dialog->show();
    EXPECT_EQ(dialog->chosenCustomer(), 0);
    // A double-click in the customer grid, here on column 7, also chooses and closes.
    emit memberGrid()->doubleClicked(members()->index(0, 7));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->chosenCustomer(), 7);

    // Closing chooses nothing.
    dialog->show();
    // Closing rejects the dialog and clears any choice.
    click("btn_close2");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->chosenCustomer(), 0);
}

TEST_F(CustomerManagementTest, FailedDeletionsSaySoAndReportNoSuccess) {
    addMember(1, QStringLiteral("01011111111"));
    addMember(2, QStringLiteral("01022222222"));
    addCall(QStringLiteral("01011111111"), QStringLiteral("2026-12-15 09:00:00"));
    QSqlQuery q = tables->query();
    // Temporary triggers make every delete of a customer and of a call abort.
    for (const char *trigger :
         {"CREATE TEMP TRIGGER keep_member BEFORE DELETE ON db_member.MEMBER BEGIN SELECT RAISE(ABORT, 'no'); END",
          "CREATE TEMP TRIGGER keep_call BEFORE DELETE ON db_tellist.TELLIST BEGIN SELECT RAISE(ABORT, 'no'); END"})
        ASSERT_TRUE(ExecLocalQuery(q, QString::fromLatin1(trigger), QStringLiteral("Test: ")));
    open();

    check(0);
    click("btn_delete1");
    // Two boxes: the question, then the error.
    ASSERT_EQ(boxes.calls().size(), 2);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("고객목록"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Error);
    EXPECT_EQ(count(QStringLiteral("MEMBER")), 2);
    EXPECT_TRUE(checked(0)); // the list stays as it was

    boxes.clear();
    // The period delete asks, then reports an error instead of success.
    click("btn_delete2");
    ASSERT_EQ(boxes.calls().size(), 2);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("전화목록"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Error);
    EXPECT_NE(boxes.last().text, QStringLiteral("정상적으로 삭제되었습니다."));
    EXPECT_EQ(count(QStringLiteral("TELLIST")), 1);
    // The call grid still shows the one call.
    EXPECT_EQ(calls()->rowCount(), 1);
}
