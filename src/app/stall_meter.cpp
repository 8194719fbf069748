/*
 * Measures event-loop stalls with one repeating timer. Each tick compares the elapsed time with
 * the due time set at the previous tick and keeps the largest lateness seen. takeLargest reads
 * that value and resets it.
 */
#include "app/stall_meter.h"

#include <cstdio>

StallMeter::StallMeter(int intervalMs, QObject *parent) : QObject(parent), intervalMs_(qMax(1, intervalMs)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs_);
    connect(&timer_, &QTimer::timeout, this, &StallMeter::tick);
    clock_.start();
    // The first tick is due one interval after construction.
    due_ = intervalMs_;
    timer_.start();
}

void StallMeter::tick() {
    const qint64 now = clock_.elapsed();
    // For example, with a 50 ms interval, due at 50 and ticking at 130, lateness is 80 and the
    // next due time becomes 180.
    const qint64 late = now - due_;
    ++ticks_;
    // The due time is based on the actual tick time, so one stall is counted once and is not
    // carried into later ticks.
    due_ = now + intervalMs_;
    if (late > largestMs_) {
        largestMs_ = late;
        emit newLargest(late);
    }
}

qint64 StallMeter::takeLargest() {
    const qint64 largest = largestMs_;
    largestMs_ = 0;
    return largest;
}

StallMeter *StallMeter::fromEnvironment(QObject *parent) {
    if (!qEnvironmentVariableIsSet("QUENBYPC_STALL_METER"))
        return nullptr;
    bool ok = false;
    const int interval = qEnvironmentVariableIntValue("QUENBYPC_STALL_METER", &ok);
    // A value that is not a number, or is zero or negative, falls back to 50 ms.
    auto *meter = new StallMeter(ok && interval > 0 ? interval : 50, parent);
    QObject::connect(meter, &StallMeter::newLargest, meter, [meter](qint64 ms) {
        std::fprintf(stderr, "stall-meter largest %lld ms at %lld ms\n", static_cast<long long>(ms),
                     static_cast<long long>(meter->clock_.elapsed()));
        // Flushed so each line appears even if the run is killed.
        std::fflush(stderr);
    });
    return meter;
}
