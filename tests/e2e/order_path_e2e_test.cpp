// The order path of the assembled main window against agency-sim when things go wrong:
// a refusal box that stays open while the agency keeps reporting, a pre-check answer
// queued behind a slow write-back, a second order typed while the first is saved, a
// customer chosen in the customer window meanwhile, a request the dispatch server never
// got, and a request saved just before the program was killed.

#include "order_form_fixture.h"

#include "core/kept_dispatches.h"
#include "customers/customer_management_dialog.h"
#include "orders/delivery_list_panel.h"
#include "orders/delivery_list_rules.h"
#include "orders/order_submission.h"
#include "orders/pending_dispatches.h"
#include "orders/submission_rules.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

using namespace submission;

class OrderPathEndToEnd : public OrderFormEndToEnd {
protected:
    // A rider-assigned report for a request; its write-back is "sawonsave".
    void sendRiderAssigned(int n) {
        ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/send"),
                                {{"line", QStringLiteral("TD2200|26121500000%1|010-1111-222%1|김기사").arg(n)}}));
    }
    void typeOrder(const QString &phone) {
        QTest::mouseClick(find("txt_tel1"), Qt::LeftButton);
        QTest::keyClicks(find("txt_tel1"), phone);
        pickBuildingAndWaitForTheFee();
    }
    qsizetype posts(const char *action) { return JournalOf(sim, QLatin1String(action)).size(); }
    // The list row of the request, -1 when the list does not show it.
    int listRow(const QString &saleno) { return w().findChild<DeliveryListPanel *>()->model().rowOf(saleno); }
};

TEST_F(OrderPathEndToEnd, ARefusalBoxLeavesTheAgencysReportsRunning) {
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/precheck"), {{"mode", "closed"}}));
    typeOrder(QStringLiteral("010-2222-3333"));

    // While the refusal box is open (a real box runs its own event loop), the agency
    // reports three riders; their write-backs must go out before the box is answered.
    const qsizetype before = posts("sawonsave");
    bool writtenBackWhileOpen = false;
    session->boxes().setWhileOpen([&](const MessageBoxRequest &box) {
        if (box.text != kServiceClosed)
            return;
        for (int n = 1; n <= 3; ++n)
            sendRiderAssigned(n);
        writtenBackWhileOpen = WaitUntil([&] { return posts("sawonsave") >= before + 3; }, 15000);
    });
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !session->boxes().calls().isEmpty(); }, 20000));
    session->boxes().setWhileOpen({});
    EXPECT_EQ(session->boxes().last().text, kServiceClosed);
    EXPECT_TRUE(writtenBackWhileOpen);
    EXPECT_TRUE(find<QPushButton>("btn_ordersend")->isEnabled());
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("010-2222-3333"));
}

TEST_F(OrderPathEndToEnd, APrecheckAnswerWaitingBehindASlowWriteBackIsNotSilence) {
    // The write-back of a report takes four seconds; the pre-check answer comes in behind
    // it and waits in the inbox longer than the pre-check may take.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "sawonsave"}, {"fault", "late"}, {"delay_ms", "4000"}, {"count", "1"}}));
    w().submission().setPrecheckTimeoutMs(1500);
    typeOrder(QStringLiteral("010-2222-3333"));
    QSignalSpy submitted(&w().submission(), &OrderSubmission::submitted);
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    sendRiderAssigned(1);
    ASSERT_TRUE(WaitUntil([&] { return !submitted.isEmpty() || !session->boxes().calls().isEmpty(); }, 30000));
    for (const MessageBoxRequest &box : session->boxes().calls())
        ADD_FAILURE() << box.text.toStdString();
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(posts("deliverysave"), 1);
}

TEST_F(OrderPathEndToEnd, TheEntryIsLockedWhileARequestIsOnItsWayAndTheRequestIsTheOneTyped) {
    // The save takes three seconds.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "deliverysave"}, {"fault", "late"}, {"delay_ms", "3000"}, {"count", "1"}}));
    typeOrder(QStringLiteral("010-2222-3333"));
    const QString addr1 = find("txt_addr1")->text();
    const QString addr3 = find("txt_addr3")->text();
    QSignalSpy submitted(&w().submission(), &OrderSubmission::submitted);
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return w().submission().state() == OrderSubmission::State::Saving; }, 15000));

    // Locked: the busy panel says so, nothing can be typed, cleared or picked.
    EXPECT_TRUE(find<QWidget>("pnl_loading")->isVisibleTo(&w()));
    EXPECT_FALSE(find<QPushButton>("btn_cancel")->isEnabled());
    EXPECT_FALSE(find("txt_tel1")->isEnabled());
    QTest::keyClicks(find("txt_tel1"), QStringLiteral("9999"));
    QTest::mouseClick(find<QPushButton>("btn_cancel"), Qt::LeftButton);
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("010-2222-3333"));
    pickArea();
    EXPECT_EQ(find("txt_addr3")->text(), addr3);

    // A second start is refused with a message and leaves the first untouched.
    w().submission().StartSubmission();
    ASSERT_EQ(session->boxes().calls().size(), 1);
    EXPECT_EQ(session->boxes().last().text, kSubmissionRunning);

    ASSERT_TRUE(WaitUntil([&] { return !submitted.isEmpty(); }, 20000));
    const QList<QJsonObject> saves = JournalOf(sim, QStringLiteral("deliverysave"));
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(JournalItem(saves.at(0), QStringLiteral("param20")), QStringLiteral("010-2222-3333"));
    EXPECT_EQ(JournalItem(saves.at(0), QStringLiteral("param21")), addr1);
    // The line is on its way once the submission is over; agency-sim notes it when it arrives.
    EXPECT_TRUE(WaitUntil([&] { return !LinesIn(sim, QStringLiteral("TD1010")).isEmpty(); }, 10000));
    EXPECT_EQ(LinesIn(sim, QStringLiteral("TD1010")).size(), 1);
    // Free again, and empty for the next call.
    EXPECT_TRUE(find("txt_tel1")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("btn_ordersend")->isEnabled());
    EXPECT_FALSE(find<QWidget>("pnl_loading")->isVisibleTo(&w()));
    EXPECT_TRUE(find("txt_tel1")->text().isEmpty());
}

TEST_F(OrderPathEndToEnd, ACustomerChosenWhileARequestIsOnItsWayIsRefusedWithAWord) {
    QSqlQuery q(session->tables().database());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_MAPX, M_MAPY) "
                                      "VALUES (12, '0215550000', '서울 강남구 역삼동', '777', '312000', '549000')")));
    // The save takes five seconds.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "deliverysave"}, {"fault", "late"}, {"delay_ms", "5000"}, {"count", "1"}}));
    typeOrder(QStringLiteral("010-2222-3333"));
    QSignalSpy submitted(&w().submission(), &OrderSubmission::submitted);
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return w().submission().state() == OrderSubmission::State::Saving; }, 15000));

    // "고객관리" opens meanwhile; the known customer is chosen with a double-click.
    QTest::mouseClick(find<QPushButton>("btn_member"), Qt::LeftButton);
    QPointer<CustomerManagementDialog> members;
    ASSERT_TRUE(WaitUntil([&] { return (members = w().findChild<CustomerManagementDialog *>()) && members->isVisible(); },
                          5000));
    auto *grid = members->findChild<QTableView *>(QStringLiteral("grid_member1"));
    int row = -1;
    ASSERT_TRUE(WaitUntil([&] {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 2).data().toString() == QLatin1String("0215550000"))
                row = r;
        return row >= 0;
    }, 5000));
    grid->scrollTo(grid->model()->index(row, 2));
    const QPoint cell = grid->visualRect(grid->model()->index(row, 2)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(WaitUntil([&] { return !members; }, 5000));
    ASSERT_EQ(w().submission().state(), OrderSubmission::State::Saving); // still on its way

    // The form keeps the request on its way, and the store is told why the customer is not in it.
    ASSERT_FALSE(session->boxes().calls().isEmpty());
    EXPECT_EQ(session->boxes().last().caption, QStringLiteral("고객관리"));
    EXPECT_EQ(session->boxes().last().text, kChosenCustomerNotTaken);
    EXPECT_EQ(find("txt_tel1")->text(), QStringLiteral("010-2222-3333"));
    ASSERT_TRUE(WaitUntil([&] { return !submitted.isEmpty(); }, 20000));
    EXPECT_EQ(JournalItem(JournalOf(sim, QStringLiteral("deliverysave")).at(0), QStringLiteral("param20")),
              QStringLiteral("010-2222-3333"));
}

TEST_F(OrderPathEndToEnd, ARequestTheDispatchServerNeverGotIsMarkedAndSentAgainWithItsOwnNumber) {
    PendingDispatches &pending = w().pendingDispatches();
    pending.setAnswerTimeoutMs(1500);
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{"code", "TD1010"}, {"swallow", "1"}}));
    typeOrder(QStringLiteral("010-2222-3333"));
    QSignalSpy submitted(&w().submission(), &OrderSubmission::submitted);
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !submitted.isEmpty(); }, 20000));
    const QString saleno = submitted.at(0).at(0).toString();

    // No answer in time: the list marks the saved request, the status bar tells, and the
    // button to send it again appears.
    ASSERT_TRUE(WaitUntil([&] { return pending.undispatched().contains(saleno); }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return listRow(saleno) >= 0; }, 15000));
    auto &model = w().findChild<DeliveryListPanel *>()->model();
    EXPECT_EQ(model.index(listRow(saleno), DeliveryList::ColStatusText).data().toString(), QStringLiteral("미전송"));
    auto *status = w().findChild<QLabel *>(QStringLiteral("StatusBar1_panel2"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QStringLiteral("전송되지 않은 요청 1건"))) << status->text().toStdString();
    auto *resend = find<QPushButton>("btn_resend_undispatched");
    ASSERT_TRUE(resend->isVisibleTo(&w()));

    // The agency takes lines again: the request goes out once more with the same number
    // and is answered for; nothing is saved a second time.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/dispatch/code"), {{"code", "TD1010"}, {"clear", "1"}}));
    QTest::mouseClick(resend, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !pending.isPending(saleno); }, 15000));
    EXPECT_FALSE(resend->isVisibleTo(&w()));
    EXPECT_FALSE(status->text().contains(QStringLiteral("전송되지 않은")));
    const QList<QStringList> dispatched = LinesIn(sim, QStringLiteral("TD1010"));
    ASSERT_EQ(dispatched.size(), 2);
    EXPECT_EQ(dispatched.at(0).value(2), saleno);
    EXPECT_EQ(dispatched.at(1), dispatched.at(0));
    EXPECT_EQ(posts("deliverysave"), 1);
    EXPECT_TRUE(WaitUntil([&] {
        const int row = listRow(saleno);
        return row >= 0 && model.index(row, DeliveryList::ColStatusText).data().toString() != QStringLiteral("미전송");
    }, 15000));
}

TEST_F(OrderPathEndToEnd, ARequestSavedWhenTheProgramWasKilledIsOfferedAgainAtTheNextStart) {
    // The save's answer is held back and the program is killed while it waits: the agency
    // has the request, the dispatch server never got its line.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "deliverysave"}, {"fault", "late"}, {"delay_ms", "4000"}, {"count", "1"}}));
    typeOrder(QStringLiteral("010-2222-3333"));
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return posts("deliverysave") == 1; }, 20000));
    const QString saleno = JournalItem(JournalOf(sim, QStringLiteral("deliverysave")).at(0), QStringLiteral("param3"));
    session->abandonWindow();
    ASSERT_TRUE(session->login());

    // The next start shows it as not dispatched once the list has it, and the store sends
    // it with its own number; it is neither saved again nor kept any longer.
    PendingDispatches &pending = w().pendingDispatches();
    ASSERT_TRUE(WaitUntil([&] { return pending.undispatched().contains(saleno); }, 15000));
    auto *resend = find<QPushButton>("btn_resend_undispatched");
    ASSERT_TRUE(WaitUntil([&] { return resend->isVisibleTo(&w()); }, 5000));
    QTest::mouseClick(resend, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !pending.isPending(saleno); }, 15000));
    const QList<QStringList> dispatched = LinesIn(sim, QStringLiteral("TD1010"));
    ASSERT_EQ(dispatched.size(), 1);
    EXPECT_EQ(dispatched.at(0).value(2), saleno);
    EXPECT_EQ(posts("deliverysave"), 1);
    EXPECT_TRUE(ReadPendingDispatches(session->tables().database()).isEmpty());
    EXPECT_TRUE(JournalViolations(sim).isEmpty()) << JournalViolations(sim).join('\n').toStdString();
}

} // namespace

namespace {

TEST(OrderPathLogin, TheEntryStaysLockedUntilTheStoresDataIsIn) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    // The store has no position on record: its address is looked up after the login,
    // and the lookup is slow.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/store"), {{"position", "0"}}));
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/web/fault"),
                            {{"action", "geocode"}, {"fault", "late"}, {"delay_ms", "2000"}}));
    {
        MainSession session(sim);
        OrderEntryPanel &entry = session.window().orderEntry();
        bool unlockedEarly = false;
        bool seenLockedAfterConnecting = false;
        QTimer probe;
        probe.setInterval(20);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const QStringList &trace = session.window().cycleTrace();
            const bool ready = trace.contains(QStringLiteral("order entry"));
            if (!ready && entry.lock() == OrderEntryPanel::Lock::None)
                unlockedEarly = true;
            if (!ready && trace.contains(QStringLiteral("dispatch connect")) &&
                entry.lock() == OrderEntryPanel::Lock::Loading)
                seenLockedAfterConnecting = true;
        });
        EXPECT_EQ(entry.lock(), OrderEntryPanel::Lock::Loading);
        probe.start();
        ASSERT_TRUE(session.login());
        probe.stop();
        EXPECT_FALSE(unlockedEarly);
        EXPECT_TRUE(seenLockedAfterConnecting);
        EXPECT_EQ(entry.lock(), OrderEntryPanel::Lock::None);
        EXPECT_TRUE(entry.findChild<QLineEdit *>(QStringLiteral("txt_tel1"))->isEnabled());
        EXPECT_EQ(entry.settings().identity.storeid, QStringLiteral("demo"));
        session.close();
    }
    EXPECT_TRUE(sim.stop());
}

} // namespace
