#pragma once
// The timing rules of the dispatch link as plain functions of "now": when a lost link is
// restored, which open requests the keep-alive pass reports overdue, which ones the minute
// tick urges, and the reply watchdog's count.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The weekdays on which the agency serves the store. Every day is served unless the
// agency marks it off.
class ServiceDays {
public:
    static ServiceDays everyDay() { return ServiceDays(0x7f); }
    static ServiceDays none() { return ServiceDays(0); }

    bool contains(Qt::DayOfWeek day) const { return (mask_ & bit(day)) != 0; }
    void insert(Qt::DayOfWeek day) { mask_ |= bit(day); }
    void remove(Qt::DayOfWeek day) { mask_ &= quint8(~bit(day)); }
    void set(Qt::DayOfWeek day, bool served) { served ? insert(day) : remove(day); }
    bool operator==(const ServiceDays &) const = default;

private:
    explicit ServiceDays(quint8 mask) : mask_(mask) {}
    static quint8 bit(Qt::DayOfWeek day) { return quint8(1u << (int(day) - 1)); }
    quint8 mask_;
};

// The store's service days and hours (from the store session).
struct ServiceSchedule {
    ServiceDays days = ServiceDays::everyDay();
    QTime start; // ptime1; invalid when the agency's text could not be read
    QTime end;   // ptime2; invalid likewise

    bool servesOn(const QDate &day) const { return days.contains(Qt::DayOfWeek(day.dayOfWeek())); }
};

// A service-hours limit "H:NN" (blanks around it ignored); invalid when it does not read.
QTime ReadServiceTime(const QString &text);

// One row of the open-request list, as far as the link's rules read it.
struct OpenRequestRow {
    QString saleno;
    QString status;
    QString arrival;     // "YYYY-MM-DD HH:NN" (seconds optional)
    QString requestTime; // "YYYY-MM-DD HH:NN:SS"
    QString riderPhone;
    QString amount;      // as shown in the list
    QString paymentType; // "01", "02", "03"
};

// What the link needs of the open-request list; the order issue's list implements it.
class OpenRequestSource {
public:
    virtual ~OpenRequestSource() = default;
    virtual QList<OpenRequestRow> openRequests() const = 0;
};

namespace DispatchRules {

// Reads a list time "YYYY-MM-DD HH:NN[:SS]" as Korean time; invalid when unreadable.
QDateTime ReadListTime(const QString &text);

// True when the store is served on today's Korean date.
bool IsServiceDay(const ServiceSchedule &s, const QDateTime &now);

// After a disconnect: reconnect on a service day when the time of day is later than the
// start or earlier than the end, so the link stays down between end and start inclusive.
// Times that cannot be read hold nothing back.
bool ReconnectAfterDisconnect(const ServiceSchedule &s, const QDateTime &now);

// Keep-alive pass: the sale numbers (trimmed) of rows whose arrival time plus two hours
// lies before now (compared to the second). Rows without a sale number are skipped, and so
// is a row whose arrival time cannot be read (the other rows are still reported).
QStringList OverdueSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now);

// Minute tick: the sale numbers (trimmed) of rows due within 10 minutes (or past), requested
// at least 5 minutes ago (to the minute), whose rider phone has at most 8 digits. Nothing
// when the first row's sale number has at most one character. A row whose times cannot be
// read is skipped.
QStringList UrgeSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now);

} // namespace DispatchRules

// The reply watchdog: started when an address request goes out, counted by one-second
// ticks, reset by any received line. The seventh tick without a line closes the link.
class ReplyWatchdog {
public:
    static constexpr int kTicksBeforeClose = 7;

    // Counts one tick; true when the link is to be closed (the count starts again at 0).
    bool tick();
    void reset() { count_ = 0; }
    int count() const { return count_; }

private:
    int count_ = 0;
};
