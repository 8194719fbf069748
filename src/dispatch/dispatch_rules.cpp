/*
 * Implements the link's timing rules as functions of a given "now". List and service times are
 * read into Korean time, and the service days and hours decide reconnection. Open-request rows are
 * filtered for the overdue and urge reports by comparing their arrival and request times with now.
 * The reply watchdog keeps a single tick count.
 */
#include "dispatch/dispatch_rules.h"

#include "core/clock.h"

QTime ReadServiceTime(const QString &text) {
    return QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
}

namespace DispatchRules {

namespace {

QString Stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

int DigitCount(const QString &text) {
    int n = 0;
    for (const QChar c : text)
        n += c.isDigit() ? 1 : 0;
    return n;
}

} // namespace

QDateTime ReadListTime(const QString &text) {
    const QString t = text.trimmed();
    // The format with seconds is tried first, and the date and time read are placed in the Korean
    // zone whatever the machine's zone is.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime local = QDateTime::fromString(t, QLatin1String(format));
        if (local.isValid())
            return QDateTime(local.date(), local.time(), Clock::korea());
    }
    return {};
}

bool IsServiceDay(const ServiceSchedule &s, const QDateTime &now) {
    return s.servesOn(now.toTimeZone(Clock::korea()).date());
}

bool ReconnectAfterDisconnect(const ServiceSchedule &s, const QDateTime &now) {
    if (!IsServiceDay(s, now))
        return false;
    const QTime time = now.toTimeZone(Clock::korea()).time();
    if (!s.start.isValid() || !s.end.isValid())
        return true;
    // Hours may span midnight. With start 10:00 and end 02:00, 23:00 passes the first test and
    // 01:00 the second, while 05:00 passes neither and the link stays down.
    return time > s.start || time < s.end;
}

QStringList OverdueSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now) {
    QStringList out;
    const QString nowStamp = Stamp(now.toTimeZone(Clock::korea()));
    for (const OpenRequestRow &row : rows) {
        const QString saleno = row.saleno.trimmed();
        if (saleno.isEmpty())
            continue;
        const QDateTime arrival = ReadListTime(row.arrival);
        if (!arrival.isValid())
            continue;
        // Both stamps are Korean time in a fixed-width form, so text order is time order. An
        // arrival at 13:05 gives 15:05:00, which is overdue from a now of 15:05:01.
        if (Stamp(arrival.addSecs(2 * 3600)) < nowStamp)
            out.append(saleno);
    }
    return out;
}

QStringList UrgeSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now) {
    QStringList out;
    if (rows.isEmpty() || rows.first().saleno.size() <= 1)
        return out;
    for (const OpenRequestRow &row : rows) {
        const QDateTime arrival = ReadListTime(row.arrival);
        QDateTime requested = ReadListTime(row.requestTime);
        if (!arrival.isValid() || !requested.isValid())
            continue;
        // Seconds are dropped, so a request at 12:03:45 counts from 12:03:00 and is urged from
        // 12:08:00 on.
        requested.setTime(QTime(requested.time().hour(), requested.time().minute()));
        const bool due = now.secsTo(arrival) <= 600;
        const bool waitedLongEnough = requested.secsTo(now) >= 300;
        if (due && waitedLongEnough && DigitCount(row.riderPhone) <= 8)
            out.append(row.saleno.trimmed());
    }
    return out;
}

} // namespace DispatchRules

bool ReplyWatchdog::tick() {
    // The count runs from 0 to 6. The seventh tick after a reset finds 6, returns true and starts
    // over.
    if (count_ == kTicksBeforeClose - 1) {
        count_ = 0;
        return true;
    }
    ++count_;
    return false;
}
