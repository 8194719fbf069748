#include "dispatch/dispatch_inbox.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

DispatchLine Line(const QString &code, const QString &delayMs) { return {code + "|" + delayMs, {code, delayMs}}; }

// Records when each line's handling starts and ends; field 1 is how long it waits.
class SlowHandler : public DispatchHandler {
public:
    QStringList events;
    QCoro::Task<> handle(const DispatchLine &l) override {
        events << "start " + l.code();
        if (l.code() == "BAD")
            throw std::runtime_error("unreadable");
        const int ms = l.fields.value(1).toInt();
        if (ms > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(std::chrono::milliseconds(ms));
            co_await timer;
        }
        events << "end " + l.code();
    }
};

TEST(DispatchInbox, HandlesLinesStrictlyOneAfterAnother) {
    TempHome home;
    SlowHandler handler;
    DispatchInbox inbox;
    inbox.setHandler(&handler);
    QStringList done;
    QObject::connect(&inbox, &DispatchInbox::handled, [&](const QString &code) { done << code; });

    inbox.post(Line("TD1020", "60"));
    // The first line waits on its write-back; the window goes on and more lines arrive.
    EXPECT_TRUE(inbox.busy());
    EXPECT_EQ(handler.events, QStringList({"start TD1020"}));
    inbox.post(Line("TD2200", "5"));
    inbox.post(Line("BAD", "0"));
    inbox.post(Line("T030", "0"));
    EXPECT_EQ(inbox.pending(), 3);

    ASSERT_TRUE(WaitUntil([&] { return done.size() == 4; }));
    EXPECT_EQ(handler.events, QStringList({"start TD1020", "end TD1020", "start TD2200", "end TD2200",
                                           "start BAD", "start T030", "end T030"}));
    EXPECT_EQ(done, QStringList({"TD1020", "TD2200", "BAD", "T030"}));
    EXPECT_FALSE(inbox.busy());

    // A line after the queue ran dry starts handling again at once.
    inbox.post(Line("TD1090", "0"));
    EXPECT_EQ(handler.events.last(), "end TD1090");
}

TEST(DispatchInbox, GoingAwayWhileALineWaitsIsSafe) {
    TempHome home;
    SlowHandler handler;
    auto *inbox = new DispatchInbox;
    inbox->setHandler(&handler);
    inbox->post(Line("TD1020", "30"));
    inbox->post(Line("TD2200", "0"));
    delete inbox;
    ASSERT_TRUE(WaitUntil([&] { return handler.events.contains("end TD1020"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(handler.events.contains("start TD2200"));
}

// Holds the first line's handling until released; records every line handled.
class GatedHandler : public DispatchHandler {
public:
    QStringList handled;
    QTimer gate; // the first line waits for its timeout
    QCoro::Task<> handle(const DispatchLine &l) override {
        if (handled.isEmpty() && !released) {
            gate.setSingleShot(true);
            gate.start(std::chrono::hours(1));
            co_await gate;
        }
        handled << l.text;
    }
    void release() {
        released = true;
        gate.start(0); // wakes the waiting line on the next turn of the event loop
    }
    bool released = false;
};

TEST(DispatchInbox, ReSentLineStillWaitingIsDroppedOnce) {
    TempHome home;
    GatedHandler handler;
    DispatchInbox inbox;
    inbox.setHandler(&handler);
    inbox.post({"TD1020|A|ok", {"TD1020", "A", "ok"}}); // being handled: a copy of it may wait
    inbox.post({"TD1020|A|ok", {"TD1020", "A", "ok"}});
    inbox.post({"TD2200|A|010", {"TD2200", "A", "010"}});
    inbox.post({"TD1020|A|ok", {"TD1020", "A", "ok"}});   // the waiting copy: dropped
    inbox.post({"TD2200|A|010", {"TD2200", "A", "010"}}); // dropped
    inbox.post({"TD2200|A|011", {"TD2200", "A", "011"}}); // differs: kept
    EXPECT_EQ(inbox.pending(), 3);
    EXPECT_EQ(inbox.droppedDuplicates(), 2);
    handler.release();
    ASSERT_TRUE(WaitUntil([&] { return !inbox.busy(); }));
    EXPECT_EQ(handler.handled, QStringList({"TD1020|A|ok", "TD1020|A|ok", "TD2200|A|010", "TD2200|A|011"}));
    // Once handled, the same line is new again.
    inbox.post({"TD2200|A|010", {"TD2200", "A", "010"}});
    EXPECT_EQ(handler.handled.last(), "TD2200|A|010");
}

// A message people type is never merged with an equal one still waiting: "네" twice is two.
TEST(DispatchInbox, EqualMessagesStillWaitingAreAllKept) {
    TempHome home;
    GatedHandler handler;
    DispatchInbox inbox;
    inbox.setHandler(&handler);
    inbox.post({"TD1090|100", {"TD1090", "100"}}); // being handled
    const QList<DispatchLine> messages{{"TPHONE002_1|0105|네", {"TPHONE002_1", "0105", "네"}},
                                       {"TD2001|알림", {"TD2001", "알림"}}};
    for (const DispatchLine &m : messages) {
        inbox.post(m);
        inbox.post(m);
    }
    EXPECT_EQ(inbox.pending(), 4);
    EXPECT_EQ(inbox.droppedDuplicates(), 0);
    handler.release();
    ASSERT_TRUE(WaitUntil([&] { return !inbox.busy(); }));
    EXPECT_EQ(handler.handled, QStringList({"TD1090|100", "TPHONE002_1|0105|네", "TPHONE002_1|0105|네",
                                            "TD2001|알림", "TD2001|알림"}));
}

TEST(DispatchInbox, FullQueueDropsTheOldestStatusLinesAndKeepsReceiving) {
    TempHome home;
    GatedHandler handler;
    DispatchInbox inbox;
    inbox.setHandler(&handler);
    inbox.post({"TD1020|first|ok", {"TD1020", "first", "ok"}}); // held
    const auto order = [](int n) {
        const QString sale = QString::number(240305000000LL + n);
        return DispatchLine{"TD2200|" + sale + "|010", {"TD2200", sale, "010"}};
    };
    const auto balance = [](int n) {
        return DispatchLine{"TD1090|" + QString::number(n), {"TD1090", QString::number(n)}};
    };
    // Status lines first, then order lines up to the bound.
    const int statusLines = 10;
    for (int i = 0; i < statusLines; ++i)
        inbox.post(balance(i));
    for (int i = 0; i < DispatchInbox::kMaxPending - statusLines; ++i)
        inbox.post(order(i));
    ASSERT_EQ(inbox.pending(), DispatchInbox::kMaxPending);
    EXPECT_EQ(inbox.droppedForRoom(), 0);

    // Past the bound: the oldest status lines go first, in order.
    for (int i = 0; i < statusLines; ++i)
        inbox.post(order(100000 + i));
    EXPECT_EQ(inbox.pending(), DispatchInbox::kMaxPending);
    EXPECT_EQ(inbox.droppedForRoom(), statusLines);
    // No status line left: the oldest line of any kind makes room, and the newest is kept.
    inbox.post(balance(999));
    EXPECT_EQ(inbox.pending(), DispatchInbox::kMaxPending);
    EXPECT_EQ(inbox.droppedForRoom(), statusLines + 1);

    handler.release();
    ASSERT_TRUE(WaitUntil([&] { return !inbox.busy(); }));
    ASSERT_EQ(handler.handled.size(), DispatchInbox::kMaxPending + 1);
    EXPECT_EQ(handler.handled.first(), "TD1020|first|ok");
    EXPECT_EQ(handler.handled.at(1), order(1).text); // order(0) was the oldest when none was a status line
    EXPECT_FALSE(handler.handled.contains(balance(0).text));
    EXPECT_EQ(handler.handled.last(), balance(999).text);
}

TEST(DispatchInbox, LongLinesAreBoundedByTheirTextToo) {
    TempHome home;
    GatedHandler handler;
    DispatchInbox inbox;
    inbox.setHandler(&handler);
    inbox.post({"TD1020|first|ok", {"TD1020", "first", "ok"}}); // held
    const qsizetype lineChars = 60 * 1024; // near the longest line the framing hands on
    const int lines = int(DispatchInbox::kMaxPendingChars / lineChars) * 3;
    for (int i = 0; i < lines; ++i) {
        const QString text = QStringLiteral("TD2001|%1|").arg(i) + QString(lineChars, QLatin1Char('x'));
        inbox.post({text, DispatchFraming::SplitFields(text)});
        ASSERT_LE(inbox.pendingChars(), DispatchInbox::kMaxPendingChars) << i;
    }
    EXPECT_LT(inbox.pending(), lines);
    EXPECT_EQ(inbox.droppedForRoom(), lines - inbox.pending());
    handler.release();
    ASSERT_TRUE(WaitUntil([&] { return !inbox.busy(); }));
    EXPECT_EQ(inbox.pendingChars(), 0);
    // The newest lines were kept, in order.
    EXPECT_TRUE(handler.handled.last().startsWith(QStringLiteral("TD2001|%1|").arg(lines - 1)));
}

} // namespace
