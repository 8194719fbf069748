/*
 * Sets the real-time clock by splitting the instant's milliseconds since the epoch into seconds
 * and nanoseconds; for example, 1500 ms becomes 1 s and 500000000 ns.
 */
#include "platform/system_clock_setter.h"

#include <time.h>

bool RealSystemClockSetter::setUtc(const QDateTime &utc) {
    if (!utc.isValid())
        return false;
    const qint64 ms = utc.toMSecsSinceEpoch();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
    return clock_settime(CLOCK_REALTIME, &ts) == 0;
}
