// The order submission: its rules, its refusals with their boxes, the customer record
// and one whole order against agency-sim.

#include "core/clock.h"
#include "core/config.h"
#include "core/display_formats.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/sale_number.h"
#include "customers/customer_table.h"
#include "customers/safe_number.h"
#include "fake_order_dispatch.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "orders/pending_dispatches.h"
#include "orders/submission_rules.h"
#include "support/fake_message_box.h"
#include "support/sim_harness.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "web/web_client.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace submission;

namespace {

// The demo store as the submission sends it.
DispatchStoreInfo DemoStore() {
    // The centre id "gn01" set here is what the sim test later expects as save param4. The
    // position matches the panel settings in SubmissionTest, so the distance checks compare
    // against the same store point.
    DispatchStoreInfo info;
    info.identity.storeid = QStringLiteral("demo");
    info.identity.terminalid = QStringLiteral("demo-pc");
    info.identity.centerid = QStringLiteral("gn01");
    info.profile.company = QStringLiteral("고향집 역삼점");
    info.profile.tel1 = QStringLiteral("02-555-1234");
    info.profile.addr1 = QStringLiteral("서울 강남구 역삼동");
    info.profile.addr2 = QStringLiteral("736-1");
    info.profile.addr3 = QStringLiteral("1층 고향집");
    // The customer point used by the tests, 315100/544500, lies 113 east and 250 south of this
    // point: sqrt(113² + 250²) ≈ 274.35 m, which the sim test expects cut to "274" in param32.
    info.profile.position = StorePosition{QStringLiteral("314987"), QStringLiteral("544750")};
    return info;
}

// Builds each moment in the Korea zone from Clock, so the expected stamps do not depend on the
// zone of the machine running the tests.
QDateTime Korean(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Clock::korea());
}

// --- rules ---------------------------------------------------------------------------

TEST(SubmissionRules, DistanceLimitReadsTheRoundedFieldAndParam32CutsTheLine) {
    // Customer 2150.4 m and 2150.6 m east of the store.
    struct Case { QString x; QString field; bool allowed; };
    // Both customers are more than 2150 m east of a store at x 300000, and the field holds the
    // rounded metres: 2150.4 rounds to 2150, which is allowed, and 2150.6 rounds to 2151, which is
    // refused by a limit of 2150.
    const QList<Case> cases{{QStringLiteral("302150.4"), QStringLiteral("2150"), true},
                            {QStringLiteral("302150.6"), QStringLiteral("2151"), false}};
    for (const Case &c : cases) {
        EXPECT_EQ(DistanceWithinLimit(c.field, QStringLiteral("2150")), c.allowed) << c.x.toStdString();
        // The computed straight line cuts rather than rounds, so both customers give "2150". The
        // refusal of the second case therefore comes only from the rounded field that
        // DistanceWithinLimit reads.
        EXPECT_EQ(StraightLineMetres(c.x, QStringLiteral("545000"), QStringLiteral("300000"), QStringLiteral("545000")),
                  QStringLiteral("2150"));
    }
    // A limit of "0" refuses even 1 m, and an empty limit behaves the same in these two cases: 1 m
    // is refused and 0 m is allowed.
    EXPECT_FALSE(DistanceWithinLimit(QStringLiteral("1"), QStringLiteral("0")));
    EXPECT_FALSE(DistanceWithinLimit(QStringLiteral("1"), QString()));
    EXPECT_TRUE(DistanceWithinLimit(QStringLiteral("0"), QString()));
    EXPECT_TRUE(DistanceWithinLimit(QStringLiteral("99999999999"), QStringLiteral("10"))); // unreadable: skipped
    // On paper "3000" is 297000 m from the store x, yet the expected answer is "0": this
    // coordinate yields no distance rather than a huge one.
    EXPECT_EQ(StraightLineMetres(QStringLiteral("3000"), QStringLiteral("545000"), QStringLiteral("300000"),
                                 QStringLiteral("545000")),
              QStringLiteral("0"));
}

// Each case is the field list of a TD1000 answer. The decision carries an optional refusal text,
// whether to go on to the save, and whether to warn that the deposit is low.
TEST(SubmissionRules, PrecheckAnswer) {
    struct Case { QStringList fields; std::optional<QString> refusal; bool save; bool warn; };
    // "N" with "D" or "X" refuses as closed or not registered. "Y" with "C" in the fourth place
    // sends the order to the store. Otherwise the third field is a balance and the eighth a
    // deposit switch: with the switch at "1", 19999 warns, 20000 does not, and 0 refuses. With the
    // switch at "0", a zero balance still saves.
    const QList<Case> cases{
        {{"TD1000", "N", "D"}, kServiceClosed, false, false},
        {{"TD1000", "N", "X"}, kNotRegistered, false, false},
        {{"TD1000", "Y", "150000", "C"}, kHandleAtStore, false, false},
        {{"TD1000", "Y", "19999", "0", "", "", "", "1"}, std::nullopt, true, true},
        {{"TD1000", "Y", "20000", "0", "", "", "", "1"}, std::nullopt, true, false},
        {{"TD1000", "Y", "0", "0", "", "", "", "1"}, kDepositUsedUp, false, false},
        {{"TD1000", "Y", "0", "0", "", "", "", "0"}, std::nullopt, true, false},
    };
    for (const Case &c : cases) {
        const std::string name = c.fields.join('|').toStdString();
        // An empty optional means the answer could not be read at all, which is distinct from a
        // refusal; every row in the table must be readable.
        const std::optional<PrecheckDecision> decided = DecidePrecheck(c.fields);
        ASSERT_TRUE(decided.has_value()) << name;
        const PrecheckDecision &d = *decided;
        EXPECT_EQ(d.refusal, c.refusal) << name;
        EXPECT_EQ(d.save, c.save) << name;
        EXPECT_EQ(d.lowDepositWarning, c.warn) << name;
    }
    // The balance comes back formatted with a thousands separator: 19999 becomes "19,999".
    EXPECT_EQ(DecidePrecheck({"TD1000", "Y", "19999", "0", "", "", "", "1"})->deposit, QStringLiteral("19,999"));
    // A balance or a deposit switch too large for a number decides nothing: the request is not sent.
    EXPECT_FALSE(DecidePrecheck({"TD1000", "Y", "99999999999", "0", "", "", "", "1"}).has_value());
    EXPECT_FALSE(DecidePrecheck({"TD1000", "Y", "100", "0", "", "", "", "99999999999"}).has_value());
}

TEST(SubmissionRules, ArrivalMoment) {
    struct Case { QDateTime now; int index; QString booking; DelayChoice delay; QDateTime want; };
    // The index chooses how the booking text is read. In the first case, at 23:50 a booking of
    // "00:30" falls on the next day. At 15:00:40 a booking of "15:00" stays at 15:00 today rather
    // than moving a day ahead. With index 0, Minus5 takes 5 from the 15 minutes passed below, so
    // 12:00:10 becomes 12:10:10 with its seconds kept.
    const QList<Case> cases{
        {Korean(2026, 12, 15, 23, 50), 3, "00:30", DelayChoice::Standard, Korean(2026, 12, 16, 0, 30)},
        {Korean(2026, 12, 15, 14, 30), 2, "15:00", DelayChoice::Standard, Korean(2026, 12, 15, 15, 0)},
        {Korean(2026, 12, 15, 15, 0, 40), 2, "15:00", DelayChoice::Standard, Korean(2026, 12, 15, 15, 0)},
        {Korean(2026, 12, 15, 12, 0, 10), 0, "도착시간", DelayChoice::Minus5, Korean(2026, 12, 15, 12, 10, 10)},
    };
    for (const Case &c : cases) {
        // The 15 is the minute count that the delay choice adjusts. The result is an optional,
        // empty when the booking cannot be read.
        const auto got = ArrivalMoment(c.now, c.index, c.booking, 15, c.delay);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(FormatStamp(*got), FormatStamp(c.want)) << c.booking.toStdString();
    }
    // A booking text that is not a time gives no moment, so the caller has nothing to stamp.
    EXPECT_FALSE(ArrivalMoment(Korean(2026, 12, 15, 12, 0), 1, QStringLiteral("soon"), 15, DelayChoice::Standard));
}

// --- the customer record -------------------------------------------------------------

class CustomerRecordTest : public ::testing::Test {
protected:
    // Returns MEMBER rows ordered by number as plain text. The do-while reads a row before calling
    // next, so OpenLocalQuery leaves the query on its first row when it succeeds. A failed or
    // empty query gives an empty list.
    QList<QStringList> rows() {
        QList<QStringList> out;
        QSqlQuery q = tables.query();
        if (OpenLocalQuery(q, QStringLiteral("SELECT M_NO, M_TEL1, M_ADDR1, M_SALENO FROM MEMBER ORDER BY M_NO"),
                           QStringLiteral("test:"))) {
            do {
                out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString()};
            } while (q.next());
        }
        return out;
    }
    // Only the phone, the first address line and the sale number vary; every other field is fixed
    // so the row checks stay short.
    CustomerRecord record(const QString &phone, const QString &addr, const QString &saleno) {
        return CustomerRecord{phone, addr, QStringLiteral("600"), QStringLiteral("101동"), QStringLiteral("315100"),
                              QStringLiteral("544500"), QStringLiteral("벨"), QString(), saleno};
    }
    TempHome home;
    LocalTables tables;
    QDateTime now = Korean(2026, 12, 15, 12, 0);
};

TEST_F(CustomerRecordTest, NewKnownAndShortPhones) {
    // An eight-digit phone is not kept at all: no row is written and the result says so.
    EXPECT_EQ(SaveCustomerRecord(tables, record("1234-5678", "a", "1"), QString(), now), CustomerRecordResult::Skipped);
    EXPECT_TRUE(rows().isEmpty());

    // The phone is stored with its dashes removed, and the first customer gets number 1.
    EXPECT_EQ(SaveCustomerRecord(tables, record("010-2222-3333", "a", "1"), QString(), now),
              CustomerRecordResult::Inserted);
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "01022223333", "a", "1"}}));

    EXPECT_EQ(SaveCustomerRecord(tables, record("010-4444-5555", "b", "2"), QString(), now),
              CustomerRecordResult::Inserted);
    // A known phone found again by its number: its row is refreshed.
    EXPECT_EQ(SaveCustomerRecord(tables, record("01022223333", "c", "3"), QString(), now),
              CustomerRecordResult::Updated);
    // The dashed and undashed forms match the same row, so row 1 is rewritten in place and row 2
    // is left alone.
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "01022223333", "c", "3"}, {"2", "01044445555", "b", "2"}}));

    // The lookup's customer number wins: other rows of that phone go.
    EXPECT_EQ(SaveCustomerRecord(tables, record("010-4444-5555", "d", "4"), QStringLiteral("1"), now),
              CustomerRecordResult::Updated);
    // Passing customer number "1" rewrites row 1 with the new phone and removes row 2, which held
    // that same phone.
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", "01044445555", "d", "4"}}));
}

// --- the class with a fake dispatch port -----------------------------------------------

class SubmissionTest : public ::testing::Test {
public:
    // Members are initialised in declaration order. The clock, dispatch, timer and services are
    // declared before the panel and the submission, so the references handed over here point at
    // objects that are already built.
    SubmissionTest()
        : clock(Korean(2026, 12, 15, 12, 0)), panel(clock, &dispatch, nullptr, nullptr),
          submission(panel, dispatch, timer, clock, services) {
        OrderEntrySettings s;
        s.identity.storeid = QStringLiteral("demo");
        s.identity.terminalid = QStringLiteral("demo-pc");
        s.position = StorePosition{QStringLiteral("314987"), QStringLiteral("544750")};
        panel.setSettings(s);
        SubmissionStore store;
        store.info = DemoStore();
        submission.setStore(store);
        // The source reads the member at each call, so a test can switch the order wait on or off
        // between ticks.
        submission.setOrderWaitSource([this] { return orderWait; });
        // No test starts an event loop for this timer; ticks are driven by hand through
        // SendTimerTick, and only its active state is checked.
        timer.setInterval(1000);
    }
    // Finds an entry field by its object name. The result is null if the panel has no child of
    // that name.
    QLineEdit *edit(const char *name) { return panel.findChild<QLineEdit *>(QLatin1String(name)); }
    bool sendEnabled() { return panel.findChild<QPushButton *>(QStringLiteral("btn_ordersend"))->isEnabled(); }

    // Defaults are a 3000 fee, a 5000 limit and a rounded distance of 280 m. SaveRefusals passes
    // other values to reach the limit refusal.
    void fill(const QString &fee = QStringLiteral("3000"), const QString &limit = QStringLiteral("5000"),
              const QString &distance = QStringLiteral("280")) {
        edit("txt_tel1")->setText(QStringLiteral("010-2222-3333"));
        edit("txt_price1")->setText(QStringLiteral("23000"));
        panel.takeAreaAddress(QStringLiteral("서울 강남구 역삼동"));
        edit("txt_addr2")->setText(QStringLiteral("600"));
        edit("txt_addr3")->setText(QStringLiteral("101동 1203호"));
        // Waits synchronously on the coroutine; the next line then supplies the coordinates as if
        // the server had answered.
        QCoro::waitFor(panel.checkAddressWithoutAlert()); // no geocoder: the dispatch server is asked
        panel.applyAddressAnswer(QStringLiteral("315100"), QStringLiteral("544500"));
        panel.ApplyFeeAnswer(fee, limit);
        // This is the rounded distance field that DistanceWithinLimit reads, not the distance
        // computed from coordinates.
        edit("txt_delivery_space")->setText(distance);
        panel.setFieldText(OrderField::RoadName, QStringLiteral("테헤란로"));
        panel.setFieldText(OrderField::RoadNo, QStringLiteral("152"));
    }
    // StartSubmission and the first tick with no lookup outstanding.
    void startAndTick() {
        // With no order wait outstanding, the start locks the button at once and the first tick
        // does the checks and sends the pre-check.
        submission.StartSubmission();
        EXPECT_FALSE(sendEnabled());
        submission.SendTimerTick();
    }

    TempHome home;
    FakeMessageBoxPresenter boxes;
    ManualClock clock;
    FakeOrderDispatch dispatch;
    // No server is configured: a safe number is not given and the save is not possible.
    Config config;
    web::WebClient web{config, clock};
    SafeNumberService safe{config, clock};
    LocalTables tables;
    PendingDispatches pending{dispatch};
    OrderServices services{web, safe, tables, pending};
    OrderEntryPanel panel;
    QTimer timer;
    OrderSubmission submission;
    bool orderWait = false;
};

// The order wait keeps the submission ticking without sending. After seven counted ticks, the
// eighth gives up with an alert, clears the entry and frees the button.
TEST_F(SubmissionTest, SevenTicksOfWaitingThenTheAlertAndAClearedEntry) {
    fill();
    QSignalSpy alerts(&submission, &OrderSubmission::serverAlertRequested);
    orderWait = true;
    submission.StartSubmission();
    // Starting under a wait sends TD3000 once and starts the timer; no TD1000 goes out while
    // waiting.
    EXPECT_EQ(dispatch.sent(QStringLiteral("TD3000")).size(), 1);
    EXPECT_TRUE(timer.isActive());
    for (int i = 1; i <= 7; ++i) {
        submission.SendTimerTick();
        EXPECT_EQ(submission.sendTickCount(), i);
    }
    EXPECT_TRUE(alerts.isEmpty());
    // The eighth tick is the one that raises the alert and stops the timer.
    submission.SendTimerTick();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.at(0).at(0).toString(), QStringLiteral("배달요청요청"));
    // Plain text: the alert window escapes it and renders its own markup around it.
    EXPECT_EQ(alerts.at(0).at(1).toString(), QStringLiteral("배달대행요청이 실패하였습니다.\n다시 전송하세요."));
    EXPECT_EQ(alerts.at(0).at(2).toInt(), 1500);
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(edit("txt_tel1")->text().isEmpty());
    EXPECT_TRUE(sendEnabled());
    EXPECT_TRUE(dispatch.sent(QStringLiteral("TD1000")).isEmpty());
}

// A second start while the first is still waiting shows the running message and sends nothing
// more. The first submission is left in its Waiting state.
TEST_F(SubmissionTest, ASecondStartIsRefusedAndTheEntryStaysLockedToTheEnd) {
    fill();
    orderWait = true;
    submission.StartSubmission();
    EXPECT_EQ(panel.lock(), OrderEntryPanel::Lock::Submitting);
    submission.StartSubmission();
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().text, kSubmissionRunning);
    EXPECT_EQ(dispatch.sent(QStringLiteral("TD3000")).size(), 1);
    EXPECT_EQ(submission.state(), OrderSubmission::State::Waiting);

    // Lifting the wait lets the next tick build the request from the entry and send the pre-check.
    // The panel stays locked while that answer is out.
    orderWait = false;
    submission.SendTimerTick();
    ASSERT_EQ(submission.state(), OrderSubmission::State::PrecheckSent);
    ASSERT_TRUE(submission.request().has_value());
    EXPECT_EQ(submission.request()->entry.phone, QStringLiteral("010-2222-3333"));
    EXPECT_EQ(panel.lock(), OrderEntryPanel::Lock::Submitting);
    // Losing the link both unlocks the panel and drops the request taken at the tick.
    submission.onLinkLost();
    EXPECT_EQ(panel.lock(), OrderEntryPanel::Lock::None);
    EXPECT_FALSE(submission.request().has_value());
}

TEST_F(SubmissionTest, TickRefusalsGiveTheButtonBack) {
    struct Case { const char *name; std::function<void(SubmissionTest &)> setup; QString caption; QString text; };
    const QList<Case> cases{
        {"stale position",
         [](SubmissionTest &t) {
             // The immediately called lambda copies the current store, switches the position
             // requirement on, and hands the copy back.
             t.submission.setStore([&] {
                 auto s = t.submission.store();
                 s.terms.positionRequired = SendSwitch::on();
                 return s;
             }());
             // Changing the building number after the address was checked leaves the checked
             // position stale.
             t.edit("txt_addr2")->setText(QStringLiteral("601"));
         },
         kAddressCaption, kPositionStale},
        {"store position missing",
         [](SubmissionTest &t) {
             auto s = t.submission.store();
             s.terms.positionRequired = SendSwitch::on();
             // A three-digit store x counts as a missing store position, not as a real coordinate.
             s.info.profile.position.x = "123";
             t.submission.setStore(s);
         },
         kAddressCaption, kStorePositionMissing},
        {"no basic fee", [](SubmissionTest &t) { t.panel.ApplyFeeAnswer("0", "5000"); }, kFeeCaption, kNoBasicFee},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the store, so the original is kept and put back at the end of every
        // pass.
        const SubmissionStore original = submission.store();
        boxes.clear();
        // Clearing the fake's lines makes sent() below see only this case's traffic.
        dispatch.lines.clear();
        fill();
        c.setup(*this);
        startAndTick();
        ASSERT_EQ(boxes.calls().size(), 1);
        EXPECT_EQ(boxes.last().caption, c.caption);
        EXPECT_EQ(boxes.last().text, c.text);
        EXPECT_TRUE(sendEnabled());
        EXPECT_TRUE(dispatch.sent(QStringLiteral("TD1000")).isEmpty());
        // A refusal at the tick returns the submission to Idle as well as freeing the button, so
        // the next case can start again.
        EXPECT_EQ(submission.state(), OrderSubmission::State::Idle);
        submission.setStore(original);
    }
}

TEST_F(SubmissionTest, PrecheckRefusalsAndTheMendedDeadButtons) {
    const QList<QPair<QStringList, QString>> cases{
        {{"TD1000", "N", "D"}, kServiceClosed},
        {{"TD1000", "N", "X"}, kNotRegistered},
        {{"TD1000", "Y", "150000", "C"}, kHandleAtStore},
        {{"TD1000", "Y", "0", "0", "", "", "", "1"}, kDepositUsedUp},
    };
    QSignalSpy deposit(&submission, &OrderSubmission::depositChanged);
    for (const auto &[fields, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        boxes.clear();
        fill();
        startAndTick();
        const auto pre = dispatch.sent(QStringLiteral("TD1000"));
        ASSERT_FALSE(pre.isEmpty());
        // The pre-check line carries the store id, a single space, the three address parts and the
        // checked coordinates, in that order.
        EXPECT_EQ(pre.last(), (QStringList{"TD1000", "demo", " ", "서울 강남구 역삼동", "600", "101동 1203호",
                                           "315100", "544500"}));
        EXPECT_EQ(submission.state(), OrderSubmission::State::PrecheckSent);
        submission.OnPrecheckAnswer(fields);
        ASSERT_EQ(boxes.calls().size(), 1);
        EXPECT_EQ(boxes.last().caption, kRequestCaption);
        EXPECT_EQ(boxes.last().text, text);
        EXPECT_TRUE(sendEnabled());
        EXPECT_EQ(edit("txt_tel1")->text(), QStringLiteral("010-2222-3333"));
    }
    // Across the four refusals, the deposit signal fires only once.
    EXPECT_EQ(deposit.size(), 1);

    // No answer at all: the button comes back with a message.
    boxes.clear();
    // With a 50 ms timeout, the wait below runs the event loop until the timer ends the pre-check
    // without an answer.
    submission.setPrecheckTimeoutMs(50);
    startAndTick();
    // The spy is created after startAndTick, which still catches the signal because finished can
    // only fire once the event loop runs inside wait.
    QSignalSpy done(&submission, &OrderSubmission::finished);
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(boxes.last().text, kNoPrecheckAnswer);
    EXPECT_TRUE(sendEnabled());

    // A lost link while the pre-check is out.
    boxes.clear();
    submission.setPrecheckTimeoutMs(0);
    startAndTick();
    submission.onLinkLost();
    EXPECT_EQ(boxes.last().text, kLinkLost);
    EXPECT_TRUE(sendEnabled());
    // The link loss also clears the fake's wait flag.
    EXPECT_FALSE(dispatch.wait);
    // A late answer after that changes nothing.
    submission.OnPrecheckAnswer({"TD1000", "N", "D"});
    // The answer arrives after the submission has already ended, so no second box is added.
    EXPECT_EQ(boxes.calls().size(), 1);
}

// These cases call SaveAndDispatch directly with the panel's request, skipping the pre-check, so
// only the save-stage checks apply.
TEST_F(SubmissionTest, SaveRefusals) {
    struct Case { const char *name; QString fee, limit, distance, x; QString caption, text; bool cleared; };
    const QList<Case> cases{
        {"over the limit", "3000", "2150", "2151", "315100", kRequestCaption, kOverLimit, true},
        {"position missing", "3000", "5000", "280", "315", kAddressCaption, kPositionStale, false},
        {"save not possible", "3000", "5000", "280", "315100", kRequestCaption, kNotSent, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        fill(c.fee, c.limit, c.distance);
        // Overwriting the checked x with a three-digit value makes the position count as missing,
        // while "315100" keeps the checked value.
        panel.addressForm().draft().x = c.x;
        QCoro::waitFor(submission.SaveAndDispatch(panel.deliveryRequest()));
        ASSERT_EQ(boxes.calls().size(), 1);
        EXPECT_EQ(boxes.last().caption, c.caption);
        EXPECT_EQ(boxes.last().text, c.text);
        // Only the over-limit refusal clears the entry. The other two keep the typed order so it
        // can be sent again after a correction.
        EXPECT_EQ(edit("txt_tel1")->text().isEmpty(), c.cleared);
        EXPECT_TRUE(sendEnabled());
        // No case reaches the hand-over, so no TD1010 line is sent.
        EXPECT_TRUE(dispatch.sent(QStringLiteral("TD1010")).isEmpty());
    }
}

// --- one order against agency-sim ----------------------------------------------------

// A dispatch port over a raw socket to the sim; "TD1010" can be made to fail.
class SimPort : public OrderDispatchPort {
public:
    explicit SimPort(LineClient &c) : client(c) {}
    bool isUp() const override { return true; }
    bool sendLine(const QString &line) override {
        // Only TD1010 lines fail, and they fail by returning false without reaching the socket;
        // every other line is sent.
        if (failDispatch && line.startsWith(QLatin1String("TD1010")))
            return false;
        client.send(line.trimmed());
        return true;
    }
    // Address requests report success without sending anything, so the panel's address check can
    // finish against the sim.
    bool sendAddressRequest(const QString &, const QString &, const QString &) override { return true; }
    // With no order wait, the first tick goes straight to the pre-check.
    bool orderWait() const override { return false; }
    void setOrderWait(bool) override {}
    LineClient &client;
    bool failDispatch = false;
};

TEST(SubmissionSim, PrecheckSaveAndDispatch) {
    TempHome home;
    LocalTables tables;
    SimProcess sim;
    // On failure, the sim's ready line is printed to show why it did not start.
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    LineClient client;
    ASSERT_TRUE(client.connectTo(sim.dispatchPort));
    // Logs in as the demo terminal and waits for a TD1002 line before anything else is sent.
    client.send(QStringLiteral("CONN|demo|demo-pc"));
    ASSERT_FALSE(client.waitFor(QStringLiteral("TD1002")).isEmpty());

    // The config comes from the sim's own file, so the web client and the safe-number service
    // reach the sim.
    const Config config = Config::load(sim.configFile);
    // A real clock is used here, so sale numbers follow real seconds; the second order below must
    // wait for a new one.
    Clock clock;
    web::WebClient web(config, clock);
    SafeNumberService safe(config, clock);
    SimPort port(client);
    FakeMessageBoxPresenter boxes;
    OrderEntryPanel panel(clock, &port, nullptr, nullptr);
    QTimer timer;
    PendingDispatches pending(port);
    OrderSubmission submission(panel, port, timer, clock, OrderServices{web, safe, tables, pending});
    SubmissionStore store;
    store.info = DemoStore();
    submission.setStore(store);
    submission.setOrderWaitSource([] { return false; });

    const auto edit = [&](const char *name) { return panel.findChild<QLineEdit *>(QLatin1String(name)); };
    // One order; `meanwhile` runs once the save has started.
    const auto order = [&](const std::function<void()> &meanwhile = {}) {
        edit("txt_tel1")->setText("010-2222-3333");
        edit("txt_price1")->setText("23000");
        panel.takeAreaAddress("서울 강남구 역삼동");
        edit("txt_addr2")->setText("600");
        edit("txt_addr3")->setText("101동 1203호");
        QCoro::waitFor(panel.checkAddressWithoutAlert());
        panel.applyAddressAnswer("315100", "544500");
        panel.ApplyFeeAnswer("3000", "5000");
        edit("txt_delivery_space")->setText("334");
        panel.setFieldText(OrderField::RoadName, "테헤란로");
        panel.setFieldText(OrderField::RoadNo, "152");
        QSignalSpy done(&submission, &OrderSubmission::finished);
        submission.StartSubmission();
        submission.SendTimerTick();
        // The port only sends. The sim's TD1000 answer is read from the raw client and fed to the
        // submission by hand.
        const QStringList pre = client.waitFor(QStringLiteral("TD1000"));
        EXPECT_EQ(pre.value(1), QStringLiteral("Y"));
        submission.OnPrecheckAnswer(pre);
        // Runs after the answer has started the save, while the panel is still locked for
        // submitting.
        if (meanwhile)
            meanwhile();
        // The save and the hand-over go to the sim over real connections, hence the long wait.
        EXPECT_TRUE(done.wait(20000));
    };

    QSignalSpy submitted(&submission, &OrderSubmission::submitted);
    // The next call is typed while the request is saved (the entry's fields are set the
    // way the address panels set them): the request keeps what was there at the start.
    order([&] {
        // These edits land during the save; the later checks show the request kept the phone and
        // address taken at the tick.
        EXPECT_EQ(panel.lock(), OrderEntryPanel::Lock::Submitting);
        edit("txt_tel1")->setText("010-9999-8888");
        edit("txt_addr3")->setText("다른 집");
        // A zeroed x in the draft would fail the position check if the save still read the panel.
        panel.addressForm().draft().x = "0";
    });
    EXPECT_TRUE(boxes.calls().isEmpty());
    EXPECT_EQ(panel.lock(), OrderEntryPanel::Lock::None);
    ASSERT_EQ(submitted.size(), 1);
    // The submitted signal carries the sale number that the sim's TD1020 answer must echo back.
    const QString saleno = submitted.at(0).at(0).toString();
    EXPECT_EQ(client.waitFor(QStringLiteral("TD1020")), (QStringList{"TD1020", saleno, "ok"}));
    EXPECT_TRUE(edit("txt_tel1")->text().isEmpty());

    std::map<QString, QString> save;
    QStringList dispatched;
    for (const QJsonObject &r : sim.journal()) {
        const QString kind = r.value("kind").toString();
        // Only the deliverysave request and the TD1010 line are picked from the sim's journal; the
        // sim records any violations it found in them.
        if (kind == "http" && r.value("action").toString() == "deliverysave") {
            EXPECT_FALSE(r.contains("violations"));
            // Each item is a two-element array of parameter name and value.
            for (const QJsonValue &pair : r.value("items").toArray())
                save[pair.toArray().at(0).toString()] = pair.toArray().at(1).toString();
        }
        if (kind == "dispatch-in" && r.value("line").toString().startsWith("TD1010")) {
            EXPECT_FALSE(r.contains("violations"));
            dispatched = r.value("line").toString().split('|');
        }
    }
    EXPECT_EQ(save["param3"], saleno);
    EXPECT_EQ(save["param4"], "gn01");
    EXPECT_EQ(save["param14"], "23000");
    EXPECT_EQ(save["param17"], "01");
    // The safe number from the sim goes into param19, and the dispatch line carries the same value
    // at index 20.
    EXPECT_TRUE(save["param19"].startsWith("050"));
    EXPECT_EQ(save["param20"], "010-2222-3333");
    EXPECT_EQ(save["param23"], "101동 1203호");
    EXPECT_EQ(save["param32"], "274"); // the straight line, 274.35 m, cut
    EXPECT_EQ(save["param34"], "5000");
    EXPECT_EQ(save["param35"], "3000");
    EXPECT_EQ(save["param36"], "테헤란로");
    // The test expects param33 to equal param7 from its twelfth character on.
    EXPECT_EQ(save["param33"], save["param7"].mid(11));
    // The dispatch line repeats values from the save: the sale number, param6, the moment in
    // param7 and the safe number.
    ASSERT_EQ(dispatched.size(), 31);
    EXPECT_EQ(dispatched.at(2), saleno);
    EXPECT_EQ(dispatched.at(3), save["param6"]);
    EXPECT_EQ(dispatched.at(18), save["param7"]);
    EXPECT_EQ(dispatched.at(20), save["param19"]);
    // The dispatch line carries the typed rounded distance, 334, while the save's param32 holds
    // the computed 274.
    EXPECT_EQ(dispatched.at(24), "334");
    EXPECT_EQ(dispatched.at(27), "315100");

    // The customer was kept with the safe number.
    QSqlQuery q = tables.query();
    // The customer is looked up by the dashless phone, the form in which it is stored.
    ASSERT_TRUE(OpenLocalQuery(q, "SELECT M_NO, M_ANSIM, M_SALENO FROM MEMBER WHERE M_TEL1 = ?", "test:",
                               {"01022223333"}));
    EXPECT_EQ(q.value(2).toString(), saleno);
    // Releases the query's result before the second order writes to the same tables.
    q.finish();

    // After the hand-over, the request stays pending until the dispatch server answers; it is not
    // listed as undispatched.
    EXPECT_TRUE(pending.isPending(saleno)); // handed over, waiting for the answer
    EXPECT_TRUE(pending.undispatched().isEmpty());

    // Saved, but "TD1010" could not be handed over: the store is told, the entry is free
    // for the next call (another click would save the order twice) and the request
    // waits to be sent again with its own number.
    port.failDispatch = true;
    QSignalSpy saved(&submission, &OrderSubmission::saved);
    // A sale number is the second of the request: the server refuses a second request of the
    // same second as one saved already.
    ASSERT_TRUE(WaitUntil([&] { return SaleNumber::at(clock.now()).text() != saleno; }));
    // The sale number now differs from the first, so the save is not refused as a repeat of the
    // same second.
    order();
    // A saved order that could not be handed over emits saved, not submitted.
    EXPECT_EQ(submitted.size(), 1);
    ASSERT_EQ(saved.size(), 1);
    const QString second = saved.at(0).at(0).toString();
    ASSERT_EQ(boxes.calls().size(), 1);
    EXPECT_EQ(boxes.last().caption, kRequestCaption);
    EXPECT_EQ(boxes.last().text, kSavedNotDispatched);
    EXPECT_TRUE(edit("txt_tel1")->text().isEmpty());
    EXPECT_TRUE(panel.findChild<QPushButton *>("btn_ordersend")->isEnabled());
    // Only the second order is listed as undispatched, under its own sale number.
    EXPECT_EQ(pending.undispatched(), QSet<QString>{second});
    port.failDispatch = false;
    // Resending uses the kept line, so the sim answers with TD1020 for that same sale number.
    ASSERT_TRUE(pending.resend(second));
    const QStringList again = client.waitFor(QStringLiteral("TD1020"));
    EXPECT_EQ(again.value(1), second);
    EXPECT_TRUE(sim.stop());
}

} // namespace
