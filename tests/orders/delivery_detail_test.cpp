// The order detail window: its rules, the customer record of a change, and the window
// itself with a fake dispatch port (no web server: a save always fails there).

#include "core/clock.h"
#include "core/config.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "customers/customer_table.h"
#include "customers/safe_number.h"
#include "fake_order_dispatch.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_detail_rules.h"
#include "orders/order_save.h"
#include "orders/pending_dispatches.h"
#include "orders/request_rows.h"
#include "orders/rider_message_sender.h"
#include "orders/submission_rules.h"
#include "support/fake_message_box.h"
#include "support/loopback_http_server.h"
#include "support/tab_order.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "ui_common/alert_window.h"
#include "web/web_client.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace detail;

namespace {

// Builds a list row with every column the detail window reads. The sale number and status vary per
// test. The rest are fixed values the assertions depend on, such as arrival 18:40 with request
// second 37, a 2500 m limit and rider phone 010-7777-8888.
DeliveryList::Row ListRow(const QString &saleno, const QString &status) {
    using namespace DeliveryList;
    Row r;
    r[ColSaleNo] = saleno;
    r[ColStatus] = status;
    r[ColAmount] = QStringLiteral("15000");
    r[ColPaymentCode] = QStringLiteral("01");
    r[ColArrival] = QStringLiteral("2026-12-14 18:40");
    r[ColFee] = QStringLiteral("3000");
    r[ColPhone] = QStringLiteral("010-2222-3333");
    r[ColAddr1] = QStringLiteral("서울 강남구 역삼동");
    r[ColAddr2] = QStringLiteral("736-1");
    r[ColAddr3] = QStringLiteral("102동 1203호");
    r[ColX] = QStringLiteral("315987");
    r[ColY] = QStringLiteral("544750");
    r[ColMemo] = QStringLiteral("벨");
    r[ColRiderPhone] = QStringLiteral("010-7777-8888");
    r[ColDistance] = QStringLiteral("1000");
    r[ColLimit] = QStringLiteral("2500");
    r[ColRequestTime] = QStringLiteral("2026-12-14 18:02:37");
    r[ColSafeNumber] = QStringLiteral("05012345678");
    return r;
}

// --- rules ----------------------------------------------------------------------------

TEST(DetailRules, OpeningAndTheSectionBeforeTheChange) {
    // A sale number must be 12 characters after trimming. " 26121418023 " trims to 11 and is
    // refused, as is an empty one.
    EXPECT_FALSE(DetailOpens(QStringLiteral(" 26121418023 "))); // 11 characters
    EXPECT_TRUE(DetailOpens(QStringLiteral("261214180237")));
    EXPECT_FALSE(DetailOpens(QString()));

    struct Case { QString arrival, request, shown; };
    // The request time's seconds are appended to the arrival minute: request 18:02:37 turns
    // arrival 18:40 into 18:40:37. A request without seconds, or none at all, leaves the arrival
    // unchanged.
    for (const Case &c : QList<Case>{
             {"2026-12-14 18:40", "2026-12-14 18:02:37", "2026-12-14 18:40:37"},
             {"2026-12-14 18:40", "2026-12-14 18:02", "2026-12-14 18:40"},  // no seconds to take
             {"2026-12-14 18:40", "", "2026-12-14 18:40"}})
        EXPECT_EQ(ArrivalWithSeconds(c.arrival, c.request), c.shown) << c.request.toStdString();

    // The limit in metres becomes whole kilometres rounded down: 2500 gives 2, 999 gives 0 and
    // 3000 gives 3. Empty or non-numeric text gives 0.
    for (const auto &[limit, km] : QList<std::pair<QString, QString>>{
             {"2500", "2"}, {"999", "0"}, {"3000", "3"}, {"", "0"}, {"x", "0"}})
        EXPECT_EQ(LimitKilometres(limit), km) << limit.toStdString();

    // The row's sale number comes back trimmed, and the arrival and limit follow the rules above.
    const DetailFields f = DetailFieldsFromRow(ListRow(QStringLiteral(" 261214180237 "), QStringLiteral("2")));
    EXPECT_EQ(f.saleno, QStringLiteral("261214180237"));
    EXPECT_EQ(f.arrivalShown, QStringLiteral("2026-12-14 18:40:37"));
    EXPECT_EQ(f.limitKm, QStringLiteral("2"));
}

TEST(DetailRules, PaymentLockOnlyAfterThePickUpAndOnlyWhenTheAgencyForbidsIt) {
    struct Case { bool pickupToSettle; QString status; bool locked; };
    // Payment locks only when settling after pick-up is not allowed and the trimmed status is "3".
    // Statuses 1 and 2, and the permissive setting, leave it open.
    for (const Case &c : QList<Case>{{false, "3", true}, {false, " 3 ", true}, {false, "2", false},
                                     {false, "1", false}, {true, "3", false}, {true, "2", false}})
        EXPECT_EQ(PaymentLocked(c.pickupToSettle, c.status), c.locked)
            << c.pickupToSettle << " " << c.status.toStdString();
}

TEST(DetailRules, DistanceLimitOfAChange) {
    // Both distances are shown with thousands separators. Sending 3200 m against a 3000 m limit
    // gives "3,000m" and "3,200m".
    const std::optional<QString> over = OverLimitText(true, 3200, 3000);
    ASSERT_TRUE(over);
    EXPECT_EQ(*over, QStringLiteral("배달대행 제한 거리를 초과하였습니다.\r[제한거리:3,000m, 전송거리:3,200m]"));
    // A limit of 0 means no limit. A distance equal to the limit passes, since only a distance
    // over it counts. When positions are not required, the check gives nothing.
    EXPECT_FALSE(OverLimitText(true, 3200, 0));     // no limit: accepted
    EXPECT_FALSE(OverLimitText(true, 3000, 3000));  // at the limit
    EXPECT_FALSE(OverLimitText(false, 3200, 3000)); // positions not required
}

TEST(DetailRules, PrecheckRefusals) {
    struct Case { QStringList fields; std::optional<QString> refusal; };
    // In a pre-check answer, field 1 "N" refuses with a text chosen by field 2 ("D" or "X"). With
    // "Y", field 3 "C" or "P" refuses. An answer with neither gives nullopt, and the change goes
    // on.
    for (const Case &c : QList<Case>{
             {{"TD1000", "N", "D"}, QStringLiteral("배달대행 업무가 마감되었습니다.\r감사합니다.")},
             {{"TD1000", "N", "X"}, QStringLiteral("배달대행사에 등록된 업소가 아닙니다.")},
             {{"TD1000", "Y", "", "C"}, QStringLiteral("업소에서 처리바랍니다.")},
             {{"TD1000", "Y", "", "P"}, QStringLiteral("직원이 결제 업무 중입니다.")},
             {{"TD1000", "Y", "", "", "500"}, std::nullopt}})
        EXPECT_EQ(PrecheckRefusal(c.fields), c.refusal) << c.fields.join('|').toStdString();
}

TEST(DetailRules, TheChangeIsSavedWithTheNewRequestsItemsLessTheTimes) {
    OrderSaveValues v;
    v.saleno = QStringLiteral("261214180237");
    v.datetime1 = QStringLiteral("2026-12-14 18:02:37");
    v.datetime2 = QStringLiteral("2026-12-14 18:40:37");
    v.arrivalClock = QStringLiteral("18:40");
    QStringList names;
    // The names are compared in order, so a reordered or renamed item fails as well as a missing
    // one.
    for (const web::FormItem &i : DeliveryEditItems(v))
        names << i.name;
    EXPECT_EQ(names, QStringList({"param1", "param3", "param4", "param8", "param9", "param10", "param11", "param12",
                                  "param13", "param14", "param15", "param16", "param17", "param18", "param19",
                                  "param20", "param21", "param22", "param23", "param24", "param25", "param31",
                                  "param32", "param34", "param35", "param36", "param37"}));
    // The list for saving carries exactly four more items than the list for a change.
    EXPECT_EQ(DeliverySaveItems(v).size(), names.size() + 4);
}

// The list as the cancellation and the window read it.
class ListRows : public RequestRows {
public:
    // A request is found by the trimmed text of column 0. A sale number in no row gives -1, which
    // the cancellation treats as not listed.
    int rowOf(const QString &saleno) const override {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i)[0].trimmed() == saleno)
                return i;
        return -1;
    }
    QString cell(int row, int column) const override { return rows.at(row)[std::size_t(column)]; }
    void setCell(int row, int column, const QString &value) override { rows[row][std::size_t(column)] = value; }
    // The rows the fake list serves. Tests replace or clear them to change what the dialog and the
    // cancellation see.
    QList<DeliveryList::Row> rows;
};

TEST(DetailRules, CancellationAtTwoInTheMorningUsesYesterdaysDate) {
    using namespace DeliveryList;
    // At 02:00 the line is stamped with the day before, at the same clock time, as the asserts on
    // field 3 and the request time show.
    const QDateTime now(QDate(2026, 12, 15), QTime(2, 0), Clock::korea());
    DispatchStoreInfo store;
    store.identity.storeid = QStringLiteral("demo");
    ListRows list;
    Row row;
    row[ColSaleNo] = "261214235500";
    row[ColAmount] = "23000";
    row[ColPaymentCode] = "01";
    row[ColArrival] = "2026-12-15 00:20:00";
    row[ColFee] = "3000";
    row[ColAddr1] = "서울 강남구 역삼동";
    row[ColAddr2] = "600";
    row[ColX] = "315100";
    row[ColY] = "544500";
    // The memo contains the field separator. The sent line drops the '|', so this memo arrives as
    // two words run together and the 31 fields stay aligned.
    row[ColMemo] = "벨|문";
    row[ColDistance] = "280";
    list.rows << row;

    const std::optional<QString> line = CancellationLine(list, QStringLiteral("261214235500"), store, now);
    ASSERT_TRUE(line);
    // The line is trimmed before splitting, so a line ending does not stick to the last field.
    const QStringList sent = line->trimmed().split(QLatin1Char('|'));
    ASSERT_EQ(sent.size(), 31);
    EXPECT_EQ(sent.at(0), QStringLiteral("TD1010"));
    // Field 3 is the stamp. Field 10 is "4", field 12 the cancellation note, field 17 the memo and
    // field 19 "0".
    EXPECT_EQ(sent.at(3), QStringLiteral("2026-12-14 02:00"));
    EXPECT_EQ(sent.at(10), QStringLiteral("4"));
    EXPECT_EQ(sent.at(12), QStringLiteral(">> 주문취소 <<"));
    EXPECT_EQ(sent.at(17), QStringLiteral("벨문"));
    EXPECT_EQ(sent.at(19), QStringLiteral("0"));
    // Building the line leaves the row as it is; only a cancellation that went out changes it.
    EXPECT_EQ(list.rows.at(0)[ColFee], QStringLiteral("3000"));
    EXPECT_TRUE(list.rows.at(0)[ColRequestTime].isEmpty());
    // Only this call changes the row: the fee becomes 0 and the request time takes the same
    // day-before stamp as the line.
    MarkCancellationSent(list, QStringLiteral("261214235500"), now);
    EXPECT_EQ(list.rows.at(0)[ColFee], QStringLiteral("0"));
    EXPECT_EQ(list.rows.at(0)[ColRequestTime], QStringLiteral("2026-12-14 02:00"));

    // A sale number missing from the list gives no line at all.
    EXPECT_FALSE(CancellationLine(list, QStringLiteral("261214999999"), store, now)); // not listed
}

// --- the customer record of a change ----------------------------------------------------

class ChangedCustomerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSqlQuery q = tables.query();
        // Customer 7 has main number 01022223333, safe number 05012345678 and last sale S1.
        ASSERT_TRUE(ExecLocalQuery(q,
                                   QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ANSIM, M_SALENO) "
                                                  "VALUES (7, '01022223333', 'old', '05012345678', 'S1')"),
                                   QStringLiteral("test:")));
    }
    // Returns the main phone, address and sale of one customer, or an empty list when the query
    // cannot be opened.
    QStringList row(int no) {
        QSqlQuery q = tables.query();
        if (!OpenLocalQuery(q, QStringLiteral("SELECT M_TEL1, M_ADDR1, M_SALENO FROM MEMBER WHERE M_NO = ?"),
                            QStringLiteral("test:"), {no}))
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }
    int count() {
        QSqlQuery q = tables.query();
        OpenLocalQuery(q, QStringLiteral("SELECT COUNT(*) FROM MEMBER"), QStringLiteral("test:"));
        return q.value(0).toInt();
    }
    // A changed record with the given phone and address "new". The tests expect M_SALENO to stay
    // S1, or empty for a new row, whatever the record carries.
    CustomerRecord changed(const QString &phone) {
        return CustomerRecord{phone, "new", "1", "2", "315000", "544000", "memo", "05099990000", "NEVER"};
    }
    TempHome home;
    LocalTables tables;
    // The phone as it was when the window opened. A record with the same phone counts as having an
    // unchanged phone.
    const QString opening = QStringLiteral("010-2222-3333");
    QDateTime now = QDateTime::currentDateTime();
};

TEST_F(ChangedCustomerTest, TheSafeNumberFindsTheCustomerAndTheSaleIsNeverWritten) {
    // The lookup matches the stored safe number. An unknown one gives an empty QString, not "0".
    EXPECT_EQ(CustomerNoBySafeNumber(tables, QStringLiteral("05012345678")), QStringLiteral("7"));
    EXPECT_EQ(CustomerNoBySafeNumber(tables, QStringLiteral("05000000000")), QString());

    // Unchanged phone: the address follows, the telephone and the sale stay.
    EXPECT_EQ(SaveChangedCustomerRecord(tables, changed(opening), "7", opening, now), CustomerRecordResult::Updated);
    // The main phone stays as stored in digits only, and the sale S1 is untouched.
    EXPECT_EQ(row(7), QStringList({"01022223333", "new", "S1"}));
    // A new phone that is itself a safe number changes nothing, with or without a customer.
    EXPECT_EQ(SaveChangedCustomerRecord(tables, changed("050-1111-2222"), "7", opening, now),
              CustomerRecordResult::Skipped);
    EXPECT_EQ(SaveChangedCustomerRecord(tables, changed("050-1111-2222"), "", opening, now),
              CustomerRecordResult::Skipped);
    // Still one row after the two skipped saves, so a skip inserts nothing either.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(row(7), QStringList({"01022223333", "new", "S1"}));
    // A new ordinary phone moves to the customer's row.
    EXPECT_EQ(SaveChangedCustomerRecord(tables, changed("010-4444-5555"), "7", opening, now),
              CustomerRecordResult::Updated);
    // The dashes are stripped before the new phone is stored.
    EXPECT_EQ(row(7), QStringList({"01044445555", "new", "S1"}));
    // Without a customer number a new phone gets its own row, without a sale.
    EXPECT_EQ(SaveChangedCustomerRecord(tables, changed("010-6666-7777"), "", opening, now),
              CustomerRecordResult::Inserted);
    // The new row gets number 8, one past the existing 7, and an empty sale.
    EXPECT_EQ(row(8), QStringList({"01066667777", "new", ""}));
}

// --- the window with a fake dispatch port ----------------------------------------------

class RecordingRiderSender : public RiderMessageSender {
public:
    // Records "rider phone|text" for each send and returns linkTakesIt, so a test can make the
    // link refuse the message.
    bool send(const QString &text, const QString &riderPhone) override {
        sent << riderPhone + QLatin1Char('|') + text;
        return linkTakesIt;
    }
    QStringList sent;
    bool linkTakesIt = true;
};

// The fixture drives the detail dialog against a fake dispatch port. The clock is fixed at 18:50
// Korean time, and the store sits at X 314987 with terms that require positions.
class DetailWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No address answer is pending at the start, so the send timer is free to go on.
        port.wait = false;
        DetailStore store;
        store.info.identity.storeid = QStringLiteral("demo");
        store.info.identity.terminalid = QStringLiteral("demo-pc");
        store.info.profile.position = StorePosition{QStringLiteral("314987"), QStringLiteral("544750")};
        // Positions are required, so a change's distance is checked against the row's limit.
        store.terms.positionRequired = SendSwitch::on();
        dialog.setStore(store);
    }
    // A dialog still open is closed, so the port's wait flag and the answer routing are reset
    // before the members are destroyed.
    void TearDown() override {
        if (dialog.isVisible())
            dialog.CloseOrderDetail();
    }
    // Opens the fixed row with the given status, limit and X. The same row goes into the fake list
    // so a cancellation can find it.
    void open(const QString &status = QStringLiteral("2"), const QString &limit = QStringLiteral("2500"),
              const QString &x = QStringLiteral("315987")) {
        DeliveryList::Row row = ListRow(QStringLiteral("261214180237"), status);
        row[DeliveryList::ColLimit] = limit;
        row[DeliveryList::ColX] = x;
        rows.rows = {row};
        ASSERT_TRUE(dialog.OpenOrderDetail(row));
    }
    // A missing child fails the test without aborting it and returns null.
    template <typename T = QLineEdit> T *find(const char *name) {
        T *found = dialog.findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks resend and then drives one timer tick by hand. In these tests the tick is what sends
    // the TD1000 pre-check.
    void resendAndTick() {
        QTest::mouseClick(find<QPushButton>("btn_resend"), Qt::LeftButton);
        dialog.SendTimerTick();
    }
    // The first '|' field of each line sent, which is the message code, in sending order.
    QStringList codesSent() const {
        QStringList out;
        for (const QString &l : port.lines)
            out << l.section(QLatin1Char('|'), 0, 0);
        return out;
    }

    TempHome home;
    FakeMessageBoxPresenter boxes;
    FakeOrderDispatch port;
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(18, 50), Clock::korea())};
    Config config;
    ListRows rows;
    // No server is configured unless a test points the web client at one.
    web::WebClient web{config, clock};
    SafeNumberService safe{config, clock};
    LocalTables tables;
    PendingDispatches pending{port};
    OrderServices services{web, safe, tables, pending};
    RecordingRiderSender rider;
    // The dialog is declared last because it is built from references to every member above it.
    DeliveryDetailDialog dialog{clock, port, config, services, rows, rider};
};

TEST_F(DetailWindowTest, ARowWithAShortSaleNumberDoesNotOpen) {
    // The same 11-character rule as DetailOpens. The dialog stays hidden and does not take
    // answers.
    EXPECT_FALSE(dialog.OpenOrderDetail(ListRow(QStringLiteral("26121418023"), QStringLiteral("2"))));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isOpenForAnswers());
}

TEST_F(DetailWindowTest, TabOrderRunsDownTheFieldsToTheButtons) {
    const QStringList order{"txt_tel1",           "edt_ansim_tel",    "txt_price1",    "chk_card1",
                            "chk_app1",           "txt_addr1",        "txt_addr2",     "txt_addr3",
                            "edt_search_juso1",   "btn_new_search",   "txt_note1",     "txt_delivery_space",
                            "txt_delivery_price", "txt_datetime1",    "txt_datetime2", "txt_deliveryprice",
                            "txt_deliveryspace",  "txt_limitspace",   "cbx_sawonmsg",  "btn_sawonmsg",
                            "btn_resend",         "btn_cancel_order", "btn_close"};
    // The chain is followed from the first name, so equality checks both which widgets are in it
    // and their order.
    EXPECT_EQ(TabOrderOf(&dialog, order), order);
}

TEST_F(DetailWindowTest, AMemoOnlyChangeAsksNoPositionNorFeeAndAFailedSaveSaysHowToGoOn) {
    open();
    // Opening shows the arrival with the request's seconds and the 2500 m limit as 2 km.
    EXPECT_EQ(find("txt_datetime2")->text(), QStringLiteral("2026-12-14 18:40:37"));
    EXPECT_EQ(find("txt_limitspace")->text(), QStringLiteral("2"));
    find<QComboBox>("txt_note1")->setEditText(QStringLiteral("문 앞에 두세요"));
    // Only the note changed, so the resend sends the pre-check alone and asks for no position.
    resendAndTick();
    EXPECT_EQ(codesSent(), QStringList({"TD1000"}));
    EXPECT_TRUE(port.addressRequests.isEmpty());
    EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::AwaitingPrecheck);

    // No order web server here: the save fails, the window says why and how to go on.
    dialog.OnPrecheckAnswer({"TD1000", "Y", "", "", "50000"});
    // The bound is generous because the failed web request must come back first.
    ASSERT_TRUE(WaitUntil([&] { return dialog.state() != DeliveryDetailDialog::State::Saving; }, 10000));
    // A failed save blocks the window instead of returning it to Editable: resend stays disabled
    // and the blocked label explains why.
    EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::Blocked);
    ASSERT_FALSE(boxes.calls().isEmpty());
    EXPECT_EQ(boxes.last().text, submission::kNotSent);
    EXPECT_FALSE(find<QPushButton>("btn_resend")->isEnabled());
    EXPECT_EQ(dialog.blockedText(), kBlockedNotSaved);
    EXPECT_FALSE(find<QLabel>("lbl_blocked")->isHidden());
    EXPECT_EQ(codesSent(), QStringList({"TD1000"})); // no TD1010 after a failed save

    // Closing empties the window and ends the routing; opening again allows a resend.
    dialog.CloseOrderDetail();
    EXPECT_FALSE(dialog.isOpenForAnswers());
    EXPECT_TRUE(find("txt_tel1")->text().isEmpty());
    EXPECT_TRUE(find("txt_datetime1")->text().isEmpty());
    // Reopening clears the blocked text and enables resend again.
    open();
    EXPECT_TRUE(find<QPushButton>("btn_resend")->isEnabled());
    EXPECT_TRUE(dialog.blockedText().isEmpty());
}

TEST_F(DetailWindowTest, ALotChangeWaitsForThePositionBeforeTheResendGoesOn) {
    open();
    QLineEdit *lot = find("txt_addr2");
    lot->setText(QStringLiteral("736-5"));
    // editingFinished stands in for leaving the lot field. The lot change asks the port for the
    // address's position, with the lot as value 1 of the request.
    emit lot->editingFinished();
    ASSERT_EQ(port.addressRequests.size(), 1);
    EXPECT_EQ(port.addressRequests.first().value(1), QStringLiteral("736-5"));
    EXPECT_TRUE(port.wait); // `orderwait` set for the answer

    // While the position is awaited, resend is refused with the stale-position message and the
    // send timer does not start.
    QTest::mouseClick(find<QPushButton>("btn_resend"), Qt::LeftButton);
    ASSERT_FALSE(boxes.calls().isEmpty());
    EXPECT_EQ(boxes.last().caption, submission::kAddressCaption);
    EXPECT_EQ(boxes.last().text, submission::kPositionStale);
    EXPECT_FALSE(dialog.sendTimer().isActive());

    port.wait = false;
    // The answer's position is applied and one TD7004 is sent. After that, resend starts the timer
    // without a message box.
    dialog.applyAddressAnswer(QStringLiteral("316000"), QStringLiteral("544800"));
    EXPECT_EQ(codesSent().count(QStringLiteral("TD7004")), 1);
    boxes.clear();
    QTest::mouseClick(find<QPushButton>("btn_resend"), Qt::LeftButton);
    EXPECT_TRUE(boxes.calls().isEmpty());
    EXPECT_TRUE(dialog.sendTimer().isActive());
}

TEST_F(DetailWindowTest, TheDistanceLimitBlocksAChangeUnlessThereIsNoLimit) {
    struct Case { QString limit; bool blocked; };
    // The delivery X is 318187 and the store X is 314987 on the same Y, so they are 3200 m apart.
    // A 3000 m limit is exceeded, while a limit of 0 means none.
    for (const Case &c : QList<Case>{{"3000", true}, {"0", false}}) {
        open(QStringLiteral("2"), c.limit, QStringLiteral("318187")); // 3200 m east of the store
        resendAndTick();
        // Boxes are cleared after the resend so only messages caused by the answer are seen.
        boxes.clear();
        dialog.OnPrecheckAnswer({"TD1000", "Y", "", ""});
        // The refusal is said at once; the save, with no order web server here, fails once
        // its request has come back.
        ASSERT_TRUE(WaitUntil([&] { return !boxes.calls().isEmpty(); }, 10000));
        if (c.blocked) {
            EXPECT_EQ(boxes.last().text,
                      QStringLiteral("배달대행 제한 거리를 초과하였습니다.\r[제한거리:3,000m, 전송거리:3,200m]"));
            EXPECT_EQ(dialog.blockedText(), kBlockedOverLimit);
        } else {
            EXPECT_EQ(boxes.last().text, submission::kNotSent); // went on to the save
        }
        dialog.CloseOrderDetail();
    }
}

TEST_F(DetailWindowTest, APrecheckRefusalGivesTheResendBack) {
    open();
    resendAndTick();
    // A "P" answer refuses the change, returns the window to Editable with resend enabled, and
    // shows the refusal in the dialog's alert window.
    dialog.OnPrecheckAnswer({"TD1000", "Y", "", "P"});
    EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::Editable);
    EXPECT_TRUE(find<QPushButton>("btn_resend")->isEnabled());
    auto *alert = dialog.findChild<EventAlertWindow *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->label()->text().contains(kRiderPaying));
}

TEST_F(DetailWindowTest, ARiderMessageGoesToTheRiderAndSaysWhetherItWentOut) {
    dialog.setRiderMessagesOn(true);
    open();
    auto *text = find<QComboBox>("cbx_sawonmsg");
    auto *alert = dialog.findChild<EventAlertWindow *>();
    ASSERT_NE(alert, nullptr);
    // One pass with the link taking the message and one with it refusing. The alert must say sent
    // or not sent to match.
    for (const bool up : {true, false}) {
        SCOPED_TRACE(up);
        rider.linkTakesIt = up;
        rider.sent.clear();
        // The trailing '|' typed here is not part of the text the rider receives.
        text->setEditText(QStringLiteral("빨리 와주세요|"));
        QTest::mouseClick(find<QPushButton>("btn_sawonmsg"), Qt::LeftButton);
        EXPECT_EQ(rider.sent, QStringList{QStringLiteral("010-7777-8888|빨리 와주세요")});
        EXPECT_EQ(alert->label()->text().contains(kRiderMessageSent), up);
        EXPECT_EQ(alert->label()->text().contains(QStringLiteral("전송되지 않았습니다")), !up);
    }
}

TEST_F(DetailWindowTest, ADeliveryUnderWayIsNotCancelledAndThePaymentIsLocked) {
    open(QStringLiteral("3"));
    QCheckBox *card = find<QCheckBox>("chk_card1");
    // Status 3 with settling after pick-up forbidden locks payment. The click leaves the card box
    // unchecked, and the alert explains why.
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_FALSE(card->isChecked());
    auto *alert = dialog.findChild<EventAlertWindow *>();
    EXPECT_TRUE(alert->label()->text().contains(kLockedText));

    // Cancelling a delivery under way is refused with a single box before any confirmation
    // question, and no line reaches the port.
    QTest::mouseClick(find<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    ASSERT_EQ(boxes.calls().size(), 1); // refused before the question
    EXPECT_EQ(boxes.last().caption, kCancelCaption);
    EXPECT_EQ(boxes.last().text, kUnderWay);
    EXPECT_TRUE(port.lines.isEmpty());
}

TEST_F(DetailWindowTest, AResendOrCancelWithTheLinkDownSendsNothing) {
    open();
    // With the link down, both resend and cancellation report it, send nothing and keep the dialog
    // open for answers.
    port.up = false;
    QTest::mouseClick(find<QPushButton>("btn_resend"), Qt::LeftButton);
    ASSERT_FALSE(boxes.calls().isEmpty());
    EXPECT_EQ(boxes.last().text, kNotConnected);
    // Ok is queued in case the cancellation asks its question first, so the box checked next comes
    // from the link check.
    boxes.setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(find<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    EXPECT_EQ(boxes.last().text, kNotConnected);
    EXPECT_TRUE(port.lines.isEmpty());
    EXPECT_TRUE(dialog.isOpenForAnswers());
}

// What an alert window shows a reader: its rich text rendered to plain text.
QString ShownText(const EventAlertWindow *alert) {
    // Rendering the label as rich text turns <br> into line breaks, so markup left as literal text
    // would show up as "<br" in the plain text.
    QTextDocument doc;
    doc.setHtml(alert->label()->text());
    return doc.toPlainText();
}

TEST_F(DetailWindowTest, TheRiderMessageNotSentAlertBreaksItsLineInsteadOfShowingMarkup) {
    rider.linkTakesIt = false;
    dialog.setRiderMessagesOn(true);
    open();
    find<QComboBox>("cbx_sawonmsg")->setEditText(QStringLiteral("빨리 와주세요"));
    QTest::mouseClick(find<QPushButton>("btn_sawonmsg"), Qt::LeftButton);
    const QString shown = ShownText(dialog.findChild<EventAlertWindow *>());
    EXPECT_FALSE(shown.contains(QStringLiteral("<br"))) << shown.toStdString();
    // The two sentences stand on lines of their own.
    QStringList lines;
    // A break may come out as "\n" or as U+2028, so the split accepts both.
    for (const QString &line : shown.split(QRegularExpression(QStringLiteral("[\\n\\x{2028}]"))))
        lines << line.trimmed();
    EXPECT_TRUE(lines.contains(QStringLiteral("배달대행 서버에 연결되어 있지 않아 메세지가 전송되지 않았습니다.")))
        << shown.toStdString();
}

TEST_F(DetailWindowTest, TheRiderMessageListStartsEmptySoNoReadyMadeTextGoesOutUnchosen) {
    dialog.setRiderMessagesOn(true);
    dialog.setRiderPresets({QStringLiteral("빨리 와주세요"), QStringLiteral("전화 주세요")});
    open();
    auto *list = find<QComboBox>("cbx_sawonmsg");
    // Two presets plus a leading empty entry make three items, with the empty one selected.
    ASSERT_EQ(list->count(), 3);
    EXPECT_TRUE(list->currentText().isEmpty());
    QTest::mouseClick(find<QPushButton>("btn_sawonmsg"), Qt::LeftButton);
    EXPECT_TRUE(rider.sent.isEmpty()); // one click sends nothing nobody chose

    // Index 2 is the second preset, because index 0 is the empty entry.
    list->setCurrentIndex(2);
    QTest::mouseClick(find<QPushButton>("btn_sawonmsg"), Qt::LeftButton);
    EXPECT_EQ(rider.sent, QStringList{QStringLiteral("010-7777-8888|전화 주세요")});
    EXPECT_TRUE(list->currentText().isEmpty()); // and after a send the empty entry is back
    // With the empty entry selected again, a further click sends nothing more.
    QTest::mouseClick(find<QPushButton>("btn_sawonmsg"), Qt::LeftButton);
    EXPECT_EQ(rider.sent.size(), 1);
}

TEST_F(DetailWindowTest, ClosingByAnyMeansEndsTheWaitForTheAddressAnswer) {
    // Esc, QWidget::close as from the title bar, and the close button. Each must end the wait for
    // the address answer.
    const std::vector<std::pair<const char *, std::function<void()>>> ways{
        {"Esc", [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"title bar", [&] { dialog.close(); }},
        {"닫 기", [&] { QTest::mouseClick(find<QPushButton>("btn_close"), Qt::LeftButton); }},
    };
    for (const auto &[name, close] : ways) {
        SCOPED_TRACE(name);
        open();
        QLineEdit *lot = find("txt_addr2");
        lot->setText(QStringLiteral("736-5"));
        emit lot->editingFinished();
        ASSERT_TRUE(port.wait); // `orderwait` set for the answer
        close();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(port.wait); // the main window's order entry waits for nothing
    }
}

TEST_F(DetailWindowTest, AnAddressRequestTheLinkDidNotTakeLeavesNothingAwaited) {
    open();
    port.up = false;
    QLineEdit *lot = find("txt_addr2");
    lot->setText(QStringLiteral("736-5"));
    emit lot->editingFinished();
    // The fake port still records the request, but wait stays false, so nothing waits for an
    // answer that will not come.
    EXPECT_EQ(port.addressRequests.size(), 1);
    EXPECT_FALSE(port.wait);
}

TEST_F(DetailWindowTest, AnUnansweredOrCutOffPrecheckGivesTheResendBackWithAWord) {
    // A 50 ms time bound keeps the no-answer case fast.
    dialog.setPrecheckTimeoutMs(50);
    // Each case gives a name, what happens while the pre-check is awaited, and the expected
    // message.
    const std::vector<std::tuple<const char *, std::function<void()>, QString>> cases{
        {"no answer", [] {}, kNoPrecheckAnswer},
        {"link lost", [&] { dialog.onLinkLost(); }, kLinkLost},
    };
    for (const auto &[name, happen, text] : cases) {
        SCOPED_TRACE(name);
        boxes.clear();
        open();
        resendAndTick();
        ASSERT_EQ(dialog.state(), DeliveryDetailDialog::State::AwaitingPrecheck);
        happen();
        ASSERT_TRUE(WaitUntil([&] { return !boxes.calls().isEmpty(); }, 5000));
        EXPECT_EQ(boxes.last().text, text);
        EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::Editable);
        EXPECT_TRUE(find<QPushButton>("btn_resend")->isEnabled());
        // A late answer saves nothing: the store presses "재전송" again.
        dialog.OnPrecheckAnswer({"TD1000", "Y", "", ""});
        EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::Editable);
        dialog.CloseOrderDetail();
    }

    // An answer in hand (still waiting in the inbox) stops the time bound.
    boxes.clear();
    open();
    resendAndTick();
    // Once an answer is marked as arrived, 200 ms, four times the bound, pass with the window
    // still waiting and no message shown.
    dialog.precheckAnswerArrived();
    QTest::qWait(200);
    EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::AwaitingPrecheck);
    EXPECT_TRUE(boxes.calls().isEmpty());
}

TEST_F(DetailWindowTest, ACancellationTheLinkDidNotTakeSaysSoAndKeepsTheRequest) {
    open();
    QSignalSpy changed(&dialog, &DeliveryDetailDialog::requestChanged);
    // The port refuses lines, so the TD1010 is recorded as attempted but reported as not taken.
    port.takesLines = false;
    boxes.setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(find<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    EXPECT_EQ(port.sent(QStringLiteral("TD1010")).size(), 1);
    EXPECT_EQ(boxes.last().caption, kCancelCaption);
    EXPECT_EQ(boxes.last().text, kCancelNotSent);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isOpenForAnswers());
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(rows.rows.at(0)[DeliveryList::ColFee], QStringLiteral("3000")); // as it was

    // Taken: the row shows the cancellation and the window closes.
    port.takesLines = true;
    boxes.setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(find<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    // The second attempt is taken, so the row changes, requestChanged fires once and the window
    // closes.
    EXPECT_EQ(port.sent(QStringLiteral("TD1010")).size(), 2);
    EXPECT_EQ(rows.rows.at(0)[DeliveryList::ColFee], QStringLiteral("0"));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(dialog.isVisible());

    // A request the list no longer shows: nothing sent, and the window says why.
    open();
    // Emptying the list after opening means the cancellation finds no row, and the TD1010 count
    // stays at 2.
    rows.rows.clear();
    boxes.setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(find<QPushButton>("btn_cancel_order"), Qt::LeftButton);
    EXPECT_EQ(port.sent(QStringLiteral("TD1010")).size(), 2);
    EXPECT_EQ(boxes.last().text, kCancelNotListed);
}

TEST_F(DetailWindowTest, RestoringTheWindowDoesNotStopAResendUnderWay) {
    open();
    port.wait = true; // an address answer is awaited: the send timer waits
    QTest::mouseClick(find<QPushButton>("btn_resend"), Qt::LeftButton);
    ASSERT_TRUE(dialog.sendTimer().isActive());
    // Shown again, as when restored from the task bar.
    QShowEvent shown;
    QApplication::sendEvent(&dialog, &shown);
    // A show event neither stops nor restarts the send timer. The dialog stays in Resending with
    // resend disabled.
    EXPECT_TRUE(dialog.sendTimer().isActive());
    EXPECT_EQ(dialog.state(), DeliveryDetailDialog::State::Resending);
    EXPECT_FALSE(find<QPushButton>("btn_resend")->isEnabled());
}

TEST_F(DetailWindowTest, ThePhoneLookupFollowsTheStoresSwitches) {
    QSqlQuery q = tables.query();
    ASSERT_TRUE(ExecLocalQuery(q,
                               QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_ADDR1, M_ADDR2, M_BIGO) "
                                              "VALUES (5, '01099998888', '서울 강남구 역삼동', '777', '경비실')"),
                               QStringLiteral("test:")));
    struct Case { bool customer, memo; QString addr2, shownMemo; };
    // Customer loading alone fills the address and leaves the memo empty. Both switches fill the
    // memo too. The memo switch without customer loading loads nothing.
    for (const Case &c : QList<Case>{{true, false, "777", ""}, {true, true, "777", "경비실"}, {false, true, "", ""}}) {
        SCOPED_TRACE(testing::Message() << c.customer << c.memo);
        dialog.setCustomerAutoLoad(c.customer, c.memo);
        open();
        // The opened row's address and note are cleared so the form is empty before the phone
        // lookup.
        for (const char *name : {"txt_addr1", "txt_addr2", "txt_addr3"})
            find(name)->clear();
        find<QComboBox>("txt_note1")->setEditText(QString());
        QLineEdit *phone = find("txt_tel1");
        // The dashed input matches the stored M_TEL1 01099998888.
        phone->setText(QStringLiteral("010-9999-8888"));
        emit phone->editingFinished();
        EXPECT_EQ(find("txt_addr2")->text(), c.addr2);
        EXPECT_EQ(find<QComboBox>("txt_note1")->currentText(), c.shownMemo);
        dialog.CloseOrderDetail();
    }
}

// --- a change saved at a loopback order server -----------------------------------------

class DetailSaveTest : public DetailWindowTest {
protected:
    void SetUp() override {
        DetailWindowTest::SetUp();
        ASSERT_TRUE(server.isListening());
        // Every request to the loopback server gets a 200 reply reporting one result. The web
        // client's order host is then pointed at the server's port.
        server.setReply(CannedReply{200, R"({"results":"1","records":"1"})"});
        Config webConfig;
        webConfig.setHost(QStringLiteral("order"), QStringLiteral("127.0.0.1"));
        webConfig.setEndpoint(QStringLiteral("order"), 80, server.hostPort());
        web.setConfig(webConfig);
    }
    // A memo change accepted by the pre-check: the save has started.
    void startSave(DeliveryDetailDialog &window) {
        // The fixture's store is copied, so a second dialog has the same identity, position and
        // terms.
        window.setStore(dialog.store());
        DeliveryList::Row row = ListRow(QStringLiteral("261214180237"), QStringLiteral("2"));
        rows.rows = {row};
        ASSERT_TRUE(window.OpenOrderDetail(row));
        window.findChild<QComboBox *>(QStringLiteral("txt_note1"))->setEditText(QStringLiteral("문 앞에 두세요"));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btn_resend")), Qt::LeftButton);
        window.SendTimerTick();
        window.OnPrecheckAnswer({"TD1000", "Y", "", ""});
        // A memo-only change accepted by the pre-check goes straight to saving.
        ASSERT_TRUE(window.saving());
    }
    // The change counts as dispatched once a TD1010 has reached the port.
    bool dispatched() const { return !port.sent(QStringLiteral("TD1010")).isEmpty(); }

    LoopbackHttpServer server;
};

TEST_F(DetailSaveTest, WhileAChangeIsSavedTheWindowCannotBeClosedAndTheChangeGoesOut) {
    QSignalSpy changed(&dialog, &DeliveryDetailDialog::requestChanged);
    startSave(dialog);
    // During the save, close, cancel and resend are disabled and the saving label shows.
    EXPECT_FALSE(find<QPushButton>("btn_close")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btn_cancel_order")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("btn_resend")->isEnabled());
    EXPECT_FALSE(find<QLabel>("lbl_saving")->isHidden());

    // Esc, the title bar's close and the close routine are refused; so is the cancellation.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    dialog.CloseOrderDetail();
    boxes.setNextAnswer(QMessageBox::Ok);
    dialog.CancelOrder();
    // None of the four attempts closed or hid the window.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isOpenForAnswers());

    // With a server here the save succeeds. The server sees one request with key1 "deliveryedit"
    // and the new memo in param31, and a TD1010 for the sale goes out.
    ASSERT_TRUE(WaitUntil([&] { return dispatched(); }, 10000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).item(QStringLiteral("key1")), QStringLiteral("deliveryedit"));
    EXPECT_EQ(server.requests().at(0).item(QStringLiteral("param31")), QStringLiteral("문 앞에 두세요"));
    const QList<QStringList> sent = port.sent(QStringLiteral("TD1010"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).value(2), QStringLiteral("261214180237"));
    EXPECT_NE(sent.at(0).value(10), QStringLiteral("4")); // the change, no cancellation
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(boxes.calls().isEmpty()) << boxes.last().text.toStdString();
}

TEST_F(DetailSaveTest, AChangeBeingSavedFinishesWhenTheWindowGoesAway) {
    auto window = std::make_unique<DeliveryDetailDialog>(clock, port, config, services, rows, rider);
    startSave(*window);
    // Destroying the dialog in the middle of the save must not drop the change. The request still
    // completes and the TD1010 is sent.
    window.reset();
    ASSERT_TRUE(WaitUntil([&] { return dispatched(); }, 10000));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(port.sent(QStringLiteral("TD1010")).at(0).value(2), QStringLiteral("261214180237"));
}

} // namespace
