// The order detail through the assembled main window against agency-sim: a request sent
// from the order entry is opened from the list, changed and sent again (the same order,
// not a second one), its lot number changed, then cancelled; a request the rider has
// taken out keeps its payment and cannot be cancelled; a change being saved keeps the
// window open until it has gone out; a link that drops while the pre-check is out gives
// "재전송" back with a word.

#include "order_form_fixture.h"

#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_detail_rules.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_submission.h"
#include "orders/submission_rules.h"

#include <QCheckBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class OrderDetailEndToEnd : public OrderFormEndToEnd {
protected:
    void beforeLogin() override {
        // The riders stay away: the request waits at "accepted" until a test moves it.
        ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                                {{"assign_ms", "600000"}, {"start_ms", "600000"}, {"deliver_ms", "600000"}}));
    }
    DeliveryListPanel *list() { return w().findChild<DeliveryListPanel *>(); }
    int listRow(const QString &saleno) { return list()->model().rowOf(saleno); }
    DeliveryDetailDialog &detail() { return w().orderDetail(); }
    template <typename T = QLineEdit> T *inDetail(const char *name) {
        T *found = detail().findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // A request from the order entry, shown in the list; its sale number.
    QString sendRequest() {
        QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
        QTest::keyClicks(find("txt_tel1"), QStringLiteral("010-2222-3333"));
        pickBuildingAndWaitForTheFee();
        QSignalSpy submitted(&w().submission(), &OrderSubmission::submitted);
        QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
        EXPECT_TRUE(WaitUntil([&] { return !submitted.isEmpty(); }, 30000));
        const QString saleno = submitted.isEmpty() ? QString() : submitted.first().value(0).toString();
        EXPECT_TRUE(WaitUntil([&] { return listRow(saleno) >= 0; }, 15000)) << saleno.toStdString();
        return saleno;
    }
    // "자세히보기" on the request's row.
    void openFromList(const QString &saleno) {
        const int row = listRow(saleno);
        ASSERT_GE(row, 0);
        list()->grid()->selectRow(row);
        QTest::mouseClick(list()->findChild<QPushButton *>(QStringLiteral("btn_orderdetail")), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return detail().isVisible(); }, 5000));
        QApplication::setActiveWindow(&detail());
        ASSERT_TRUE(WaitUntil([&] { return detail().isActiveWindow(); }, 5000));
        EXPECT_EQ(detail().saleno(), saleno);
    }
    void resendAndWaitForTheClose() {
        QTest::mouseClick(inDetail<QPushButton>("btn_resend"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !detail().isVisible(); }, 30000)) << detail().blockedText().toStdString();
        for (const MessageBoxRequest &box : session->boxes().calls())
            ADD_FAILURE() << box.text.toStdString();
    }
};

TEST_F(OrderDetailEndToEnd, ChangeResendChangeTheLotAndCancel) {
    const QString saleno = sendRequest();
    ASSERT_FALSE(saleno.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 1; }, 15000));

    // The memo alone: no position or fee request, the change saved and sent again with
    // the window's times as the same order.
    openFromList(saleno);
    const QString requestTime = inDetail("txt_datetime1")->text();
    const QString arrival = inDetail("txt_datetime2")->text();
    EXPECT_EQ(arrival.size(), 19) << arrival.toStdString(); // with the request's seconds
    const qsizetype addressAsks = LinesIn(sim, QStringLiteral("TD1006")).size();
    const qsizetype feeAsks = LinesIn(sim, QStringLiteral("TD7004")).size();
    auto *memo = inDetail<QComboBox>("txt_note1");
    // The store's memo texts, as the order form lists them.
    QStringList memos;
    for (int i = 0; i < memo->count(); ++i)
        memos << memo->itemText(i);
    EXPECT_EQ(memos, (QStringList{QString(), QStringLiteral("벨 누르지 마세요"), QStringLiteral("전화 주세요"),
                                  QStringLiteral("문 앞에 두세요")}));
    memo->setFocus();
    memo->lineEdit()->clear();
    CommitText(memo->lineEdit(), QStringLiteral("문앞"));
    resendAndWaitForTheClose();
    ASSERT_TRUE(WaitUntil([&] { return JournalOf(sim, QStringLiteral("deliveryedit")).size() == 1; }, 15000));
    const QJsonObject edit = JournalOf(sim, QStringLiteral("deliveryedit")).first();
    EXPECT_EQ(JournalItem(edit, QStringLiteral("param3")), saleno);
    EXPECT_EQ(JournalItem(edit, QStringLiteral("param31")), QStringLiteral("문앞"));
    EXPECT_EQ(JournalItem(edit, QStringLiteral("param6")), QStringLiteral("<missing>"));
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 2; }, 15000));
    const QStringList again = LinesIn(sim, QStringLiteral("TD1010")).last();
    EXPECT_EQ(again.value(2), saleno);
    EXPECT_EQ(again.value(3), requestTime);
    EXPECT_EQ(again.value(18), arrival);
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1006")).size(), addressAsks);
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD7004")).size(), feeAsks);
    EXPECT_EQ(JournalOf(sim, QStringLiteral("deliverysave")).size(), 1); // no second order
    EXPECT_TRUE(JournalViolations(sim).isEmpty()) << JournalViolations(sim).join('\n').toStdString();

    // The lot number: leaving the field asks the dispatch server for the position, and the
    // resend goes on once the answer (and the fee) is in.
    ASSERT_TRUE(WaitUntil([&] { return listRow(saleno) >= 0; }, 15000));
    openFromList(saleno);
    QLineEdit *lot = inDetail("txt_addr2");
    QTest::mouseClick(lot, Qt::LeftButton);
    lot->selectAll();
    QTest::keyClicks(lot, QStringLiteral("736-5"));
    QTest::mouseClick(inDetail("txt_addr3"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD7004")).size() > feeAsks; }, 15000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1006")).size(), addressAsks + 1);
    ASSERT_TRUE(WaitUntil([&] { return !w().dispatch().orderWait(); }, 15000));
    resendAndWaitForTheClose();
    ASSERT_TRUE(WaitUntil([&] { return JournalOf(sim, QStringLiteral("deliveryedit")).size() == 2; }, 15000));
    EXPECT_EQ(JournalItem(JournalOf(sim, QStringLiteral("deliveryedit")).last(), QStringLiteral("param22")),
              QStringLiteral("736-5"));

    // The cancellation: "TD1010" of kind 4, the write-back, and the row leaves the list.
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 3; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return listRow(saleno) >= 0; }, 15000));
    openFromList(saleno);
    session->boxes().setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(inDetail<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 4; }, 15000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1010")).last().value(10), QStringLiteral("4"));
    EXPECT_EQ(session->boxes().last().text, detail::kCancelQuestion);
    ASSERT_TRUE(WaitUntil([&] { return JournalOf(sim, QStringLiteral("deliverycancel")).size() == 1; }, 15000));
    EXPECT_TRUE(WaitUntil([&] { return listRow(saleno) < 0; }, 15000));
    EXPECT_FALSE(detail().isVisible());

    // Closed, the main order entry takes the fee answers again.
    QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
    find("txt_tel1")->clear();
    pickBuildingAndWaitForTheFee();
}

TEST_F(OrderDetailEndToEnd, ARequestUnderWayKeepsItsPaymentAndIsNotCancelled) {
    const QString saleno = sendRequest();
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/order/status"), {{"saleno", saleno}, {"status", "3"}}));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const int row = listRow(saleno);
            return row >= 0 && list()->model().cell(row, DeliveryList::ColStatus).trimmed() == QLatin1String("3");
        },
        15000));
    openFromList(saleno);
    auto *card = inDetail<QCheckBox>("chk_app1");
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_FALSE(card->isChecked());

    session->boxes().clear();
    QTest::mouseClick(inDetail<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    ASSERT_EQ(session->boxes().calls().size(), 1);
    EXPECT_EQ(session->boxes().last().text, detail::kUnderWay);
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1010")).size(), 1);
    QTest::mouseClick(inDetail<QPushButton>("btn_close"), Qt::LeftButton);
    EXPECT_FALSE(detail().isVisible());
    EXPECT_FALSE(detail().isOpenForAnswers());
}

TEST_F(OrderDetailEndToEnd, AChangeBeingSavedKeepsTheWindowOpenUntilItHasGoneOut) {
    const QString saleno = sendRequest();
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 1; }, 15000));
    openFromList(saleno);
    auto *memo = inDetail<QComboBox>("txt_note1");
    memo->setFocus();
    memo->lineEdit()->clear();
    CommitText(memo->lineEdit(), QStringLiteral("문앞"));
    // The order web server takes three seconds over the change.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "deliveryedit"}, {"fault", "late"}, {"delay_ms", "3000"}, {"count", "1"}}));
    QTest::mouseClick(inDetail<QPushButton>("btn_resend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return detail().saving(); }, 15000));

    // Esc, the title bar's close and "닫 기" leave the window and its save alone.
    QTest::keyClick(&detail(), Qt::Key_Escape);
    detail().close();
    QTest::mouseClick(inDetail<QPushButton>("btn_close"), Qt::LeftButton);
    EXPECT_TRUE(detail().isVisible());
    EXPECT_FALSE(inDetail<QPushButton>("btn_close")->isEnabled());
    EXPECT_FALSE(inDetail<QPushButton>("btn_cancel_order")->isEnabled());

    // The save ends with the changed request at the dispatch server, then the window closes.
    ASSERT_TRUE(WaitUntil([&] { return !detail().isVisible(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 2; }, 15000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1010")).last().value(2), saleno);
    ASSERT_EQ(JournalOf(sim, QStringLiteral("deliveryedit")).size(), 1);
    EXPECT_EQ(JournalItem(JournalOf(sim, QStringLiteral("deliveryedit")).first(), QStringLiteral("param31")),
              QStringLiteral("문앞"));
    for (const MessageBoxRequest &box : session->boxes().calls())
        ADD_FAILURE() << box.text.toStdString();
}

TEST_F(OrderDetailEndToEnd, ALinkThatDropsWhileThePrecheckIsOutGivesTheResendBack) {
    const QString saleno = sendRequest();
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 1; }, 15000));
    // The dispatch server loses the next pre-checks: no answer comes.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{"code", "TD1000"}, {"swallow", "1"}}));
    openFromList(saleno);
    auto *memo = inDetail<QComboBox>("txt_note1");
    memo->setFocus();
    memo->lineEdit()->clear();
    CommitText(memo->lineEdit(), QStringLiteral("문앞"));
    session->boxes().clear();
    QTest::mouseClick(inDetail<QPushButton>("btn_resend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return detail().state() == DeliveryDetailDialog::State::AwaitingPrecheck; }, 15000));

    // The server asks the program to connect again: the link drops.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/send"), {{"line", "TD9999"}}));
    ASSERT_TRUE(WaitUntil([&] { return !session->boxes().calls().isEmpty(); }, 15000));
    EXPECT_EQ(session->boxes().last().text, detail::kLinkLost);
    EXPECT_EQ(detail().state(), DeliveryDetailDialog::State::Editable);
    EXPECT_TRUE(inDetail<QPushButton>("btn_resend")->isEnabled());
    EXPECT_TRUE(detail().isVisible());

    // Once the link is back, "재전송" sends the change.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{"code", "TD1000"}, {"clear", "1"}}));
    ASSERT_TRUE(
        WaitUntil([&] { return !w().dispatch().socketConnTimer().isActive() && w().dispatch().isUp(); }, 30000));
    session->boxes().clear();
    resendAndWaitForTheClose();
    ASSERT_TRUE(WaitUntil([&] { return LinesIn(sim, QStringLiteral("TD1010")).size() == 2; }, 15000));
    EXPECT_EQ(JournalOf(sim, QStringLiteral("deliveryedit")).size(), 1);
}

} // namespace
