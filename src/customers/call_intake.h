#pragma once
// Taking in a phone call that the caller-ID device reported: the caller's number is read
// from the device's event text, the customer is looked up by any of the five numbers a
// customer may have (a first-time caller becomes a new customer with the next number),
// and the call is recorded in TELLIST. The order entry loads a customer by the number
// typed into its phone field through FindCustomerByMainPhone (the main number only).
// Every value is bound; failing statements are logged by the statement runners.

#include <QDateTime>
#include <QString>

#include <optional>

class LocalTables;

// The caller-ID event read: the device block and the line, both counted from 1 as
// decimal texts, and the caller's number as the device sent it (trimmed).
struct CallerIdReport {
    QString block;
    QString line;
    QString number;
};

// The event text (first character: the line from 0; characters 4 to 23: the number) and
// the block from 0. Nothing when the number has 8 characters or fewer: that is no
// caller's number (an internal line, a withheld number).
std::optional<CallerIdReport> ReadCallerIdEvent(const QString &cidMsg, qint16 blockNum);

// One call as the call list shows it and the order form takes it.
struct IncomingCall {
    QDateTime at;       // when it rang (Korean time)
    QString phone;      // digits only
    QString customerNo; // empty when no customer row could be made for it
    QString addr1, addr2, addr3;
    QString newAddr1, newAddr2;
    QString x = QStringLiteral("0"), y = QStringLiteral("0"); // whole KATEC numbers
    QString memo;

    // The three address lines joined by single blanks, trimmed.
    QString joinedAddress() const;
};

// Looks the caller up by M_TEL1 ... M_TEL5 (the first row found), or registers a new
// customer with the next free number; then records the call in TELLIST, all in one
// transaction over statements prepared once. Nothing when the number holds no digits. A
// failed lookup counts as an unknown number; a customer row that cannot be inserted (or
// written) leaves the call without a customer number (never the number of someone else);
// a failed TELLIST insert is logged and the call is still returned.
std::optional<IncomingCall> RecordIncomingCall(LocalTables &tables, const CallerIdReport &report,
                                               const QDateTime &now);

// The order form a call is taken into.
class CallTarget {
public:
    virtual ~CallTarget() = default;
    // Fills the form with the call when the form is idle (no phone, customer or address
    // in it, no submission on its way); false, nothing changed, otherwise.
    virtual bool takeCallIfIdle(const IncomingCall &call) = 0;
    // Clears the form and fills it with the call; false, nothing changed, when the form
    // takes no input now.
    virtual bool takeCall(const IncomingCall &call) = 0;
};

// A customer found by the main number, as the order form loads it.
struct KnownCustomer {
    QString customerNo;
    QString addr1, addr2, addr3; // trimmed
    QString x, y;                // whole KATEC numbers, "0" when unknown
    QString memo;                // trimmed
};

// The customer whose M_TEL1 is `phone` (digits only); the first row when several are.
std::optional<KnownCustomer> FindCustomerByMainPhone(LocalTables &tables, const QString &phone);

// The lookups above (the caller over the five numbers, the main number; the number is bound
// to each marker), for the test that keeps them on the phone indexes.
const QString &CallerLookupStatement();
const QString &MainPhoneLookupStatement();
// The call row's insert (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1 ... TL_ADDR3, TL_NEWADDR1,
// TL_NEWADDR2, TL_MAPX, TL_MAPY, TL_REGDATE bound in that order), for the benchmark that
// runs the intake's statements on the engine alone.
const QString &CallRowStatement();
