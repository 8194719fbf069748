#include "orders/order_submission.h"

#include "core/clock.h"
#include "core/display_formats.h"
#include "core/numbers.h"
#include "core/sale_number.h"
#include "core/wire_text.h"
#include "customers/customer_table.h"
#include "customers/safe_number.h"
#include "orders/order_dispatch_port.h"
#include "orders/order_save.h"
#include "orders/pending_dispatches.h"
#include "orders/submission_rules.h"
#include "ui_common/message_box.h"
#include "web/web_client.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace submission;

namespace {

const QString kX = QStringLiteral("x");
const QString kZero = QStringLiteral("0");
constexpr int kServerAlertMs = 1500;

QString Clean(const QString &text) { return StripFieldSeparators(text.trimmed(), kX); }

} // namespace

OrderSubmission::OrderSubmission(SubmissionForm &form, OrderDispatchPort &dispatch, QTimer &sendTimer,
                                 const Clock &clock, const OrderServices &services, QObject *parent)
    : QObject(parent), form_(form), dispatch_(dispatch), sendTimer_(sendTimer), clock_(clock), services_(services) {
    orderWait_ = [this] { return form_.addressLookupPending(); };
    precheckWatchdog_.setSingleShot(true);
    connect(&precheckWatchdog_, &QTimer::timeout, this, &OrderSubmission::onPrecheckTimeout);
}

void OrderSubmission::setBusy(bool on) {
    form_.showBusy(on);
}

void OrderSubmission::setSendEnabled(bool on) {
    form_.setSendEnabled(on);
}

void OrderSubmission::selectFirstBooking() {
    form_.selectFirstBooking();
}

void OrderSubmission::selectStandardDelay() {
    form_.selectStandardDelay();
}

void OrderSubmission::lockEntry(bool on) {
    form_.lockForSubmission(on);
}

void OrderSubmission::finish() {
    state_ = State::Idle;
    request_.reset();
    precheckWatchdog_.stop();
    lockEntry(false);
    emit finished();
}

// The submission ends before its box is shown: the entry is free again while the box
// is open.
void OrderSubmission::giveBack(const QString &caption, const QString &text) {
    setSendEnabled(true);
    finish();
    messagebox::Info(caption, text);
}

void OrderSubmission::stopWaiting() {
    dispatch_.setOrderWait(false);
    sendTickCount_ = 0;
    sendTimer_.stop();
    setBusy(false);
}

void OrderSubmission::StartSubmission() {
    if (state_ != State::Idle) {
        messagebox::Info(kRequestCaption, kSubmissionRunning);
        return;
    }
    lockEntry(true);
    sendTickCount_ = 0;
    setBusy(true);
    form_.repaintNow();
    setSendEnabled(false);
    // A clock request: its answer sets the PC clock.
    dispatch_.sendLine(DispatchMessages::ServerTimeRequest(store_.info.identity.storeid));
    state_ = State::Waiting;
    sendTimer_.start();
}

void OrderSubmission::SendTimerTick() {
    if (state_ != State::Waiting) {
        sendTimer_.stop();
        return;
    }
    if (sendTickCount_ == kMaxWaitTicks) {
        setBusy(false);
        sendTimer_.stop();
        sendTickCount_ = 0;
        form_.ClearOrderEntry();
        emit serverAlertRequested(kWaitFailedTitle, WaitFailedAlert(), kServerAlertMs);
        finish();
        return;
    }
    if (orderWait_ && orderWait_()) {
        ++sendTickCount_;
        return;
    }
    sendTickCount_ = 0;
    setBusy(false);
    sendTimer_.stop();

    // The request is taken from the entry here, once: the entry has been locked since the
    // click, and the address answer the wait was for is in.
    request_ = form_.deliveryRequest();
    const OrderEntryValues &v = request_->entry;
    if (store_.terms.positionRequired.isOn()) {
        if (v.x.size() < 3 || v.y.size() < 3 || v.addr1.trimmed() != request_->geocodedAddr1 ||
            v.addr2.trimmed() != request_->geocodedAddr2) {
            giveBack(kAddressCaption, kPositionStale);
            return;
        }
        if (store_.info.profile.position.x.size() <= 3 || store_.info.profile.position.y.size() <= 3) {
            giveBack(kAddressCaption, kStorePositionMissing);
            return;
        }
    }
    if (TryToInt(v.fee).value_or(0) == 0 && !v.addr1.trimmed().isEmpty() && !v.addr2.trimmed().isEmpty()) {
        giveBack(kFeeCaption, kNoBasicFee);
        return;
    }
    const QString line = DispatchMessages::Precheck(store_.info.identity.storeid, QString(), Clean(v.addr1), Clean(v.addr2),
                                                    Clean(v.addr3), StripFieldSeparators(v.x.trimmed(), kZero),
                                                    StripFieldSeparators(v.y.trimmed(), kZero));
    if (!dispatch_.sendLine(line)) {
        stopWaiting();
        giveBack(kRequestCaption, kLinkLost);
        return;
    }
    state_ = State::PrecheckSent;
    if (precheckTimeoutMs_ > 0)
        precheckWatchdog_.start(precheckTimeoutMs_);
}

void OrderSubmission::precheckAnswerArrived() {
    if (state_ == State::PrecheckSent)
        precheckWatchdog_.stop();
}

void OrderSubmission::onPrecheckTimeout() {
    if (state_ != State::PrecheckSent)
        return;
    giveBack(kRequestCaption, kNoPrecheckAnswer);
}

void OrderSubmission::onLinkLost() {
    if (state_ != State::Waiting && state_ != State::PrecheckSent)
        return;
    stopWaiting();
    giveBack(kRequestCaption, kLinkLost);
}

void OrderSubmission::OnPrecheckAnswer(const QStringList &fields) {
    if (state_ != State::PrecheckSent)
        return;
    precheckWatchdog_.stop();
    const std::optional<PrecheckDecision> decided = DecidePrecheck(fields);
    if (!decided) {
        giveBack(kRequestCaption, kNotSent);
        return;
    }
    const PrecheckDecision &d = *decided;
    if (d.deposit)
        emit depositChanged(*d.deposit);
    if (d.refusal) {
        giveBack(kRequestCaption, *d.refusal);
        return;
    }
    if (d.lowDepositWarning)
        emit lowDepositWarningRequested();
    // A pre-check is only sent after the request was taken (SendTimerTick).
    if (d.save)
        SaveAndDispatch(*request_);
}

QCoro::Task<> OrderSubmission::SaveAndDispatch(DeliveryRequest delivery) {
    state_ = State::Saving;
    request_ = delivery;
    lockEntry(true);
    QPointer<OrderSubmission> self(this);
    const OrderEntryValues &v = delivery.entry;
    const SubmissionStore store = store_;

    // 1. The distance limit, on the distance as the field shows it (rounded metres).
    if (!DistanceWithinLimit(v.distance, delivery.limitDistance)) {
        form_.ClearOrderEntry();
        selectFirstBooking();
        giveBack(kRequestCaption, kOverLimit);
        co_return;
    }

    // 2. The sale number, then a second's pause so no two orders share it.
    const QString saleno = SaleNumber::at(clock_.now()).text();
    co_await QCoro::sleepFor(std::chrono::milliseconds(1000));
    if (!self)
        co_return;
    const QDateTime now = clock_.now();
    const QString datetime1 = FormatStamp(now);

    // 3-4. The arrival.
    if (v.bookingIndex > 0)
        selectStandardDelay();
    const std::optional<QDateTime> arrival =
        ArrivalMoment(now, v.bookingIndex, v.bookingText, store.terms.arriveMinutes,
                      v.bookingIndex > 0 ? DelayChoice::Standard : v.delay);
    if (!arrival) {
        form_.ClearOrderEntry();
        giveBack(kRequestCaption, kNoArrivalTime);
        co_return;
    }
    const QString datetime2 = FormatStamp(*arrival);
    const QString arrivalClock = FormatClock(*arrival);

    // 5. The payment kind comes from the panel; 6. the position check.
    const QString cardtype = v.paymentType;
    const bool feeZero = TryToInt(v.fee).value_or(0) == 0;
    if (store.terms.positionRequired.isOn() || (!v.addr1.trimmed().isEmpty() && !v.addr2.trimmed().isEmpty())) {
        if (DigitsOrDefault(v.x, kZero).size() < 4 || DigitsOrDefault(v.y, kZero).size() < 4 || feeZero) {
            giveBack(kAddressCaption, kPositionStale);
            co_return;
        }
    }

    // 7. The safe number (it may stay empty).
    const QString phone = v.phone.trimmed();
    QString safe = co_await services_.safeNumbers.Assign(phone, QString());
    if (!self)
        co_return;

    // 8. The straight-line distance, whole metres cut.
    const QString deliveryspace = StraightLineMetres(v.x, v.y, store.info.profile.position.x, store.info.profile.position.y);

    // 9. The customer.
    SaveCustomerRecord(services_.tables,
                       CustomerRecord{phone, v.addr1, v.addr2, v.addr3, v.x, v.y, v.memo, safe, saleno},
                       delivery.customerNo, clock_.now());

    OrderSaveValues saveValues;
    saveValues.store = store.info;
    saveValues.saleno = saleno;
    saveValues.datetime1 = datetime1;
    saveValues.datetime2 = datetime2;
    saveValues.arrivalClock = arrivalClock;
    saveValues.paymentType = cardtype;
    saveValues.safeNumber = safe;
    saveValues.deliveryspace = deliveryspace;
    saveValues.limitDistance = delivery.limitDistance;
    saveValues.entry = v;

    // 10-11. The save at the order web server. The request is kept with its dispatch line
    // before the post, so that a stop between the save and the dispatch line leaves it
    // known to the next start.
    const QString line = DispatchOrderLine(saveValues);
    services_.pending.saving(saleno, line);
    bool savedOk = false;
    {
        web::WebRequest request;
        request.action = web::ActionOf(web::Action::DeliverySave);
        request.items = DeliverySaveItems(saveValues);
        request.onError = [](const QString &, int) {};
        const web::WebResult result = co_await services_.web.post(std::move(request));
        if (!self)
            co_return;
        savedOk = SaveAccepted(result);
    }
    if (!savedOk) {
        services_.pending.notSaved(saleno);
        giveBack(kRequestCaption, kNotSent);
        co_return;
    }
    emit saved(saleno);

    // 12. The dispatch message.
    if (!dispatch_.sendLine(line)) {
        // Saved at the web server but never handed to the dispatch server. Another click
        // would save the order a second time, so the entry is emptied and the request
        // stays in sight as not dispatched, to be sent again with this sale number.
        services_.pending.notHandedOver(saleno, line);
        form_.ClearOrderEntry();
        selectFirstBooking();
        giveBack(kRequestCaption, kSavedNotDispatched);
        co_return;
    }
    services_.pending.handedOver(saleno, line);

    // 13.
    form_.ClearOrderEntry();
    selectFirstBooking();
    setSendEnabled(true);
    emit submitted(saleno);
    finish();
}
