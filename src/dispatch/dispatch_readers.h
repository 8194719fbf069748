#pragma once
// Readers for the lines the dispatch server sends, by field number (field 0 is the code;
// numbers count only non-empty fields). A field the line does not have reads as empty.
// Each reader takes what its handler needs and nothing more; later fields are ignored.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace DispatchRead {

// Field n of the line, or empty when the line is shorter.
QString Field(const QStringList &fields, int n);

// The first field the handling of this line's code decides on that the line lacks (for the
// balance and the extra minutes: that holds no digits), or nothing when the line may be
// handled. Fields that have a stated default or whose absence is itself a meaning (the
// cancellation mark of TD1020, the silent marks, the third switch of TD1002, the fourth
// value of TD5001, the door payment type of TD3071/TD3072) are not asked for.
std::optional<int> MissingField(const QStringList &fields);

struct PrecheckAnswer {        // TD1000
    bool refused = false;      // field 1 "N"
    bool closedForDay = false; // refused with field 2 "D" (else: store not registered)
    QString balance;           // accepted: field 2
    QString handling;          // accepted: field 3 ("C" store handles it, "P" staff busy)
    bool prepaidStore = false; // accepted: field 7 "1"
};
PrecheckAnswer ReadPrecheckAnswer(const QStringList &f);

struct FeatureSwitches {        // TD1002; a switch is on when its field is "1"
    bool riderMessages = false; // DigitsOrDefault(field 1, "0"): messages to riders allowed
    bool showWaiting = false;   // field 2
    bool showAssigned = false;  // field 3 (only when hasAssigned)
    bool hasAssigned = false;
    bool showCounters() const { return showWaiting || (hasAssigned && showAssigned); }
};
FeatureSwitches ReadFeatureSwitches(const QStringList &f);

bool RiderMessageDelivered(const QStringList &f); // TPHONE1003_1: field 1 "Y"

struct Coordinates {           // TD1006
    QString x, y;              // digits, "0" when missing
};
Coordinates ReadCoordinates(const QStringList &f);

struct DispatchAnswer {        // TD1020
    QString saleno;
    bool failed = false;       // field 2 "no"
    bool cancellation = false; // field 3 "4"
};
DispatchAnswer ReadDispatchAnswer(const QStringList &f);

struct DuplicateAnswer {       // TD1021
    QString saleno;
    bool duplicate = false;    // field 2 "no"
};
DuplicateAnswer ReadDuplicateAnswer(const QStringList &f);

QString DeniedSaleno(const QStringList &f); // TD1050: field 1

// TD1090: the balance in won; nothing for a number out of range.
std::optional<int> Balance(const QStringList &f);

struct TimeChange {            // TD1200
    QString text, saleno, newTime;
    bool silent = false;       // exactly five fields and field 4 "1"
};
TimeChange ReadTimeChange(const QStringList &f);

QString AgencyText(const QStringList &f); // TD2001: field 1

struct Delay {                 // TD2100
    QString minutes;           // field 1 ("0" none); trimmed when silent
    bool silent = false;       // exactly three fields and field 2 "1"
};
Delay ReadDelay(const QStringList &f);

std::optional<int> ExtraMinutes(const QStringList &f); // TD2101: TryToInt(field 1)

struct RiderAssigned {         // TD2200
    QString saleno, riderPhone, riderField;
};
RiderAssigned ReadRiderAssigned(const QStringList &f);

struct FeeAnswer {             // TD7005
    QString fee;               // DigitsOrDefault(field 2, "0")
    QString limit;             // DigitsOrDefault(field 3, "0")
};
FeeAnswer ReadFeeAnswer(const QStringList &f);

struct RiderMessage {          // TPHONE002_1
    QString riderPhone, text;
};
RiderMessage ReadRiderMessage(const QStringList &f);

struct DeliveryStarted {       // T030
    QString saleno, state;     // state field 3: "1" the rider has set off
};
DeliveryStarted ReadDeliveryStarted(const QStringList &f);

// TD3000: field 1 trimmed, 19 characters "YYYY-MM-DD:HH:NN:SS", read as Korean time
// (the returned value carries the Korean zone); nothing when it cannot be read.
std::optional<QDateTime> ReadServerTime(const QStringList &f);

struct Counters {              // TD3011
    QString inProgress;        // field 3
    QString waiting;           // field 4
};
Counters ReadCounters(const QStringList &f);

struct Delivered {             // TD3071, TD3072
    QString code, saleno;
    QString paymentType;       // field 23: "C" card, "A" prepaid, "K" cash
};
Delivered ReadDelivered(const QStringList &f);

struct CardRecord {            // TD3073: fields 2 to 7
    QString f2, f3, f4, f5, f6, f7;
    // Field 5 has at least 7 characters.
    bool readable() const { return f5.size() >= 7; }
    // An approval before 22 November 2014 (first six characters of field 5 below 141122):
    // acknowledged at once without being logged.
    bool beforeLogging() const;
};
CardRecord ReadCardRecord(const QStringList &f);

struct AddressCorrection {     // TD5001
    QString saleno;            // field 2 trimmed
    QString addr1, addr2, addr3; // fields 3, 4, 5 trimmed
    QString fourth;            // DigitsOrDefault(field 6, "0")
};
AddressCorrection ReadAddressCorrection(const QStringList &f);

} // namespace DispatchRead
