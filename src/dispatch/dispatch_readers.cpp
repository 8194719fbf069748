/*
 * Reads fields out of received dispatch lines, already split at "|" with the code at index 0.
 * Field gives an empty string for any index outside the line, so each reader returns a value even
 * from a short line. MissingField is the check that rejects lines too short for the fields read.
 * Several readers compare with Is against an exact literal, so a blank or a different case reads
 * as false.
 */
#include "dispatch/dispatch_readers.h"

#include "core/numbers.h"
#include "core/clock.h"

namespace DispatchRead {

namespace {
bool Is(const QString &text, const char *literal) { return text == QLatin1String(literal); }
} // namespace

QString Field(const QStringList &fields, int n) { return n >= 0 && n < fields.size() ? fields.at(n) : QString(); }

// Returns the index found wanting: the line's length when fields are missing, or the last index
// when that number holds no digits. "TD3011|a|b|c" has four fields but needs index 4, and gives 4;
// "TD1090|" has index 1 but it is empty, and gives 1. Codes not listed always pass.
std::optional<int> MissingField(const QStringList &f) {
    struct Need {
        const char *code;
        int lastField;    // every field up to this one is read
        bool numberLast;  // the last one is a number and must hold digits
    };
    // A sale number read from a short line would be posted empty or be another field;
    // a missing answer or amount would be taken as success or as a balance of 0.
    static const Need needs[] = {
        {"TD1020", 2, false}, // sale number, "no" or not
        {"TD1050", 1, false}, // sale number
        {"TD1090", 1, true},  // balance
        {"TD1200", 3, false}, // text, sale number, new time
        {"TD2001", 1, false}, // text
        {"TD2100", 1, false}, // minutes of delay
        {"TD2101", 1, true},  // extra minutes
        {"TD2200", 2, false}, // sale number, rider phone
        {"T030", 3, false},   // sale number, rider, state
        {"TD3011", 4, false}, // requests in progress, still waiting
        {"TD3071", 2, false}, // sale number
        {"TD3072", 2, false},
        {"TD5001", 5, false}, // sale number, address parts 1 to 3
    };
    const QString code = Field(f, 0);
    for (const Need &n : needs) {
        if (code != QLatin1String(n.code))
            continue;
        if (f.size() <= n.lastField)
            return int(f.size());
        if (n.numberLast && DigitsOnly(IntegerPart(Field(f, n.lastField))).isEmpty())
            return n.lastField;
        return std::nullopt;
    }
    return std::nullopt;
}

PrecheckAnswer ReadPrecheckAnswer(const QStringList &f) {
    PrecheckAnswer a;
    a.refused = Is(Field(f, 1), "N");
    if (a.refused) {
        a.closedForDay = Is(Field(f, 2), "D");
    } else {
        a.balance = Field(f, 2);
        a.handling = Field(f, 3);
        a.prepaidStore = Is(Field(f, 7), "1");
    }
    return a;
}

FeatureSwitches ReadFeatureSwitches(const QStringList &f) {
    FeatureSwitches s;
    s.riderMessages = Is(DigitsOrDefault(Field(f, 1), QStringLiteral("0")), "1");
    s.showWaiting = Is(Field(f, 2), "1");
    // Lets a caller tell a line without the third switch from one that sends it off, since
    // showAssigned alone reads false in both cases.
    s.hasAssigned = f.size() > 3;
    s.showAssigned = Is(Field(f, 3), "1");
    return s;
}

bool RiderMessageDelivered(const QStringList &f) { return Is(Field(f, 1), "Y"); }

Coordinates ReadCoordinates(const QStringList &f) {
    return {DigitsOrDefault(Field(f, 1), QStringLiteral("0")), DigitsOrDefault(Field(f, 2), QStringLiteral("0"))};
}

DispatchAnswer ReadDispatchAnswer(const QStringList &f) {
    return {Field(f, 1), Is(Field(f, 2), "no"), Is(Field(f, 3), "4")};
}

DuplicateAnswer ReadDuplicateAnswer(const QStringList &f) { return {Field(f, 1), Is(Field(f, 2), "no")}; }

QString DeniedSaleno(const QStringList &f) { return Field(f, 1); }

std::optional<int> Balance(const QStringList &f) {
    return TryToInt(Field(f, 1));
}

TimeChange ReadTimeChange(const QStringList &f) {
    // The flag needs exactly five fields; a sixth makes it false even when field 4 is "1".
    return {Field(f, 1), Field(f, 2), Field(f, 3), f.size() == 5 && Is(Field(f, 4), "1")};
}

QString AgencyText(const QStringList &f) { return Field(f, 1); }

Delay ReadDelay(const QStringList &f) {
    Delay d;
    d.silent = f.size() == 3 && Field(f, 2).trimmed() == QLatin1String("1");
    // The minutes are trimmed only in the silent form; otherwise field 1 is kept exactly as sent.
    d.minutes = d.silent ? Field(f, 1).trimmed() : Field(f, 1);
    return d;
}

std::optional<int> ExtraMinutes(const QStringList &f) {
    return TryToInt(Field(f, 1));
}

RiderAssigned ReadRiderAssigned(const QStringList &f) { return {Field(f, 1), Field(f, 2), Field(f, 3)}; }

FeeAnswer ReadFeeAnswer(const QStringList &f) {
    return {DigitsOrDefault(Field(f, 2), QStringLiteral("0")), DigitsOrDefault(Field(f, 3), QStringLiteral("0"))};
}

RiderMessage ReadRiderMessage(const QStringList &f) { return {Field(f, 1), Field(f, 2)}; }

DeliveryStarted ReadDeliveryStarted(const QStringList &f) { return {Field(f, 1), Field(f, 3)}; }

std::optional<QDateTime> ReadServerTime(const QStringList &f) {
    const QString text = Field(f, 1).trimmed();
    if (text.size() != 19)
        return std::nullopt;
    // Only the first colon becomes a blank, so the expected text has a colon between date and
    // time: "yyyy-MM-dd:HH:mm:ss" turns into the format below, while a text that already holds a
    // blank there fails to parse.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString joined = text.left(colon) + QLatin1Char(' ') + text.mid(colon + 1);
    const QDateTime local = QDateTime::fromString(joined, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid())
        return std::nullopt;
    // The parsed wall time is read as time in the zone Clock::korea() gives, not in the machine's
    // own zone.
    return QDateTime(local.date(), local.time(), Clock::korea());
}

Counters ReadCounters(const QStringList &f) { return {Field(f, 3), Field(f, 4)}; }

// TD3071 and TD3072 are checked only up to field 2, so field 23 reads empty on a shorter line.
Delivered ReadDelivered(const QStringList &f) { return {Field(f, 0), Field(f, 2), Field(f, 23)}; }

bool CardRecord::beforeLogging() const {
    const std::optional<int> day = TryToInt(f5.left(6));
    // When the first six characters do not read as an integer, the result is false.
    return day.has_value() && *day < 141122;
}

CardRecord ReadCardRecord(const QStringList &f) {
    return {Field(f, 2), Field(f, 3), Field(f, 4), Field(f, 5), Field(f, 6), Field(f, 7)};
}

// TD5001 is checked only up to field 5, so a missing field 6 reads as "0".
AddressCorrection ReadAddressCorrection(const QStringList &f) {
    return {Field(f, 2).trimmed(), Field(f, 3).trimmed(), Field(f, 4).trimmed(), Field(f, 5).trimmed(),
            DigitsOrDefault(Field(f, 6), QStringLiteral("0"))};
}

} // namespace DispatchRead
