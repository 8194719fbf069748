// The order-entry panel through its widgets: the send button's checks with their boxes,
// the arrival display, the keypad, the payment boxes, the fee request and the clearing.

#include "core/clock.h"
#include "fake_order_dispatch.h"
#include "orders/order_entry_panel.h"
#include "support/fake_message_box.h"
#include "support/tab_order.h"
#include "support/unnamed_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// 14:00 Korean time on a Tuesday.
QDateTime KoreanNow() {
    // A fixed moment in the store's time zone keeps the arrival clocks and the fee request's stamp
    // repeatable: 2026-03-10 14:00 gives the stamp 260310140000 and, with 15 store minutes, an
    // arrival of 14:15.
    return QDateTime(QDate(2026, 3, 10), QTime(14, 0), Clock::korea());
}

// Each test gets a new panel wired to a recording dispatch link, with store identity, a store
// position and both send checks switched on, so an entry filled by fillValidEntry passes every
// check.
class OrderEntryPanelTest : public ::testing::Test {
protected:
    // Members are built in declaration order, clock and dispatch before panel, so both exist when
    // the panel takes them here; the settings are applied before the panel is marked started.
    OrderEntryPanelTest() : clock(KoreanNow()), panel(clock, &dispatch, nullptr, nullptr) {
        OrderEntrySettings s;
        s.identity.storeid = QStringLiteral("demo");
        s.identity.terminalid = QStringLiteral("demo-pc");
        s.position.x = QStringLiteral("309000");
        s.position.y = QStringLiteral("545000");
        // The store's arrival minutes: the display adds the announced extra minutes and the delay
        // choice to them, so 15 + 5 + 10 shows 30, and the standard choice with 5 extra shows 20.
        s.terms.arriveMinutes = 15;
        // With both switches on, the send refuses a missing store position or lot number and an
        // implausible phone number, which the refusal cases below depend on.
        s.terms.positionRequired = SendSwitch::on();
        s.terms.phoneRequired = SendSwitch::on();
        s.terms.vanCode = QStringLiteral("123456");
        panel.setSettings(s);
        panel.setStarted(true);
    }

    // Looks a control up by object name; EXPECT_NE is used because gtest's ASSERT macros only work
    // in functions returning void, and the failure message carries the name that was not found.
    template <typename T> T *w(const char *name) {
        T *found = panel.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *edit(const char *name) { return w<QLineEdit>(name); }

    // An entry that passes every check, with a current quote.
    void fillValidEntry() {
        edit("txt_tel1")->setText(QStringLiteral("010-1234-5678"));
        // The amount field shows thousands separators; the fee request later carries the amount
        // without them.
        edit("txt_price1")->setText(QStringLiteral("12,000"));
        panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
        edit("txt_addr2")->setText(QStringLiteral("600"));
        QCoro::waitFor(panel.checkAddressWithoutAlert()); // no geocoder: the dispatch server is asked
        // The position answer locates the address, and that makes the panel ask for the fee with a
        // TD7004 line.
        panel.applyAddressAnswer(QStringLiteral("312000.5"), QStringLiteral("549000.25"));
        // Fee 3500 is shown as 3,500 and the limit 5000 is kept; later tests read both.
        panel.ApplyFeeAnswer(QStringLiteral("3500"), QStringLiteral("5000"));
        // The fill's traffic is dropped so each test counts only the lines and address requests
        // its own steps produce.
        dispatch.lines.clear();
        dispatch.addressRequests.clear();
    }

    // Runs the send coroutine to its end, including any awaited confirmation or address request,
    // before the test checks the outcome.
    void send() { QCoro::waitFor(panel.SendOrderTask()); }

    ManualClock clock;
    FakeOrderDispatch dispatch;
    // Records each message box the panel shows and answers confirmations with the answer set by
    // setNextAnswer.
    FakeMessageBoxPresenter boxes;
    OrderEntryPanel panel;
};

// Each case spoils one field of a valid entry; the click must show exactly one information box
// with that check's caption and text, start no submission, send no line and leave the button
// usable.
TEST_F(OrderEntryPanelTest, SendOrderRefusesWithItsBoxesAndSendsNothing) {
    struct Case {
        const char *what;
        std::function<void()> spoil;
        const char *caption;
        const char *text;
    };
    const Case cases[] = {
        {"store position missing",
         [&] {
             OrderEntrySettings s = panel.settings();
             // A store y of "0" counts as no store position, so the first check refuses before any
             // customer field is looked at.
             s.position.y = QStringLiteral("0");
             panel.setSettings(s);
         },
         "업소주소", "배달대행사로 업소주소확인을 요청하세요."},
        {"lot number empty", [&] { edit("txt_addr2")->clear(); }, "배달요청", "고객주소정보를 정확히 입력하세요."},
        {"phone implausible", [&] { edit("txt_tel1")->setText(QStringLiteral("1234-5678")); }, "배달요청",
         "고객전화번호정보를 정확히 입력하세요."},
        {"card below 1,000",
         [&] {
             w<QCheckBox>("chk_card1")->setChecked(true);
             edit("txt_price1")->setText(QStringLiteral("999"));
         },
         "배달요청", "카드결제 최소 금액은 1,000원 입니다."},
    };
    for (const Case &c : cases) {
        // The first case changes the settings; they are put back at the end of every iteration so
        // later cases start with the store position.
        OrderEntrySettings original = panel.settings();
        fillValidEntry();
        c.spoil();
        // Created after the fill so only the click's signal is counted.
        QSignalSpy started(&panel, &OrderEntryPanel::submissionRequested);
        boxes.clear();
        // The checks right after the click rely on the refusal box being shown before click
        // returns.
        w<QPushButton>("btn_ordersend")->click();
        ASSERT_EQ(boxes.calls().size(), 1) << c.what;
        EXPECT_EQ(boxes.last().caption, QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(boxes.last().kind, BoxKind::Info) << c.what;
        EXPECT_EQ(started.size(), 0) << c.what;
        EXPECT_TRUE(dispatch.lines.isEmpty()) << c.what;
        // A refused send leaves the button enabled, while a started one disables it, as the next
        // test shows.
        EXPECT_TRUE(w<QPushButton>("btn_ordersend")->isEnabled()) << c.what;
        panel.setSettings(original);
        // The card case leaves the card box ticked; unticking it keeps later cases cash payments.
        w<QCheckBox>("chk_card1")->setChecked(false);
    }
}

// 1,000 is the smallest card amount that passes; 999 is refused in the case table above.
TEST_F(OrderEntryPanelTest, CardAmountOfOneThousandPassesAndStartsTheSubmission) {
    fillValidEntry();
    w<QCheckBox>("chk_card1")->setChecked(true);
    edit("txt_price1")->setText(QStringLiteral("1,000"));
    QSignalSpy started(&panel, &OrderEntryPanel::submissionRequested);
    send();
    EXPECT_TRUE(boxes.calls().isEmpty());
    EXPECT_EQ(started.size(), 1);
    EXPECT_FALSE(w<QPushButton>("btn_ordersend")->isEnabled());
    // The fee was quoted for 12,000: it is asked again for 1,000 first.
    const auto fees = dispatch.sent(QStringLiteral("TD7004"));
    ASSERT_EQ(fees.size(), 1);
    EXPECT_EQ(fees.first().value(3), QStringLiteral("1000"));
    // A ticked card box makes the payment type 02, where the app box gives 03.
    EXPECT_EQ(panel.values().paymentType, QStringLiteral("02"));
}

// The lot number changes from 600 to 601 after the quote, so the quote no longer belongs to these
// fields and the send asks for the position again before it starts the submission.
TEST_F(OrderEntryPanelTest, StaleQuoteIsRefreshedBeforeTheSubmission) {
    fillValidEntry();
    edit("txt_addr2")->setText(QStringLiteral("601"));
    QSignalSpy started(&panel, &OrderEntryPanel::submissionRequested);
    send();
    // No geocoder here: the dispatch server is asked for the position.
    ASSERT_EQ(dispatch.addressRequests.size(), 1);
    // The third part is empty because the detail address was never filled.
    EXPECT_EQ(dispatch.addressRequests.first(),
              (QStringList{QStringLiteral("서울 강남구 역삼동"), QStringLiteral("601"), QString()}));
    // The old fee and position are cleared for the new lot; the fake gives no answer, and the
    // submission is still requested.
    EXPECT_EQ(edit("txt_delivery_price")->text(), QStringLiteral("0"));
    EXPECT_EQ(panel.draft().x, QStringLiteral("0"));
    EXPECT_EQ(started.size(), 1);
}

// A non-standard delay needs a confirmation: Cancel ends the send before any submission, and a
// second send answered with Ok starts it.
TEST_F(OrderEntryPanelTest, DeclinedArrivalChangeStopsWithoutSending) {
    fillValidEntry();
    w<QRadioButton>("rdo_delay_time10")->click();
    boxes.setNextAnswer(QMessageBox::Cancel);
    QSignalSpy started(&panel, &OrderEntryPanel::submissionRequested);
    send();
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("도착시간변경"));
    EXPECT_EQ(boxes.last().kind, BoxKind::Confirm);
    // 14:25 is 14:00 plus the 15 store minutes plus the 10 of the chosen delay.
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("도착시간을 14:25 로")));
    EXPECT_EQ(started.size(), 0);

    // The delay stays chosen between sends, so the confirmation comes again and this time the Ok
    // answer lets the submission start.
    boxes.clear();
    boxes.setNextAnswer(QMessageBox::Ok);
    send();
    EXPECT_EQ(started.size(), 1);
}

TEST_F(OrderEntryPanelTest, ArrivalDisplayCountsTheAnnouncedMinutes) {
    // 5 announced minutes plus 15 store minutes plus the 10 of the delay give 30, and 14:00 plus
    // 30 minutes gives 14:30.
    panel.setExtraArrivalMinutes(5);
    w<QRadioButton>("rdo_delay_time10")->click();
    EXPECT_EQ(edit("txt_arriveminute")->text(), QStringLiteral("30"));
    EXPECT_EQ(w<QLabel>("lbl_arrive_time")->text(), QStringLiteral("14:30"));
    EXPECT_FALSE(w<QRadioButton>("rdo_delay_time_m5")->isVisibleTo(&panel));

    // Choosing a booking entry goes back to the standard delay. Until the list is dropped
    // down it offers "no booking" alone.
    auto *booking = w<QComboBox>("ccbx_booking1");
    // Only the placeholder entry is there before the list is first shown.
    EXPECT_EQ(booking->count(), 1);
    EXPECT_EQ(booking->currentText(), QStringLiteral("도착시간"));
    // Showing the popup fills the slot list from the panel clock's moment; closing it keeps the
    // entries.
    booking->showPopup();
    booking->hidePopup();
    EXPECT_EQ(booking->itemText(0), QStringLiteral("도착시간"));
    EXPECT_EQ(booking->itemText(1), QStringLiteral("14:30"));
    // setCurrentIndex does not emit activated, which Qt sends only for user picks, so the test
    // emits it itself to run the panel's handler.
    booking->setCurrentIndex(2);
    emit booking->activated(2);
    EXPECT_TRUE(w<QRadioButton>("rdo_delay_time0")->isChecked());
    // Back on the standard delay the display is 15 store minutes plus 5 announced, 20.
    EXPECT_EQ(edit("txt_arriveminute")->text(), QStringLiteral("20"));
}

TEST_F(OrderEntryPanelTest, KeypadWritesIntoItsTargetAndNeverTakesTheFocus) {
    // With no field focused the keypad writes into the lot number.
    EXPECT_EQ(panel.keypadTarget(), QStringLiteral("txt_addr2"));
    for (const char *key : {"btn_num_1", "btn_num_2", "btn_num_hyphen", "btn_num_3"})
        w<QPushButton>(key)->click();
    EXPECT_EQ(edit("txt_addr2")->text(), QStringLiteral("12-3"));
    w<QPushButton>("btn_num_backspace")->click();
    // Backspace on the lot number empties the whole field rather than dropping the last character.
    EXPECT_EQ(edit("txt_addr2")->text(), QString());
    // Keypad buttons take no focus, so a click leaves the edited field focused and does not count
    // as leaving it, which the lot-number test relies on.
    for (auto *b : panel.findChildren<QPushButton *>()) {
        if (b->objectName().startsWith(QLatin1String("btn_num_"))) {
            EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
        }
    }

    // Focus changes are only delivered to a shown and active window.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Focus on the delivery fee sends the keypad to the amount field.
    edit("txt_delivery_price")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(panel.keypadTarget(), QStringLiteral("txt_price1"));
    for (const char *key : {"btn_num_1", "btn_num_2", "btn_num_0", "btn_num_0", "btn_num_0"})
        w<QPushButton>(key)->click();
    // The keypad digits go through the amount's formatting: 1, 2, 0, 0, 0 show as 12,000.
    EXPECT_EQ(edit("txt_price1")->text(), QStringLiteral("12,000"));
    w<QPushButton>("btn_num_backspace")->click();
    // Backspace on the amount leaves 0, the amount's empty value.
    EXPECT_EQ(edit("txt_price1")->text(), QStringLiteral("0"));
    edit("txt_tel1")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(panel.keypadTarget(), QStringLiteral("txt_tel1"));
    edit("txt_addr3")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(panel.keypadTarget(), QStringLiteral("txt_addr3"));
}

TEST_F(OrderEntryPanelTest, TypedAmountReplacesTheStartingZero) {
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QLineEdit *amount = edit("txt_price1");
    // Wherever the click leaves the cursor in "0", the digits typed make the amount.
    for (int cursor : {0, 1}) {
        amount->setText(QStringLiteral("0"));
        amount->setFocus(Qt::MouseFocusReason);
        amount->setCursorPosition(cursor);
        QTest::keyClicks(amount, QStringLiteral("23000"));
        EXPECT_EQ(amount->text(), QStringLiteral("23,000")) << cursor;
    }
    amount->setText(QStringLiteral("0"));
    // Typing 0 into 0 keeps a single 0.
    QTest::keyClicks(amount, QStringLiteral("0"));
    EXPECT_EQ(amount->text(), QStringLiteral("0"));
    // A real amount is edited where the cursor is.
    amount->setText(QStringLiteral("1,500"));
    // Once the amount is not zero the key goes in at the cursor and the separator moves: 2 before
    // 1,500 gives 21,500.
    amount->setCursorPosition(0);
    QTest::keyClicks(amount, QStringLiteral("2"));
    EXPECT_EQ(amount->text(), QStringLiteral("21,500"));
}

TEST_F(OrderEntryPanelTest, PaymentBoxesExcludeEachOtherAndTheMountainLot) {
    auto *card = w<QCheckBox>("chk_card1");
    auto *app = w<QCheckBox>("chk_app1");
    // Ticking one payment box unticks the other, whichever was ticked first.
    app->setChecked(true);
    card->setChecked(true);
    EXPECT_TRUE(card->isChecked());
    EXPECT_FALSE(app->isChecked());
    app->setChecked(true);
    EXPECT_FALSE(card->isChecked());
    EXPECT_EQ(panel.values().paymentType, QStringLiteral("03"));

    // The leading space is dropped and the mountain-lot prefix added when the box is ticked;
    // unticking removes only the prefix.
    edit("txt_addr2")->setText(QStringLiteral(" 12-3"));
    w<QCheckBox>("chk_addr2_san")->setChecked(true);
    EXPECT_EQ(edit("txt_addr2")->text(), QStringLiteral("산12-3"));
    w<QCheckBox>("chk_addr2_san")->setChecked(false);
    EXPECT_EQ(edit("txt_addr2")->text(), QStringLiteral("12-3"));
}

TEST_F(OrderEntryPanelTest, FeeRequestCarriesTheDistanceAndTheAnswerShowsTheArrival) {
    edit("txt_price1")->setText(QStringLiteral("15,000"));
    panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
    edit("txt_addr2")->setText(QStringLiteral("600"));
    // The dispatch line's separator is removed from the detail address, so field 8 goes out with
    // the two parts joined.
    edit("txt_addr3")->setText(QStringLiteral("101|호"));
    // 3000 m east and 4000 m north of the store: 5000 m.
    QCoro::waitFor(panel.checkAddressWithoutAlert());
    // With the store at 309000, 545000 the differences are 3000.129 and 4000.999; the request's
    // distance matches the one built from 3000.12 and 4000.99 to within 1e-6, about 5000.86 m, and
    // the distance box shows it rounded as 5,001.
    panel.applyAddressAnswer(QStringLiteral("312000.129"), QStringLiteral("549000.999"));
    const auto fees = dispatch.sent(QStringLiteral("TD7004"));
    ASSERT_EQ(fees.size(), 1);
    const QStringList f = fees.first();
    // Fields 1 and 11 are the store and terminal ids, field 2 is the clock's moment as
    // yyMMddHHmmss, and field 5 is the arrival, 14:00 plus 15 minutes.
    EXPECT_EQ(f.value(1), QStringLiteral("demo"));
    EXPECT_EQ(f.value(2), QStringLiteral("260310140000"));
    EXPECT_EQ(f.value(3), QStringLiteral("15000"));
    EXPECT_NEAR(f.value(4).toDouble(), std::sqrt(3000.12 * 3000.12 + 4000.99 * 4000.99), 1e-6);
    EXPECT_EQ(f.value(5), QStringLiteral("14:15"));
    EXPECT_EQ(f.value(8), QStringLiteral("101호"));
    EXPECT_EQ(f.value(11), QStringLiteral("demo-pc"));
    EXPECT_EQ(edit("txt_delivery_space")->text(), QStringLiteral("5,001"));
    // The quoted amount and the geocoded lot number record what this quote was made for; they are
    // what the quote-refresh rule compares with the fields.
    EXPECT_EQ(panel.quotedPrice(), QStringLiteral("15000"));
    EXPECT_EQ(panel.geocodedAddr2(), QStringLiteral("600"));

    // Leaving the amount with a located address asks for the fee again.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Focus into the amount, a change, then focus out: leaving the amount while the address is
    // located sends a second fee request carrying 20000.
    edit("txt_price1")->setFocus(Qt::OtherFocusReason);
    edit("txt_price1")->setText(QStringLiteral("20,000"));
    edit("txt_tel1")->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(dispatch.sent(QStringLiteral("TD7004")).size(), 2);
    EXPECT_EQ(dispatch.sent(QStringLiteral("TD7004")).last().value(3), QStringLiteral("20000"));
    EXPECT_EQ(panel.quotedPrice(), QStringLiteral("20000"));

    // The call-time panel stays hidden until a fee answer is applied.
    EXPECT_FALSE(w<QWidget>("pnl_calltime")->isVisibleTo(&panel));
    panel.ApplyFeeAnswer(QStringLiteral("3500"), QStringLiteral("4000"));
    EXPECT_EQ(edit("txt_delivery_price")->text(), QStringLiteral("3,500"));
    // The limit is kept as the answer gave it, without separators, while the fee is shown as
    // 3,500.
    EXPECT_EQ(panel.limitDistance(), QStringLiteral("4000"));
    EXPECT_TRUE(w<QWidget>("pnl_calltime")->isVisibleTo(&panel));
}

TEST_F(OrderEntryPanelTest, AnswersForAnAddressThatHasChangedAreDropped) {
    panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
    edit("txt_addr2")->setText(QStringLiteral("600"));
    // No geocoder is set, so the request for lot 600 goes to the dispatch server.
    QCoro::waitFor(panel.checkAddressWithoutAlert());
    ASSERT_EQ(dispatch.addressRequests.size(), 1);

    // The lot number is changed before the position comes: the answer is not this
    // address's, and no fee is asked for it.
    edit("txt_addr2")->setText(QStringLiteral("601"));
    panel.applyAddressAnswer(QStringLiteral("312000"), QStringLiteral("549000"));
    EXPECT_EQ(panel.draft().x, QStringLiteral("0"));
    EXPECT_TRUE(dispatch.sent(QStringLiteral("TD7004")).isEmpty());

    // Asked again for the new lot, its answer is taken and the fee asked.
    QCoro::waitFor(panel.checkAddressWithoutAlert());
    panel.applyAddressAnswer(QStringLiteral("312000"), QStringLiteral("549000"));
    EXPECT_EQ(panel.draft().x, QStringLiteral("312000"));
    // The accepted answer records 601 as the geocoded lot, the one later quote checks compare
    // with.
    EXPECT_EQ(panel.geocodedAddr2(), QStringLiteral("601"));
    ASSERT_EQ(dispatch.sent(QStringLiteral("TD7004")).size(), 1);

    // Another area is picked (or the entry cleared) before the fee comes: it is dropped.
    for (const auto &change : {std::function<void()>([&] { panel.takeAreaAddress(QStringLiteral("서울 강남구 논현동")); }),
                               std::function<void()>([&] { panel.ClearOrderEntry(); })}) {
        QCoro::waitFor(panel.checkAddressWithoutAlert());
        panel.applyAddressAnswer(QStringLiteral("312000"), QStringLiteral("549000"));
        change();
        // The lot is typed back so only the area or the clear differs from the located fields.
        edit("txt_addr2")->setText(QStringLiteral("601"));
        panel.ApplyFeeAnswer(QStringLiteral("3500"), QStringLiteral("5000"));
        // The late fee answer is ignored: the fee shows 0 and no limit is taken, since no fee
        // answer was applied earlier in this test.
        EXPECT_EQ(edit("txt_delivery_price")->text(), QStringLiteral("0"));
        EXPECT_EQ(panel.limitDistance(), QStringLiteral("0"));
        // Area and lot are restored so the next change starts from the located address.
        panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
        edit("txt_addr2")->setText(QStringLiteral("601"));
    }
}

TEST_F(OrderEntryPanelTest, ALockedEntryTakesNoInputAndSaysWhy) {
    fillValidEntry();
    // Loading locks every input and shows the busy label with its reason.
    panel.setLock(OrderEntryPanel::Lock::Loading);
    EXPECT_TRUE(panel.submissionRunning()); // the address panels' picks are refused
    EXPECT_FALSE(panel.sendButtonEnabled());
    for (const char *name : {"txt_tel1", "txt_price1", "txt_addr2", "txt_addr3"})
        EXPECT_FALSE(edit(name)->isEnabled()) << name;
    EXPECT_FALSE(w<QPushButton>("btn_cancel")->isEnabled());
    auto *busy = w<QLabel>("pnl_loading");
    EXPECT_TRUE(busy->isVisibleTo(&panel));
    EXPECT_TRUE(busy->text().contains(QStringLiteral("업소 정보를 불러오는 중")));
    QSignalSpy started(&panel, &OrderEntryPanel::submissionRequested);
    // While locked the send coroutine ends without a submission.
    send();
    EXPECT_TRUE(started.isEmpty());
    // The link's busy-panel reset does not unlock it.
    panel.showBusy(false);
    EXPECT_TRUE(busy->isVisibleTo(&panel));

    // Unlocking hides the label and re-enables the fields; the entry filled before the lock still
    // passes, so the send starts.
    panel.setLock(OrderEntryPanel::Lock::None);
    EXPECT_FALSE(busy->isVisibleTo(&panel));
    EXPECT_TRUE(edit("txt_tel1")->isEnabled());
    EXPECT_FALSE(panel.submissionRunning());
    send();
    EXPECT_EQ(started.size(), 1);
}

TEST_F(OrderEntryPanelTest, LeavingTheLotNumber) {
    QSignalSpy alerts(&panel, &OrderEntryPanel::alertRequested);
    panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
    edit("txt_addr2")->setText(QStringLiteral("600"));
    // With the link down, leaving the lot number raises one alert and asks for no position.
    dispatch.up = false;
    panel.txt_addr2Exit();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().value(0).toString(), QStringLiteral("대행료확인"));
    EXPECT_EQ(alerts.first().value(1).toString(), QStringLiteral("배달대행에 연결되지 않았습니다."));
    // The third alert argument is 1500.
    EXPECT_EQ(alerts.first().value(2).toInt(), 1500);
    EXPECT_TRUE(dispatch.addressRequests.isEmpty());

    dispatch.up = true;
    edit("txt_addr2")->clear();
    panel.txt_addr2Exit(); // first sending option "1": an empty lot number checks nothing
    EXPECT_TRUE(dispatch.addressRequests.isEmpty());
    // A lot number with the link up makes leaving the field ask for the position once.
    edit("txt_addr2")->setText(QStringLiteral("600"));
    panel.txt_addr2Exit();
    EXPECT_EQ(dispatch.addressRequests.size(), 1);

    // Moving the focus out of the field is leaving it; a keypad key is not.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Getting focus emits lotFieldEntered once.
    QSignalSpy entered(&panel, &OrderEntryPanel::lotFieldEntered);
    edit("txt_addr2")->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(entered.size(), 1);
    // The keypad key appends 7 to 600 without moving the focus, so no request is made.
    w<QPushButton>("btn_num_7")->click();
    EXPECT_EQ(dispatch.addressRequests.size(), 1);
    // Focus moving to the detail address is the leave, and its request carries 6007.
    edit("txt_addr3")->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(dispatch.addressRequests.size(), 2);
    EXPECT_EQ(dispatch.addressRequests.last().value(1), QStringLiteral("6007"));
}

TEST_F(OrderEntryPanelTest, ClearOrderEntryResetsTheEntry) {
    fillValidEntry();
    w<QCheckBox>("chk_app1")->setChecked(true);
    w<QRadioButton>("rdo_delay_time5")->click();
    panel.setCustomerNo(QStringLiteral("17"));
    // The app payment, delay, customer number, submitting flag and extra minutes are set so the
    // clear can be seen resetting each of them.
    panel.setSubmitting(true);
    panel.setExtraArrivalMinutes(5);
    // The cancel button runs the clear.
    w<QPushButton>("btn_cancel")->click();
    for (const char *name : {"txt_tel1", "txt_addr1", "txt_addr2", "txt_addr3"})
        EXPECT_EQ(edit(name)->text(), QString()) << name;
    // The draft equals a default OrderDraft, so position and road-name parts are reset with it.
    EXPECT_EQ(panel.draft(), OrderDraft{});
    for (const char *name : {"txt_price1", "txt_delivery_space", "txt_delivery_price"})
        EXPECT_EQ(edit(name)->text(), QStringLiteral("0")) << name;
    EXPECT_EQ(panel.quotedPrice(), QStringLiteral("0"));
    EXPECT_EQ(panel.geocodedAddr1(), QString());
    EXPECT_EQ(panel.customerNo(), QString());
    EXPECT_FALSE(w<QCheckBox>("chk_app1")->isChecked());
    EXPECT_TRUE(w<QRadioButton>("rdo_delay_time0")->isChecked());
    EXPECT_EQ(edit("txt_arriveminute")->text(), QStringLiteral("20"));
    // The button is enabled again although submitting was set, so the clear drops that flag.
    EXPECT_TRUE(w<QPushButton>("btn_ordersend")->isEnabled());
    EXPECT_FALSE(w<QWidget>("pnl_calltime")->isVisibleTo(&panel));
    // The fake starts with wait true, so false here shows the clear switched the link's order wait
    // off.
    EXPECT_FALSE(dispatch.wait);
    EXPECT_EQ(panel.keypadTarget(), QStringLiteral("txt_addr2"));
    // The limit of the last fee answer stays.
    EXPECT_EQ(panel.limitDistance(), QStringLiteral("5000"));
}

TEST_F(OrderEntryPanelTest, IsTheFormTheAddressPanelsFill) {
    // The panel is used through its AddressTarget base, the way the address panels reach it.
    AddressTarget &form = panel;
    // Every address field of the order form, by its typed name; the road-name parts are
    // kept in the draft.
    const struct {
        OrderField field;
        const char *name;
        std::function<QString()> kept;
    } fields[] = {{OrderField::Addr1, "txt_addr1", [this] { return edit("txt_addr1")->text(); }},
                  {OrderField::Addr2, "txt_addr2", [this] { return edit("txt_addr2")->text(); }},
                  {OrderField::Addr3, "txt_addr3", [this] { return edit("txt_addr3")->text(); }},
                  {OrderField::RoadName, "road name", [this] { return panel.draft().roadName; }},
                  {OrderField::RoadNo, "building number", [this] { return panel.draft().roadNo; }},
                  {OrderField::SearchJuso1, "edt_search_juso1", [this] { return edit("edt_search_juso1")->text(); }}};
    // Each field gets its own text and is read back both where the value lives, the line edit or
    // the draft for the road-name parts, and through fieldText.
    for (const auto &f : fields) {
        const QString text = QStringLiteral("값 ") + QLatin1String(f.name);
        form.setFieldText(f.field, text);
        EXPECT_EQ(f.kept(), text) << f.name;
        EXPECT_EQ(form.fieldText(f.field), text) << f.name;
    }
    // The search box of the results panel belongs to the road-name search.
    QSignalSpy searchText(&panel, &OrderEntryPanel::roadSearchTextSet);
    // The second search field has no box on this panel; writing it emits roadSearchTextSet with
    // the text, even when empty.
    form.setFieldText(OrderField::SearchJuso2, QString());
    ASSERT_EQ(searchText.size(), 1);
    EXPECT_EQ(searchText.first().value(0).toString(), QString());

    // An area taken from the book forgets the old distance, fee and position.
    fillValidEntry();
    ASSERT_EQ(edit("txt_delivery_price")->text(), QStringLiteral("3,500"));
    // After fillValidEntry the fee reads 3,500; the reset clears the distance, the fee, the
    // position and both geocoded address parts.
    form.resetFeeAndPosition();
    for (const char *name : {"txt_delivery_space", "txt_delivery_price"})
        EXPECT_EQ(edit(name)->text(), QStringLiteral("0")) << name;
    EXPECT_EQ(panel.draft().x, QStringLiteral("0"));
    EXPECT_EQ(panel.draft().y, QStringLiteral("0"));
    EXPECT_EQ(panel.geocodedAddr1(), QString());
    EXPECT_EQ(panel.geocodedAddr2(), QString());

    // Rebuilding fills the booking list without a popup, so it holds more than the single
    // placeholder.
    form.rebuildArrivalTimes();
    EXPECT_GT(w<QComboBox>("ccbx_booking1")->count(), 1);

    // The guards: the send button, the send timer and the dispatch link's order wait.
    QTimer sendTimer;
    // The panel reads the timer given here; with submitting set and the timer running the button
    // is disabled and a submission is reported running.
    panel.setSendTimer(&sendTimer);
    EXPECT_TRUE(form.sendButtonEnabled());
    EXPECT_FALSE(form.submissionRunning());
    panel.setSubmitting(true);
    sendTimer.start(60000);
    EXPECT_FALSE(form.sendButtonEnabled());
    EXPECT_TRUE(form.submissionRunning());
    // Stopped before its 60-second interval ends, so it never fires.
    sendTimer.stop();
    // The order wait is passed through to the dispatch link and read back from it.
    form.setOrderWait(true);
    EXPECT_TRUE(dispatch.wait);
    EXPECT_TRUE(form.orderWait());
    form.setOrderWait(false);
    EXPECT_FALSE(form.orderWait());

    // A keypad target set by field resolves to that line edit's name.
    form.setKeypadTarget(OrderField::Addr3);
    EXPECT_EQ(panel.keypadTarget(), QStringLiteral("txt_addr3"));

    QSignalSpy import(&panel, &OrderEntryPanel::addressImportRequested);
    form.startAddressImport();
    EXPECT_EQ(import.size(), 1);
}

TEST_F(OrderEntryPanelTest, AddressCheckFromThePanelsAlertsLikeLeavingTheLotNumber) {
    QSignalSpy alerts(&panel, &OrderEntryPanel::alertRequested);
    AddressTarget &form = panel;
    form.setFieldText(OrderField::Addr1, QStringLiteral("서울 강남구 역삼동"));
    form.setFieldText(OrderField::Addr2, QStringLiteral("736-1"));
    dispatch.up = false;
    // With the link down the check raises the same alert text as leaving the lot number and asks
    // for nothing; once the link is up it asks once and raises no new alert.
    form.checkAddressOrAlert();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().value(1).toString(), QStringLiteral("배달대행에 연결되지 않았습니다."));
    EXPECT_TRUE(dispatch.addressRequests.isEmpty());
    dispatch.up = true;
    form.checkAddressOrAlert();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_EQ(dispatch.addressRequests.size(), 1);
}

TEST_F(OrderEntryPanelTest, TabOrderRunsDownTheFormAndNoHiddenFieldHoldsData) {
    const QStringList order{"txt_tel1",           "txt_price1",         "chk_card1",         "chk_app1",
                            "edt_search_juso1",   "btn_new_search",     "btn_jibun_search",  "txt_addr1",
                            "txt_addr2",          "chk_addr2_san",      "txt_addr3",         "txt_note1",
                            "txt_delivery_space", "txt_delivery_price", "ccbx_booking1",     "rdo_delay_time0",
                            "rdo_delay_time5",    "rdo_delay_time10",   "rdo_delay_time_m5", "txt_arriveminute",
                            "btn_ordersend",      "btn_cancel"};
    // TabOrderOf is compared with the list itself, so the focus chain has to visit these names in
    // exactly this order.
    EXPECT_EQ(TabOrderOf(&panel, order), order);
    // The position and the road-name parts live in the draft, not in controls out of sight.
    for (QLineEdit *e : panel.findChildren<QLineEdit *>())
        EXPECT_TRUE(e->isVisibleTo(&panel)) << e->objectName().toStdString();
}

TEST_F(OrderEntryPanelTest, RoadNameSearchBoxAndButtons) {
    auto *box = edit("edt_search_juso1");
    EXPECT_EQ(box->placeholderText(), QStringLiteral("지번,도로명,건물명 찾기"));
    auto *search = w<QPushButton>("btn_new_search");
    auto *check = w<QPushButton>("btn_jibun_search");
    EXPECT_EQ(search->text(), QStringLiteral("찾기"));
    EXPECT_EQ(check->text(), QStringLiteral("새주소확인"));
    for (QWidget *c : std::initializer_list<QWidget *>{box, search, check, w<QCheckBox>("chk_addr2_san")})
        EXPECT_TRUE(c->isVisibleTo(&panel)) << c->objectName().toStdString();

    QSignalSpy searches(&panel, &OrderEntryPanel::roadSearchRequested);
    QSignalSpy checks(&panel, &OrderEntryPanel::lotAddressCheckRequested);
    // The button and Return in the box each emit roadSearchRequested, giving two.
    search->click();
    box->setText(QStringLiteral("테헤란로"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(searches.size(), 2);
    // The check button emits its own signal, lotAddressCheckRequested.
    check->click();
    EXPECT_EQ(checks.size(), 1);

    // While a search runs its buttons are not offered.
    static_cast<AddressTarget &>(panel).setRoadSearchBusy(true);
    EXPECT_FALSE(search->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    static_cast<AddressTarget &>(panel).setRoadSearchBusy(false);
    EXPECT_TRUE(search->isEnabled() && check->isEnabled());

    // The clear button empties the search box too.
    w<QPushButton>("btn_cancel")->click();
    EXPECT_EQ(box->text(), QString());
}

TEST_F(OrderEntryPanelTest, MemoPresetsFollowAnEmptyEntry) {
    panel.setMemoPresets({QStringLiteral("벨 누르지 마세요"), QStringLiteral("문 앞에 두세요")});
    auto *memo = w<QComboBox>("txt_note1");
    // An empty first entry comes before the two presets, so the memo starts blank; memoPresets
    // returns the presets without it.
    ASSERT_EQ(memo->count(), 3);
    EXPECT_EQ(memo->itemText(0), QString());
    EXPECT_EQ(panel.memoPresets(), (QStringList{QStringLiteral("벨 누르지 마세요"), QStringLiteral("문 앞에 두세요")}));
    EXPECT_EQ(memo->currentText(), QString());
}

TEST_F(OrderEntryPanelTest, EveryControlIsNamedAndTheUnlabelledBoxesHaveLabels) {
    // UnnamedControls lists controls without an object name; the join puts them in the failure
    // message.
    EXPECT_TRUE(UnnamedControls(&panel).isEmpty()) << UnnamedControls(&panel).join(',').toStdString();
    const struct {
        const char *name;
        const char *label;
    } labelled[] = {{"txt_addr1", "주소"},          {"txt_addr2", "번지"},         {"txt_addr3", "상세주소"},
                    {"txt_note1", "메모"},          {"txt_delivery_space", "거리(m)"},
                    {"txt_delivery_price", "배달료"}, {"txt_arriveminute", "도착(분)"}};
    // Boxes without a visible caption of their own carry their label as the accessible name, read
    // through Qt's accessibility interface.
    for (const auto &l : labelled) {
        QWidget *box = w<QWidget>(l.name);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(a, nullptr) << l.name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(l.label)) << l.name;
    }
}

} // namespace
