#pragma once
// The timing rules of the dispatch link as plain functions of "now": when a lost link is
// restored, which open requests the keep-alive pass reports overdue, which ones the minute
// tick urges, and the reply watchdog's count.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The store's service days and hours (from the store session).
struct ServiceSchedule {
    // Service flags by weekday, Sunday first ("0": no service that day).
    QString sunday, monday, tuesday, wednesday, thursday, friday, saturday;
    QString ptime1; // "HH:NN"
    QString ptime2; // "HH:NN"

    QString flagFor(const QDate &day) const;
};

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
QDateTime readListTime(const QString &text);

// True when today's service flag is not "0".
bool isServiceDay(const ServiceSchedule &s, const QDateTime &now);

// After a disconnect: reconnect on a service day when the time of day is later than ptime1
// or earlier than ptime2, so the link stays down between ptime2 and ptime1 inclusive.
// Times that cannot be read hold nothing back.
bool reconnectAfterDisconnect(const ServiceSchedule &s, const QDateTime &now);

// Keep-alive pass: the sale numbers (trimmed) of rows whose arrival time plus two hours
// lies before now (compared to the second). Rows without a sale number are skipped, and so
// is a row whose arrival time cannot be read (the other rows are still reported).
QStringList overdueSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now);

// Minute tick: the sale numbers (trimmed) of rows due within 10 minutes (or past), requested
// at least 5 minutes ago (to the minute), whose rider phone has at most 8 digits. Nothing
// when the first row's sale number has at most one character. A row whose times cannot be
// read is skipped.
QStringList urgeSalenos(const QList<OpenRequestRow> &rows, const QDateTime &now);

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
