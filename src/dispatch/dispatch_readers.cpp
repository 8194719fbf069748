#include "dispatch/dispatch_readers.h"

#include "core/numbers.h"
#include "core/clock.h"

namespace DispatchRead {

namespace {
bool is(const QString &text, const char *literal) { return text == QLatin1String(literal); }
} // namespace

QString field(const QStringList &fields, int n) { return n >= 0 && n < fields.size() ? fields.at(n) : QString(); }

std::optional<int> missingField(const QStringList &f) {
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
    const QString code = field(f, 0);
    for (const Need &n : needs) {
        if (code != QLatin1String(n.code))
            continue;
        if (f.size() <= n.lastField)
            return int(f.size());
        if (n.numberLast && DigitsOnly(IntegerPart(field(f, n.lastField))).isEmpty())
            return n.lastField;
        return std::nullopt;
    }
    return std::nullopt;
}

PrecheckAnswer precheckAnswer(const QStringList &f) {
    PrecheckAnswer a;
    a.refused = is(field(f, 1), "N");
    if (a.refused) {
        a.closedForDay = is(field(f, 2), "D");
    } else {
        a.balance = field(f, 2);
        a.handling = field(f, 3);
        a.prepaidStore = is(field(f, 7), "1");
    }
    return a;
}

FeatureSwitches featureSwitches(const QStringList &f) {
    FeatureSwitches s;
    s.riderMessages = is(DigitsOrDefault(field(f, 1), QStringLiteral("0")), "1");
    s.showWaiting = is(field(f, 2), "1");
    s.hasAssigned = f.size() > 3;
    s.showAssigned = is(field(f, 3), "1");
    return s;
}

bool riderMessageDelivered(const QStringList &f) { return is(field(f, 1), "Y"); }

Coordinates coordinates(const QStringList &f) {
    return {DigitsOrDefault(field(f, 1), QStringLiteral("0")), DigitsOrDefault(field(f, 2), QStringLiteral("0"))};
}

DispatchAnswer dispatchAnswer(const QStringList &f) {
    return {field(f, 1), is(field(f, 2), "no"), is(field(f, 3), "4")};
}

DuplicateAnswer duplicateAnswer(const QStringList &f) { return {field(f, 1), is(field(f, 2), "no")}; }

QString deniedSaleno(const QStringList &f) { return field(f, 1); }

std::optional<int> balance(const QStringList &f) {
    return TryToInt(field(f, 1));
}

TimeChange timeChange(const QStringList &f) {
    return {field(f, 1), field(f, 2), field(f, 3), f.size() == 5 && is(field(f, 4), "1")};
}

QString agencyText(const QStringList &f) { return field(f, 1); }

Delay delay(const QStringList &f) {
    Delay d;
    d.silent = f.size() == 3 && field(f, 2).trimmed() == QLatin1String("1");
    d.minutes = d.silent ? field(f, 1).trimmed() : field(f, 1);
    return d;
}

std::optional<int> extraMinutes(const QStringList &f) {
    return TryToInt(field(f, 1));
}

RiderAssigned riderAssigned(const QStringList &f) { return {field(f, 1), field(f, 2), field(f, 3)}; }

FeeAnswer feeAnswer(const QStringList &f) {
    return {DigitsOrDefault(field(f, 2), QStringLiteral("0")), DigitsOrDefault(field(f, 3), QStringLiteral("0"))};
}

RiderMessage riderMessage(const QStringList &f) { return {field(f, 1), field(f, 2)}; }

DeliveryStarted deliveryStarted(const QStringList &f) { return {field(f, 1), field(f, 3)}; }

std::optional<QDateTime> serverTime(const QStringList &f) {
    const QString text = field(f, 1).trimmed();
    if (text.size() != 19)
        return std::nullopt;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString joined = text.left(colon) + QLatin1Char(' ') + text.mid(colon + 1);
    const QDateTime local = QDateTime::fromString(joined, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!local.isValid())
        return std::nullopt;
    return QDateTime(local.date(), local.time(), Clock::korea());
}

Counters counters(const QStringList &f) { return {field(f, 3), field(f, 4)}; }

Delivered delivered(const QStringList &f) { return {field(f, 0), field(f, 2), field(f, 23)}; }

bool CardRecord::beforeLogging() const {
    const std::optional<int> day = TryToInt(f5.left(6));
    return day.has_value() && *day < 141122;
}

CardRecord cardRecord(const QStringList &f) {
    return {field(f, 2), field(f, 3), field(f, 4), field(f, 5), field(f, 6), field(f, 7)};
}

AddressCorrection addressCorrection(const QStringList &f) {
    return {field(f, 2).trimmed(), field(f, 3).trimmed(), field(f, 4).trimmed(), field(f, 5).trimmed(),
            DigitsOrDefault(field(f, 6), QStringLiteral("0"))};
}

} // namespace DispatchRead
