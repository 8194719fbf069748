/*
 * Tracks saved requests from just before their save is posted until the dispatch server answers,
 * in two maps: entries_ for this run's requests and restored_ for rows an earlier run kept, with
 * the stored copy written through keep and forget only once tables are set. handedOver gives an
 * entry a deadline and arms the single-shot check_ for the nearest one; onCheck marks expired
 * entries not dispatched. restoreKept must run before reconcile, which sorts restored rows by
 * their list status.
 */
#include "orders/pending_dispatches.h"

#include "core/kept_dispatches.h"
#include "core/logs.h"
#include "orders/order_dispatch_port.h"

PendingDispatches::PendingDispatches(OrderDispatchPort &port, QObject *parent) : QObject(parent), port_(port) {
    // Single shot because armCheck restarts it each time for whichever deadline is nearest.
    check_.setSingleShot(true);
    connect(&check_, &QTimer::timeout, this, &PendingDispatches::onCheck);
}

void PendingDispatches::keep(const QString &saleno, const QString &line) {
    // Without tables, keep and forget do nothing and only the in-memory maps track requests.
    if (db_.isValid())
        KeepPendingDispatch(db_, saleno, line);
}

void PendingDispatches::forget(const QString &saleno) {
    if (db_.isValid())
        ForgetPendingDispatch(db_, saleno);
}

void PendingDispatches::saving(const QString &saleno, const QString &line) {
    keep(saleno, line);
}

void PendingDispatches::notSaved(const QString &saleno) {
    // A sale number already in entries_ keeps its stored row; the copy is dropped only for a
    // request this run is not tracking.
    if (!entries_.contains(saleno))
        forget(saleno);
}

void PendingDispatches::restoreKept() {
    if (!db_.isValid())
        return;
    for (const KeptDispatch &k : ReadPendingDispatches(db_))
        if (!entries_.contains(k.saleno))
            restored_.insert(k.saleno, k.line);
}

void PendingDispatches::reconcile(const std::function<std::optional<QString>(const QString &)> &statusOf) {
    if (restored_.isEmpty())
        return;
    bool any = false;
    for (auto it = restored_.cbegin(); it != restored_.cend(); ++it) {
        const std::optional<QString> status = statusOf(it.key());
        // Status "0" is shown as not handed over, so armCheck ignores it until a resend gives it a
        // deadline.
        if (status && status->trimmed() == QLatin1String("0")) {
            WriteInfoLog(QStringLiteral("TD1010: %1 saved before the last stop and not dispatched").arg(it.key()));
            entries_.insert(it.key(), Entry{it.value(), false, QDeadlineTimer()});
            any = true;
        } else {
            // Any other status, or no row at all, drops the stored copy.
            forget(it.key());
        }
    }
    // Emptied so a later list load reconciles nothing again and restoredCount becomes 0.
    restored_.clear();
    if (any)
        emit changed();
}

void PendingDispatches::handedOver(const QString &saleno, const QString &line) {
    // Read before the insert, which sets handedOver and so changes the set.
    const bool wasUndispatched = undispatched().contains(saleno);
    keep(saleno, line);
    // The insert replaces any earlier entry, so a resend restarts the deadline from now.
    entries_.insert(saleno, Entry{line, true, QDeadlineTimer(answerTimeoutMs_)});
    armCheck();
    if (wasUndispatched)
        emit changed();
}

void PendingDispatches::notHandedOver(const QString &saleno, const QString &line) {
    WriteInfoLog(QStringLiteral("TD1010: %1 saved but not handed to the dispatch server").arg(saleno));
    keep(saleno, line);
    entries_.insert(saleno, Entry{line, false, QDeadlineTimer()});
    emit changed();
}

void PendingDispatches::answered(const QString &saleno) {
    // A restored request answered before reconcile leaves both restored_ and the stored rows.
    if (restored_.remove(saleno))
        forget(saleno);
    const auto it = entries_.constFind(saleno);
    if (it == entries_.cend())
        return;
    const bool wasUndispatched = !it->handedOver;
    entries_.erase(it);
    forget(saleno);
    // The removed entry may have held the nearest deadline.
    armCheck();
    if (wasUndispatched)
        emit changed();
}

bool PendingDispatches::resend(const QString &saleno) {
    const auto it = entries_.constFind(saleno);
    if (it == entries_.cend())
        return false;
    const QString line = it->line;
    // On failure the entry stays as it was, still not dispatched, and nothing is emitted.
    if (!port_.sendLine(line))
        return false;
    handedOver(saleno, line);
    return true;
}

QSet<QString> PendingDispatches::undispatched() const {
    QSet<QString> out;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        if (!it->handedOver)
            out.insert(it.key());
    return out;
}

QString PendingDispatches::statusText() const {
    const qsizetype n = undispatched().size();
    if (n == 0)
        return {};
    return QStringLiteral("배차서버로 전송되지 않은 요청 %1건 · 목록에서 다시 전송하세요").arg(n);
}

void PendingDispatches::armCheck() {
    qint64 next = -1;
    for (const Entry &e : std::as_const(entries_))
        if (e.handedOver && (next < 0 || e.deadline.remainingTime() < next))
            next = e.deadline.remainingTime();
    if (next < 0)
        check_.stop();
    else
        check_.start(int(qMax<qint64>(0, next)));
}

void PendingDispatches::onCheck() {
    bool any = false;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->handedOver && it->deadline.hasExpired()) {
            // The entry keeps its line so resend can send it with the same sale number.
            it->handedOver = false;
            any = true;
            WriteInfoLog(QStringLiteral("TD1010: no answer from the dispatch server for %1").arg(it.key()));
        }
    }
    armCheck();
    if (any)
        emit changed();
}
