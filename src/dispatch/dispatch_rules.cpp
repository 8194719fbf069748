#include "dispatch/dispatch_rules.h"

#include "core/clock.h"

QTime ReadServiceTime(const QString &text) {
    return QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
}

namespace DispatchRules {

namespace {

QString stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

int digitCount(const QString &text) {
    int n = 0;
    for (const QChar c : text)
        n += c.isDigit() ? 1 : 0;
    return n;
}

} // namespace

QDateTime readListTime(const QString &text) {
    const QString t = text.trimmed();
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime local = QDateTime::fromString(t, QLatin1String(format));
        if (local.isValid())
            return QDateTime(local.date(), local.time(), Clock::korea());
    }
    return {};
}

bool isServiceDay(const ServiceSchedule &s, const QDateTime &now) {
    return s.servesOn(now.toTimeZone(Clock::korea()).date());
}

bool reconnectAfterDisconnect(const ServiceSchedule &s, const QDateTime &now) {
    if (!isServiceDay(s, now))
        return false;
    const QTime time = now.toTimeZone(Clock::korea()).time();
    if (!s.start.isValid() || !s.end.isValid())
        return true;
    return time > s.start || time < s.end;
}

QStringList overdueSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now) {
    QStringList out;
    const QString nowStamp = stamp(now.toTimeZone(Clock::korea()));
    for (const OpenRequestRow &row : rows) {
        const QString saleno = row.saleno.trimmed();
        if (saleno.isEmpty())
            continue;
        const QDateTime arrival = readListTime(row.arrival);
        if (!arrival.isValid())
            continue;
        if (stamp(arrival.addSecs(2 * 3600)) < nowStamp)
            out.append(saleno);
    }
    return out;
}

QStringList urgeSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now) {
    QStringList out;
    if (rows.isEmpty() || rows.first().saleno.size() <= 1)
        return out;
    for (const OpenRequestRow &row : rows) {
        const QDateTime arrival = readListTime(row.arrival);
        QDateTime requested = readListTime(row.requestTime);
        if (!arrival.isValid() || !requested.isValid())
            continue;
        requested.setTime(QTime(requested.time().hour(), requested.time().minute()));
        const bool due = now.secsTo(arrival) <= 600;
        const bool waitedLongEnough = requested.secsTo(now) >= 300;
        if (due && waitedLongEnough && digitCount(row.riderPhone) <= 8)
            out.append(row.saleno.trimmed());
    }
    return out;
}

} // namespace DispatchRules

bool ReplyWatchdog::tick() {
    if (count_ == kTicksBeforeClose - 1) {
        count_ = 0;
        return true;
    }
    ++count_;
    return false;
}
