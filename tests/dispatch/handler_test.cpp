/*
 * Drives DispatchLineHandler directly with single lines and checks where each goes: to a
 * FakeWindows call, to a FakeWriteBacks call, to controller state, or nowhere. The fixture builds
 * a controller for store S100 with an every-day schedule pointed at a FakeDispatchServer. It then
 * builds a handler over that controller, the ManualClock, the windows and the recorder. run()
 * splits text with the real framing and blocks until the handler's coroutine finishes, so every
 * effect is recorded before the next assertion. The tests fix how many fields each code needs
 * before acting and which short forms still pass.
 */
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "fake_dispatch_server.h"
#include "fake_windows.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records each write-back as its name plus the identifying field. That is field 1 for most, field
// 2 for cardRecord and addressCorrected, and the whole line text for delivered.
class FakeWriteBacks : public DispatchWriteBacks {
public:
    QStringList calls;
    QCoro::Task<> dispatchAnswer(const QStringList &f) override { calls << "dispatch " + f.value(1); co_return; }
    QCoro::Task<> duplicateAnswer(const QStringList &f) override { calls << "double " + f.value(1); co_return; }
    QCoro::Task<> denied(const QString &s) override { calls << "deny " + s; co_return; }
    QCoro::Task<> timeChanged(const QString &s, const QString &t) override { calls << "time " + s + " " + t; co_return; }
    QCoro::Task<> riderAssigned(const QStringList &f) override { calls << "rider " + f.value(1); co_return; }
    QCoro::Task<> deliveryStarted(const QStringList &f) override { calls << "start " + f.value(1); co_return; }
    QCoro::Task<> delivered(const DispatchLine &l) override { calls << "done " + l.text; co_return; }
    QCoro::Task<> cardRecord(const QStringList &f) override { calls << "card " + f.value(2); co_return; }
    QCoro::Task<> addressCorrected(const QStringList &f) override { calls << "addr " + f.value(2); co_return; }
};

class DispatchHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.setKoreanTime(QDateTime(QDate(2024, 3, 5), QTime(12, 0)));
        controller = std::make_unique<DispatchController>(clock, nullptr);
        DispatchSession s;
        s.identity.storeid = "S100";
        s.identity.terminalid = "S100-pc";
        // The 02:00 end is earlier than the 09:00 start, so the service hours cross midnight.
        s.schedule = ServiceSchedule{ServiceDays::everyDay(), QTime(9, 0), QTime(2, 0)};
        Config config;
        config.setEndpoint("dispatch", 4040, QStringLiteral("127.0.0.1:%1").arg(server.port()));
        controller->setSession(s, config);
        handler = std::make_unique<DispatchLineHandler>(*controller, clock, windows, &writeBacks, true);
    }
    // QCoro::waitFor blocks until handle() completes, so the recorders are up to date when run()
    // returns.
    void run(const QString &text) {
        DispatchLine line{text, DispatchFraming::SplitFields(text)};
        QCoro::waitFor(handler->handle(line));
    }

    TempHome home;
    FakeDispatchServer server;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    FakeWindows windows;
    FakeWriteBacks writeBacks;
    std::unique_ptr<DispatchController> controller;
    std::unique_ptr<DispatchLineHandler> handler;
};

// Each case sets windows.detail, which shows up as the 0/1 after precheck and address, and expects
// exactly one window call. TD7005's "3,500" arrives as 3500. TD2100 with a fourth field sends 0
// instead of field 2's "1". TD3000's Korean 03:10 on 5 March reaches the window as 18:10 on 4
// March, nine hours earlier.
TEST_F(DispatchHandlerTest, LinesWithoutWebRequestReachTheirWindow) {
    const struct {
        const char *line;
        bool detail;
        QString call;
    } cases[] = {
        {"TD1000|N|D", false, "precheck 0 TD1000,N,D"},
        {"TD1000|Y|5000", true, "precheck 1 TD1000,Y,5000"},
        {"TD1006|312345|", false, "address 0 312345 0"},
        {"TD1006|312345|545678", true, "address 1 312345 545678"},
        {"TD7005|x|3,500|2500", false, "fee 0 3500 2500"},
        {"TD1090|  152000", false, "balance 152000"},
        {"TPHONE1003_1|Y", false, QStringLiteral("alert 직원에게 메세지 전송 직원에게 메세지가 전송되었습니다. 1000")},
        {"TD2001|hello", false, "message TD2001 hello 0"},
        {"TD2100|20 |1", false, "message TD2100 20 1"},
        {"TD2100|20|1|x", false, "message TD2100 20 0"},
        {"TD2101|15", false, "arrival 15"},
        {"TPHONE002_1|01099998888|on my way", false, "message TPHONE002_1 on my way 0 01099998888"},
        {"TD3000|2024-03-05:03:10:00", false, "clock 2024-03-04 18:10:00"},
    };
    for (const auto &c : cases) {
        windows.calls.clear();
        windows.detail = c.detail;
        run(QString::fromUtf8(c.line));
        EXPECT_EQ(windows.calls, QStringList{c.call}) << c.line;
    }
    // TD2101|15 is kept as extra arrival minutes, and TD3000 also set the manual clock to 03:10
    // Korean time.
    EXPECT_EQ(handler->extraArrivalMinutes(), 15);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 5), QTime(3, 10), Clock::korea()));
}

// "TPHONE002_1|0101| " loses its blank text field in the split. The TD3000 here uses a space where
// ':' is expected, and this TD3073 has fewer fields than the handled ones.
TEST_F(DispatchHandlerTest, IgnoredAndIncompleteLinesDoNothing) {
    for (const char *l : {"TD1060|1", "TD1070", "TD1072|x", "TD1077", "XYZ|1", "TPHONE1003_1|N",
                          "TPHONE002_1|0101| ", "TD3000|2024-03-05 03:10:00", "TD3073|S|a|b|c|123456"})
        run(QString::fromLatin1(l));
    EXPECT_TRUE(windows.calls.isEmpty()) << windows.calls.join('\n').toStdString();
    EXPECT_TRUE(writeBacks.calls.isEmpty()) << writeBacks.calls.join('\n').toStdString();
}

// An answer to an address or a fee request clears the controller's order-wait flag.
TEST_F(DispatchHandlerTest, AddressAndFeeAnswersEndTheWait) {
    controller->setOrderWait(true);
    run("TD1006|1|2");
    EXPECT_FALSE(controller->orderWait());
    controller->setOrderWait(true);
    run("TD7005|x|1|2");
    EXPECT_FALSE(controller->orderWait());
}

// The expected calls show each TD1002 emitting a label call and each TD3011 a status call. TD3011
// with fields 5 and 2 shows 2 waiting and 3 assigned, i.e. field 3 minus field 4.
TEST_F(DispatchHandlerTest, CounterSwitchesAndStatusLabel) {
    run("TD1002|1|1|1");
    EXPECT_TRUE(handler->riderMessagesOn());
    run("TD3011|S|x|5|2");
    run("TD1002|0|0|1");
    run("TD3011|S|x|5|2");
    run("TD1002|0|1");   // no field 3: the assigned switch stays
    run("TD3011|S|x|0|0");
    run("TD1002|0|0");
    EXPECT_EQ(windows.calls,
              QStringList({"label 1", QStringLiteral("status 대기:2 / 배정:3"), "label 1",
                           QStringLiteral("status 배정:3"), "label 1", QStringLiteral("status 대기:0 / 배정:0"),
                           "label 0"}));
}

// The text is built left to right and stops at a value it cannot use. An oversized count ends it
// after the waiting part and its separator, and with both switches off it is empty.
TEST(CounterLabelText, BuildsAsFarAsItCanRead) {
    EXPECT_EQ(CounterLabelText(true, false, "5", "-3"), QStringLiteral("대기:0"));
    EXPECT_EQ(CounterLabelText(true, true, "99999999999", "2"), QStringLiteral("대기:2 / "));
    EXPECT_EQ(CounterLabelText(false, false, "5", "2"), QString());
}

// Each write-back code reaches its own write-back, in line order. TD1021 with "no" counts as a
// duplicate answer. The TD1200 carrying "1" in field 4 changes the time without a window message,
// while the one without field 4 also shows its message, hence the single window call.
TEST_F(DispatchHandlerTest, WriteBackCodesGoToTheirWriteBack) {
    run("TD1020|240305140709|ok");
    run("TD1021|240305140709|ok");
    run("TD1021|240305140710|no");
    run("TD1050|240305140711");
    run("TD1200|msg|240305140712|15:30|1");
    run("TD1200|msg|240305140712|15:40");
    run("TD2200|240305140713|01099998888|R7");
    run("T030|240305140714|x|1");
    run("TD3072|S|240305140715|x");
    run("TD5001|S|240305140716|a|b|c|0");
    run("TD3073|S|240305140717|77|A|1411220|B|C");
    EXPECT_EQ(writeBacks.calls,
              QStringList({"dispatch 240305140709", "double 240305140710", "deny 240305140711",
                           "time 240305140712 15:30", "time 240305140712 15:40", "rider 240305140713",
                           "start 240305140714", "done TD3072|S|240305140715|x", "addr 240305140716",
                           "card 240305140717"}));
    EXPECT_EQ(windows.calls, QStringList({"message TD1200 msg 0"}));
}

TEST_F(DispatchHandlerTest, LinesCutShortStopBeforeTheirDecision) {
    // Each line lacks a field its handling decides on: no write-back (no "sendsuccess" for a
    // dispatch answer without its verdict, no post with an empty sale number), no balance of
    // 0, no empty message, no arrival minutes from nothing.
    const char *cutShort[] = {
        "TD1020",          "TD1020|240305140709", "TD1050",        "TD1090",
        "TD1090|  ",       "TD1090|won",          "TD1200|msg",    "TD1200|msg|240305140712",
        "TD2001",          "TD2100",              "TD2101",        "TD2101|many",
        "TD2200|240305140713", "T030|240305140714", "T030|240305140714|x",
        "TD3011|S|x|5",    "TD3071|S",            "TD3072|S",      "TD5001|S",
        "TD5001|S|240305140716|a|b",
    };
    // Both recorders are cleared per line so a failure names the very line that acted.
    for (const char *l : cutShort) {
        windows.calls.clear();
        writeBacks.calls.clear();
        run(QString::fromLatin1(l));
        EXPECT_TRUE(windows.calls.isEmpty()) << l << ": " << windows.calls.join('\n').toStdString();
        EXPECT_TRUE(writeBacks.calls.isEmpty()) << l << ": " << writeBacks.calls.join('\n').toStdString();
    }
    // Neither "TD2101" nor "TD2101|many" set any extra arrival minutes.
    EXPECT_EQ(handler->extraArrivalMinutes(), 0);
}

// Counterpart of the cut-short test: these lines omit only fields the handler treats as optional.
// A missing fee amount shows as 0, a missing second address value as 0, and a negative balance
// passes through unchanged.
TEST_F(DispatchHandlerTest, ShortLinesTheRulesAllowAreStillHandled) {
    const struct {
        const char *line;
        QString windowCall;
        QString writeBack;
    } cases[] = {
        {"TD1020|240305140709|ok", {}, "dispatch 240305140709"},     // no cancellation mark
        {"TD2200|240305140713|01099998888", {}, "rider 240305140713"}, // no second rider field
        {"TD3071|S|240305140715", {}, "done TD3071|S|240305140715"},    // no door payment type
        {"TD5001|S|240305140716|a|b|c", {}, "addr 240305140716"},       // no fourth value
        {"TD1200|msg|240305140712|15:30", "message TD1200 msg 0", "time 240305140712 15:30"},
        {"TD2100|20", "message TD2100 20 0", {}},
        {"TD1090|-500", "balance -500", {}},
        {"TD1006|312345", "address 0 312345 0", {}},
        {"TD7005|x", "fee 0 0 0", {}},
    };
    for (const auto &c : cases) {
        windows.calls.clear();
        writeBacks.calls.clear();
        run(QString::fromUtf8(c.line));
        EXPECT_EQ(windows.calls, c.windowCall.isEmpty() ? QStringList() : QStringList{c.windowCall}) << c.line;
        EXPECT_EQ(writeBacks.calls, c.writeBack.isEmpty() ? QStringList() : QStringList{c.writeBack}) << c.line;
    }
}

// The link must be open (CONN and TD1090 seen by the server) for the handler's reply to reach the
// wire. This TD3073 is answered at once with code, store id, sale number and field 3, and no
// write-back runs. TD9999 then ends the order wait and arms the reconnect timer.
TEST_F(DispatchHandlerTest, OldCardRecordIsAcknowledgedAtOnceAndReconnectIsAsked) {
    controller->start();
    ASSERT_TRUE(WaitUntil([&] { return server.lines(0).size() >= 2; }));
    run("TD3073|S|240305140717|77|A|1411215|B|C");
    ASSERT_TRUE(WaitUntil([&] { return server.lines(0).size() >= 3; }));
    EXPECT_EQ(server.lines(0)[2], "TD3073|S100|240305140717|77\n");
    EXPECT_TRUE(writeBacks.calls.isEmpty());

    controller->setOrderWait(true);
    run("TD9999");
    EXPECT_FALSE(controller->orderWait());
    EXPECT_TRUE(controller->socketConnTimer().isActive());
}

} // namespace
