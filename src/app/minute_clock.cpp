/*
 * Emits minuteChanged just after each minute boundary of the given Clock. It uses a single-shot
 * timer that is re-armed from the clock's current time on every timeout, so timer drift does not
 * build up across minutes. Nothing fires until start is called.
 */
#include "app/minute_clock.h"

#include "core/clock.h"

MinuteClock::MinuteClock(const Clock &clock, QObject *parent) : QObject(parent), clock_(clock) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Re-arming before the emit means a handler that calls stop() cancels the next minute as
        // well.
        arm();
        emit minuteChanged();
    });
}

int MinuteClock::msToNextMinute(int msOfMinute) {
    // For example, 59,990 gives 10 and 0 gives 60,000.
    const int ms = 60000 - (msOfMinute % 60000);
    return ms <= 0 ? 60000 : ms;
}

void MinuteClock::arm() {
    const QTime t = clock_.now().time();
    // A few milliseconds past the boundary so the new minute is already showing.
    timer_.start(msToNextMinute(t.second() * 1000 + t.msec()) + 5);
}

void MinuteClock::start() { arm(); }

void MinuteClock::stop() { timer_.stop(); }
