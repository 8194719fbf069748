#include "dispatch/dispatch_inbox.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

DispatchLine line(const QString &code, const QString &delayMs) { return {code + "|" + delayMs, {code, delayMs}}; }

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

    inbox.post(line("TD1020", "60"));
    // The first line waits on its write-back; the window goes on and more lines arrive.
    EXPECT_TRUE(inbox.busy());
    EXPECT_EQ(handler.events, QStringList({"start TD1020"}));
    inbox.post(line("TD2200", "5"));
    inbox.post(line("BAD", "0"));
    inbox.post(line("T030", "0"));
    EXPECT_EQ(inbox.pending(), 3);

    ASSERT_TRUE(waitUntil([&] { return done.size() == 4; }));
    EXPECT_EQ(handler.events, QStringList({"start TD1020", "end TD1020", "start TD2200", "end TD2200",
                                           "start BAD", "start T030", "end T030"}));
    EXPECT_EQ(done, QStringList({"TD1020", "TD2200", "BAD", "T030"}));
    EXPECT_FALSE(inbox.busy());

    // A line after the queue ran dry starts handling again at once.
    inbox.post(line("TD1090", "0"));
    EXPECT_EQ(handler.events.last(), "end TD1090");
}

TEST(DispatchInbox, GoingAwayWhileALineWaitsIsSafe) {
    TempHome home;
    SlowHandler handler;
    auto *inbox = new DispatchInbox;
    inbox->setHandler(&handler);
    inbox->post(line("TD1020", "30"));
    inbox->post(line("TD2200", "0"));
    delete inbox;
    ASSERT_TRUE(waitUntil([&] { return handler.events.contains("end TD1020"); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(handler.events.contains("start TD2200"));
}

} // namespace
