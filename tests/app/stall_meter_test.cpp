// The event loop's stall meter: it notes how long the loop was held up, and it is made
// only when its switch is set.

#include "app/stall_meter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs the loop for `ms`, and then for `ms` again, so that a tick that came due during a
// hold-up near the end is still seen.
void RunLoopFor(int ms) {
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(StallMeter, NotesTheLongestHoldUpOfTheLoop) {
    StallMeter meter(20);
    QSignalSpy newLargest(&meter, &StallMeter::newLargest);
    RunLoopFor(100);
    EXPECT_GT(meter.ticks(), 0);
    // The loop is held up for 400 ms by one handler.
    QTimer::singleShot(0, [] { QThread::msleep(400); });
    RunLoopFor(150);
    EXPECT_GE(meter.largestMs(), 350);
    ASSERT_FALSE(newLargest.isEmpty());
    EXPECT_EQ(newLargest.last().first().toLongLong(), meter.largestMs());
    // A shorter hold-up later leaves the largest as it was.
    const qint64 largest = meter.largestMs();
    QTimer::singleShot(0, [] { QThread::msleep(100); });
    RunLoopFor(100);
    EXPECT_EQ(meter.largestMs(), largest);
    // Taken, the figure starts again from zero.
    EXPECT_EQ(meter.takeLargest(), largest);
    RunLoopFor(50);
    EXPECT_LT(meter.largestMs(), 350);
}

TEST(StallMeter, MadeOnlyWhenItsSwitchIsSet) {
    qunsetenv("QUENBYPC_STALL_METER");
    QObject owner;
    EXPECT_EQ(StallMeter::fromEnvironment(&owner), nullptr);
    qputenv("QUENBYPC_STALL_METER", "25");
    StallMeter *meter = StallMeter::fromEnvironment(&owner);
    qunsetenv("QUENBYPC_STALL_METER");
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->parent(), &owner);
}

} // namespace
