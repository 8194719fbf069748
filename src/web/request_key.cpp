/*
 * Turns a date into a decimal key by adding a configured addend to its YYYYMMDD number; the Clock
 * overloads take today's date from the clock.
 */
#include "web/request_key.h"

#include "core/clock.h"
#include "core/config.h"

QString DateKey(const QDate &date, qint64 addend) {
    if (!date.isValid())
        return QString();
    // For example, month 3 and day 7 add 307 to year*10000, and the addend is then added to that
    // sum before it is printed in decimal.
    const qint64 dateNumber =
        static_cast<qint64>(date.year()) * 10000 + date.month() * 100 + date.day();
    return QString::number(dateNumber + addend);
}

QString RequestKey(const QDate &date, const Config &config) {
    return DateKey(date, config.requestKeyAddend());
}

QString RequestKey(const Clock &clock, const Config &config) {
    return RequestKey(clock.today(), config);
}

QString TraceNumber(const QDate &date, const Config &config) {
    return DateKey(date, config.traceNoAddend());
}

QString TraceNumber(const Clock &clock, const Config &config) {
    return TraceNumber(clock.today(), config);
}
