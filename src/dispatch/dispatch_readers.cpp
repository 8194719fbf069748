#include "dispatch/dispatch_readers.h"

#include "core/numbers.h"
#include "core/clock.h"

namespace DispatchRead {

namespace {
bool is(const QString &text, const char *literal) { return text == QLatin1String(literal); }
} // namespace

QString field(const QStringList &fields, int n) { return n >= 0 && n < fields.size() ? fields.at(n) : QString(); }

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
    s.riderMessage = DigitsOrDefault(field(f, 1), QStringLiteral("0"));
    s.showWaiting = field(f, 2);
    s.hasAssigned = f.size() > 3;
    s.showAssigned = field(f, 3);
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

int balance(const QStringList &f) { return ToIntSafe(field(f, 1)); }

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

int extraMinutes(const QStringList &f) { return ToIntSafe(field(f, 1)); }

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
