/*
 * Keeps "now" as Korean time through a fixed millisecond offset added to the machine's UTC
 * instant.
 */
#include "core/clock.h"

QTimeZone Clock::korea() {
    static const QTimeZone zone = [] {
        QTimeZone z("Asia/Seoul");
        // Without zone data the fallback is a fixed UTC+9 zone with no daylight rules.
        return z.isValid() ? z : QTimeZone(9 * 3600);
    }();
    return zone;
}

QDateTime Clock::systemNow() const { return QDateTime::currentDateTimeUtc(); }

QDateTime Clock::now() const { return systemNow().addMSecs(offsetMs_).toTimeZone(korea()); }

void Clock::setServerTime(const QDateTime &serverKoreanTime) {
    // The given wall time is read as Korean whatever its own zone. Example: machine 12:00:00,
    // server 12:00:05, offset 5000 ms.
    QDateTime server(serverKoreanTime.date(), serverKoreanTime.time(), korea());
    offsetMs_ = systemNow().msecsTo(server);
}

void ManualClock::setKoreanTime(const QDateTime &local) {
    instant_ = QDateTime(local.date(), local.time(), korea()).toUTC();
}
