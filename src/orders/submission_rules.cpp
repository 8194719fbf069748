/*
 * Stateless helpers the order submission uses to choose its steps: the distance limit check, the
 * straight-line metres, the reading of the pre-check answer into a decision, and the arrival
 * moment.
 */
#include "orders/submission_rules.h"

#include "core/numbers.h"
#include "core/display_formats.h"

#include <cmath>
#include <stdexcept>

namespace submission {

QString WaitFailedAlert() { return QStringLiteral("배달대행요청이 실패하였습니다.\n다시 전송하세요."); }

bool DistanceWithinLimit(const QString &distance, const QString &limit) {
    const std::optional<int> d = TryToInt(distance);
    const std::optional<int> l = TryToInt(limit);
    // An unreadable distance or limit never blocks: limit "" gives true, "1200" against "1000"
    // gives false.
    if (!d || !l)
        return true;
    return *d <= *l;
}

QString StraightLineMetres(const QString &x, const QString &y, const QString &storeX, const QString &storeY) {
    // Coordinates of four characters or fewer count as missing and give "0".
    if (x.size() <= 4 || y.size() <= 4)
        return QStringLiteral("0");
    const double dx = ToFloatTruncated(x, 2) - ToFloatTruncated(storeX, 2);
    const double dy = ToFloatTruncated(y, 2) - ToFloatTruncated(storeY, 2);
    // The raw coordinate differences, each truncated to two places, are combined with no unit
    // conversion: dx 30 and dy 40 give 50.
    const double metres = std::sqrt(dx * dx + dy * dy);
    return DigitsOrDefault(QString::number(metres, 'f', 6), QStringLiteral("0"));
}

std::optional<PrecheckDecision> DecidePrecheck(const QStringList &fields) {
    PrecheckDecision d;
    // Field 1 "N" refuses; field 2 "D" picks the closed text over the unregistered one.
    if (fields.value(1) == QLatin1String("N")) {
        d.refusal = fields.value(2) == QLatin1String("D") ? kServiceClosed : kNotRegistered;
        return d;
    }
    if (fields.value(3) == QLatin1String("C")) {
        d.refusal = kHandleAtStore;
        return d;
    }
    const std::optional<int> read = TryToInt(fields.value(2));
    // An unreadable balance or field 7 yields nothing, which the submission answers as not sent.
    if (!read)
        return std::nullopt;
    const int balance = *read;
    d.deposit = FormatThousands(QString::number(balance));
    const std::optional<int> depositChecked = TryToInt(fields.value(7));
    if (!depositChecked)
        return std::nullopt;
    // Field 7 other than 1 means the deposit is not checked, so the save goes ahead at any
    // balance.
    if (*depositChecked != 1) {
        d.save = true;
        return d;
    }
    // A balance of 1 or more saves, with the warning below kLowDepositWon; zero or less is
    // refused.
    if (balance >= 1) {
        d.lowDepositWarning = balance < kLowDepositWon;
        d.save = true;
    } else {
        d.refusal = kDepositUsedUp;
    }
    return d;
}

std::optional<QDateTime> ArrivalMoment(const QDateTime &now, int bookingIndex, const QString &bookingText,
                                       int arriveMinute, DelayChoice delay) {
    if (bookingIndex > 0) {
        const QTime chosen = QTime::fromString(bookingText.trimmed(), QStringLiteral("HH:mm"));
        if (!chosen.isValid())
            return std::nullopt;
        const QString nowMinute = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const QString todayAt = now.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                                chosen.toString(QStringLiteral("HH:mm"));
        // Both strings share one format, so comparing them is chronological: at 23:50 a booking of
        // 00:30 falls tomorrow, while the same minute stays today.
        const QDate day = nowMinute > todayAt ? now.date().addDays(1) : now.date();
        QDateTime arrival = now;
        arrival.setDate(day);
        arrival.setTime(chosen);
        return arrival;
    }
    // With arriveMinute 30 and a delay of 10 minutes, the arrival is now plus 2400 seconds.
    return now.addSecs((qint64(arriveMinute) + DelayMinutes(delay)) * 60);
}

} // namespace submission
