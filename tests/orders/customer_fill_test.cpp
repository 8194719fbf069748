// The order form taking a customer: a call while it is idle or busy, a call chosen from
// the list, and the customer loaded by the number typed into the phone field.

#include "fake_order_dispatch.h"
#include "core/clock.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "orders/order_entry_panel.h"
#include "support/temp_home.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The fixture gives an order entry panel a temporary local table holding customer 5. That
// customer's main number is 01012345678 and third number 01099990000. The clock stands at noon
// Korean time.
class CustomerFillTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so home, tables, clock and dispatch all exist before
    // the panel that receives them.
    CustomerFillTest()
        : clock(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Clock::korea())),
          panel(clock, &dispatch, nullptr, &tables) {
        QSqlQuery q = tables.query();
        // The stored address and lot carry extra spaces and the X has a fraction. The tests can
        // therefore see that loaded values come back trimmed and that 312000.7 becomes "312000",
        // cut rather than rounded.
        EXPECT_TRUE(ExecLocalQuery(
            q,
            QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL3, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, M_MAPY, M_BIGO) "
                           "VALUES (5, '01012345678', '01099990000', ' 서울 강남구 역삼동', '600 ', '2층', '312000.7', "
                           "'549000', '문 앞에 두세요')"),
            QStringLiteral("Test: ")));
        // Customer loading on and memo loading off is the baseline each test starts from.
        setFlags(true, false);
    }

    // The panel's current settings are copied and only the two switches change, so all other
    // settings keep their values.
    void setFlags(bool customerAutoLoad, bool memoAutoLoad) {
        OrderEntrySettings s = panel.settings();
        s.customerAutoLoad = customerAutoLoad;
        s.memoAutoLoad = memoAutoLoad;
        panel.setSettings(s);
    }
    QLineEdit *edit(const char *name) { return panel.findChild<QLineEdit *>(QLatin1String(name)); }
    QString text(const char *name) { return edit(name)->text(); }
    QString memo() { return panel.findChild<QComboBox *>(QStringLiteral("txt_note1"))->currentText(); }
    // LoadCustomerByPhone is called directly, standing in for the focus leaving the phone field.
    void typePhoneAndLeave(const QString &phone) {
        edit("txt_tel1")->setText(phone);
        panel.LoadCustomerByPhone();
    }

    // An incoming call from customer 5's third number, with the X already a whole number.
    IncomingCall call() const {
        IncomingCall c;
        c.phone = QStringLiteral("01099990000");
        c.customerNo = QStringLiteral("5");
        c.addr1 = QStringLiteral("서울 강남구 역삼동");
        c.addr2 = QStringLiteral("600");
        c.addr3 = QStringLiteral("2층");
        c.x = QStringLiteral("312000");
        c.y = QStringLiteral("549000");
        c.memo = QStringLiteral("문 앞에 두세요");
        return c;
    }

    TempHome home;
    LocalTables tables;
    ManualClock clock;
    FakeOrderDispatch dispatch;
    OrderEntryPanel panel;
};

TEST_F(CustomerFillTest, ACallFillsAnIdleFormAndTheAddressIsCheckedAgain) {
    ASSERT_TRUE(panel.isIdle());
    ASSERT_TRUE(panel.takeCallIfIdle(call()));
    EXPECT_EQ(panel.customerNo(), "5");
    EXPECT_EQ(text("txt_tel1"), "01099990000");
    EXPECT_EQ(text("txt_addr1"), "서울 강남구 역삼동");
    EXPECT_EQ(text("txt_addr2"), "600");
    EXPECT_EQ(text("txt_addr3"), "2층");
    EXPECT_EQ(panel.draft().x, "312000");
    EXPECT_EQ(memo(), "문 앞에 두세요");
    // The coordinates are not taken as belonging to the address lines.
    EXPECT_EQ(panel.geocodedAddr1(), "312000");
    EXPECT_EQ(panel.geocodedAddr2(), "549000");
    // Having taken a customer, the panel is no longer idle, so a second call would be refused.
    EXPECT_FALSE(panel.isIdle());
}

TEST_F(CustomerFillTest, ACallLeavesABusyOrLockedFormAlone) {
    // Another customer's data in any one field makes the form busy.
    for (const char *field : {"txt_tel1", "txt_addr1", "txt_addr2", "txt_addr3"}) {
        // Each field is tried alone on a cleared form, so any one non-empty field is enough to
        // refuse the call.
        panel.ClearOrderEntry();
        edit(field)->setText(QStringLiteral("1"));
        EXPECT_FALSE(panel.takeCallIfIdle(call())) << field;
        // A refused call must neither overwrite the typed value nor set a customer number.
        EXPECT_EQ(text(field), "1") << field;
        EXPECT_EQ(panel.customerNo(), "") << field;
    }
    panel.ClearOrderEntry();
    // A customer number alone, with every field empty, also counts as busy.
    panel.setCustomerNo(QStringLiteral("9"));
    EXPECT_FALSE(panel.takeCallIfIdle(call()));

    panel.ClearOrderEntry();
    // Under the Submitting lock even takeCall refuses, although it replaces a busy entry in the
    // next test. The phone field stays empty.
    panel.setLock(OrderEntryPanel::Lock::Submitting);
    EXPECT_FALSE(panel.takeCallIfIdle(call()));
    EXPECT_FALSE(panel.takeCall(call()));
    EXPECT_EQ(text("txt_tel1"), "");
}

TEST_F(CustomerFillTest, AChosenCallReplacesTheEntry) {
    edit("txt_tel1")->setText(QStringLiteral("01000000000"));
    edit("txt_price1")->setText(QStringLiteral("15,000"));
    panel.setCustomerNo(QStringLiteral("9"));
    // The call carries no customer number, address or memo, as for a caller not in the table.
    IncomingCall walkIn = call();
    walkIn.customerNo.clear();
    walkIn.addr1.clear();
    walkIn.memo.clear();
    ASSERT_TRUE(panel.takeCall(walkIn));
    EXPECT_EQ(text("txt_tel1"), "01099990000");
    // After the entry is cleared, the price shows "0", not an empty field.
    EXPECT_EQ(text("txt_price1"), "0"); // cleared first
    // The earlier customer 9 is dropped, and the call's empty first address line stays empty.
    EXPECT_EQ(panel.customerNo(), "");
    EXPECT_EQ(text("txt_addr1"), "");
}

TEST_F(CustomerFillTest, TheTypedNumberLoadsTheCustomerOfThatMainNumber) {
    // The dashes are ignored when matching, so 010-1234-5678 finds customer 5 by its M_TEL1.
    typePhoneAndLeave(QStringLiteral("010-1234-5678"));
    EXPECT_EQ(panel.customerNo(), "5");
    EXPECT_EQ(text("txt_addr1"), "서울 강남구 역삼동");
    EXPECT_EQ(text("txt_addr2"), "600");
    EXPECT_EQ(panel.draft().x, "312000");
    // The stored position counts as belonging to the stored address.
    EXPECT_EQ(panel.geocodedAddr1(), "서울 강남구 역삼동");
    EXPECT_EQ(panel.geocodedAddr2(), "600");
    // Memo loading is off in the baseline, so the note stays empty even though the customer was
    // found.
    EXPECT_EQ(memo(), ""); // the memo only when the store wants it
}

TEST_F(CustomerFillTest, TheTypedNumberLoadsNothingWhen) {
    // A customer whose main number has eight digits: only the length rule keeps it out.
    QSqlQuery q = tables.query();
    // Customer 6's main number has eight digits. The second case shows that typing exactly that
    // number still loads nothing.
    ASSERT_TRUE(ExecLocalQuery(q,
                               QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_BIGO) "
                                              "VALUES (6, '12345678', '서울 강남구 논현동', '100', '초인종')"),
                               QStringLiteral("Test: ")));
    // Each case keeps exactly one blocking condition. They are a match only on the third number, a
    // number eight digits long, a filled third address line, and customer loading off.
    struct Case {
        const char *what;
        QString phone;
        QString addr3;
        bool autoLoad;
    } cases[] = {
        {"the number is the customer's third", QStringLiteral("01099990000"), {}, true},
        {"it has eight digits", QStringLiteral("12345678"), {}, true},
        {"an address is there", QStringLiteral("01012345678"), QStringLiteral("3층"), true},
        {"loading is off", QStringLiteral("01012345678"), {}, false},
    };
    for (const Case &c : cases) {
        panel.ClearOrderEntry();
        // Memo loading is on in every case, so an empty note shows that nothing at all was loaded.
        setFlags(c.autoLoad, true);
        edit("txt_addr3")->setText(c.addr3);
        typePhoneAndLeave(c.phone);
        EXPECT_EQ(panel.customerNo(), "") << c.what;
        EXPECT_EQ(text("txt_addr1"), "") << c.what;
        EXPECT_EQ(memo(), "") << c.what;
    }
}

TEST_F(CustomerFillTest, TheMemoIsLoadedIntoAnEmptyMemoOnly) {
    // With both switches on, the stored memo fills an empty note. A note the user already typed is
    // kept, while the customer itself still loads.
    setFlags(true, true);
    typePhoneAndLeave(QStringLiteral("01012345678"));
    EXPECT_EQ(memo(), "문 앞에 두세요");

    panel.ClearOrderEntry();
    panel.findChild<QComboBox *>(QStringLiteral("txt_note1"))->setEditText(QStringLiteral("빨리"));
    typePhoneAndLeave(QStringLiteral("01012345678"));
    EXPECT_EQ(panel.customerNo(), "5");
    EXPECT_EQ(memo(), "빨리");
}

} // namespace
