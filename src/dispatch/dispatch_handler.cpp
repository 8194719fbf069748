/*
 * Acts on each received dispatch line by its first field. Lines lacking a needed field are logged
 * and dropped. Display codes go to the DispatchWindows calls, and TD1002's switches are kept for
 * the counter label built from TD3011. Write-back codes are awaited, so each write finishes before
 * handle completes. Without write-backs, the codes tested after that check are ignored.
 */
#include "dispatch/dispatch_handler.h"

#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_messages.h"
#include "dispatch/dispatch_readers.h"
#include "core/numbers.h"
#include "core/clock.h"
#include "core/logs.h"

namespace R = DispatchRead;

namespace {

// A field too large for a number: the line is logged as the inbox logs a failed line,
// and nothing else is done with it.
void LogUnreadable(const QString &code, const QString &field) {
    WriteInfoLog(QStringLiteral("HandleDispatchLine: %1: %2").arg(code, OutOfRangeText(field)));
}

} // namespace

// Stops at the first unreadable number and returns the text built so far. Assigned is in progress
// minus waiting, computed in 64 bits; e.g. 7 in progress and 3 waiting give "대기:3 / 배정:4".
QString CounterLabelText(bool showWaiting, bool showAssigned, const QString &inProgress, const QString &waiting) {
    QString text;
    const std::optional<int> busy = TryToInt(inProgress);
    const std::optional<int> open = TryToInt(waiting);
    if (showWaiting) {
        if (!open)
            return text;
        text += *open > 0 ? QStringLiteral("대기:") + DigitsOrDefault(waiting, QStringLiteral("0"))
                          : QStringLiteral("대기:0");
    }
    if (showWaiting && showAssigned)
        text += QStringLiteral(" / ");
    if (showAssigned) {
        if (!busy)
            return text;
        if (*busy > 0) {
            if (!open)
                return text;
            text += QStringLiteral("배정:") + QString::number(qint64(*busy) - qint64(*open));
        } else {
            text += QStringLiteral("배정:0");
        }
    }
    return text;
}

DispatchLineHandler::DispatchLineHandler(DispatchController &link, Clock &clock, DispatchWindows &windows,
                                         DispatchWriteBacks *writeBacks, bool setSystemClock)
    : link_(link), clock_(clock), windows_(windows), writeBacks_(writeBacks), setSystemClock_(setSystemClock) {}

// An unreadable time is skipped. The system clock is set only when the handler was built to do so,
// and it is given UTC.
void DispatchLineHandler::handleServerTime(const QStringList &f) {
    const std::optional<QDateTime> server = R::ReadServerTime(f);
    if (!server)
        return;
    clock_.setServerTime(*server);
    if (setSystemClock_)
        windows_.setSystemClockUtc(server->toUTC());
}

QCoro::Task<> DispatchLineHandler::handle(const DispatchLine &line) {
    const QStringList &f = line.fields;
    const QString code = line.code();
    const auto is = [&](const char *c) { return code == QLatin1String(c); };

    // A line cut short stops here: its handling would decide on a field it does not have.
    if (const std::optional<int> missing = R::MissingField(f)) {
        WriteInfoLog(QStringLiteral("HandleDispatchLine: %1 lacks field %2, not handled: %3")
                         .arg(code)
                         .arg(*missing)
                         .arg(line.text.left(200)));
        co_return;
    }

    if (is("TD1000")) {
        windows_.OnPrecheckAnswer(windows_.detailMode(), f);
    } else if (is("TD1002")) {
        const R::FeatureSwitches s = R::ReadFeatureSwitches(f);
        riderMessages_ = s.riderMessages;
        showWaiting_ = s.showWaiting;
        // showAssigned_ keeps its earlier value when the line carries no assigned switch.
        if (s.hasAssigned)
            showAssigned_ = s.showAssigned;
        windows_.showStatusLabel(s.showCounters());
    } else if (is("TPHONE1003_1")) {
        if (R::RiderMessageDelivered(f))
            windows_.showAlert(QStringLiteral("직원에게 메세지 전송"), QStringLiteral("직원에게 메세지가 전송되었습니다."),
                               1000);
    } else if (is("TD1006")) {
        // The awaited answer has come, so orderWait is cleared before it is applied.
        link_.setOrderWait(false);
        const R::Coordinates c = R::ReadCoordinates(f);
        windows_.applyAddressAnswer(windows_.detailMode(), c.x, c.y);
    } else if (is("TD7005")) {
        link_.setOrderWait(false);
        const R::FeeAnswer a = R::ReadFeeAnswer(f);
        windows_.ApplyFeeAnswer(windows_.detailMode(), a.fee, a.limit);
    } else if (is("TD1090")) {
        // A balance too large for an int is logged and not shown.
        if (const std::optional<int> balance = R::Balance(f))
            windows_.showBalance(*balance);
        else
            LogUnreadable(code, R::Field(f, 1));
    } else if (is("TD1200")) {
        const R::TimeChange t = R::ReadTimeChange(f);
        // The time change is written back before its message is shown.
        if (writeBacks_)
            co_await writeBacks_->timeChanged(t.saleno, t.newTime);
        if (!t.silent)
            windows_.ShowIncomingMessage(code, t.text, QStringLiteral("0"));
    } else if (is("TD2001")) {
        windows_.ShowIncomingMessage(code, R::AgencyText(f), QStringLiteral("0"));
    } else if (is("TD2100")) {
        const R::Delay d = R::ReadDelay(f);
        windows_.ShowIncomingMessage(code, d.minutes, d.silent ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (is("TD2101")) {
        if (const std::optional<int> minutes = R::ExtraMinutes(f)) {
            extraArrivalMinutes_ = *minutes;
            windows_.UpdateArrivalDisplay(extraArrivalMinutes_);
        } else {
            LogUnreadable(code, R::Field(f, 1));
        }
    } else if (is("TPHONE002_1")) {
        const R::RiderMessage m = R::ReadRiderMessage(f);
        if (!m.text.trimmed().isEmpty())
            windows_.ShowIncomingMessage(code, m.text, QStringLiteral("0"), m.riderPhone);
    } else if (is("TD3000")) {
        handleServerTime(f);
    } else if (is("TD3011")) {
        const R::Counters c = R::ReadCounters(f);
        windows_.setStatusText(CounterLabelText(showWaiting_, showAssigned_, c.inProgress, c.waiting));
    } else if (is("TD3073")) {
        const R::CardRecord r = R::ReadCardRecord(f);
        // An unreadable record is dropped. A record from before logging is only acknowledged to
        // the server, and any other record is written back.
        if (!r.readable())
            co_return;
        if (r.beforeLogging())
            link_.send(DispatchMessages::CardRecordAck(link_.session().identity.storeid, r.f2, r.f3));
        else if (writeBacks_)
            co_await writeBacks_->cardRecord(f);
    } else if (is("TD9999")) {
        // Arms the reconnection and stops any submission in progress.
        link_.serverRequestedReconnect();
    } else if (!writeBacks_) {
        co_return;
    } else if (is("TD1020")) {
        co_await writeBacks_->dispatchAnswer(f);
    } else if (is("TD1021")) {
        // TD1021 is written back only when it reports a duplicate.
        if (R::ReadDuplicateAnswer(f).duplicate)
            co_await writeBacks_->duplicateAnswer(f);
    } else if (is("TD1050")) {
        co_await writeBacks_->denied(R::DeniedSaleno(f));
    } else if (is("TD2200")) {
        co_await writeBacks_->riderAssigned(f);
    } else if (is("T030")) {
        co_await writeBacks_->deliveryStarted(f);
    } else if (is("TD3071") || is("TD3072")) {
        // Deliveries are handed the whole line, text included, not only its fields.
        co_await writeBacks_->delivered(line);
    } else if (is("TD5001")) {
        co_await writeBacks_->addressCorrected(f);
    }
    // Any other code (TD1060, TD1070, TD1072, TD1077 included) is ignored.
}
