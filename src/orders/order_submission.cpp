#include "orders/order_submission.h"

#include "customers/safe_number.h"
#include "customers/customer_table.h"
#include "orders/order_dispatch_port.h"
#include "orders/order_entry_panel.h"
#include "orders/pending_dispatches.h"
#include "orders/submission_rules.h"
#include "core/wire_text.h"
#include "core/numbers.h"
#include "core/display_formats.h"
#include "core/clock.h"
#include "ui_common/message_box.h"
#include "web/web_client.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace submission;

namespace {

// The store's values as the dispatch message carries them: address lines and position trimmed.
DispatchStoreInfo trimmedStoreInfo(DispatchStoreInfo info) {
    StoreProfile &p = info.profile;
    p.addr1 = p.addr1.trimmed();
    p.addr2 = p.addr2.trimmed();
    p.addr3 = p.addr3.trimmed();
    p.position.x = p.position.x.trimmed();
    p.position.y = p.position.y.trimmed();
    return info;
}

const QString kX = QStringLiteral("x");
const QString kZero = QStringLiteral("0");
constexpr int kServerAlertMs = 1500;

QString clean(const QString &text) { return StripFieldSeparators(text.trimmed(), kX); }

} // namespace

OrderSubmission::OrderSubmission(OrderEntryPanel &panel, OrderDispatchPort &dispatch, QTimer &sendTimer,
                                 const Clock &clock, QObject *parent)
    : QObject(parent), panel_(panel), dispatch_(dispatch), sendTimer_(sendTimer), clock_(clock) {
    orderWait_ = [this] { return panel_.addressLookupPending(); };
    precheckWatchdog_.setSingleShot(true);
    connect(&precheckWatchdog_, &QTimer::timeout, this, &OrderSubmission::onPrecheckTimeout);
}

void OrderSubmission::setBusy(bool on) { panel_.showBusy(on); }

void OrderSubmission::setSendEnabled(bool on) { panel_.setSendEnabled(on); }

void OrderSubmission::selectFirstBooking() { panel_.selectFirstBooking(); }

void OrderSubmission::selectStandardDelay() { panel_.selectStandardDelay(); }

void OrderSubmission::lockEntry(bool on) {
    panel_.setLock(on ? OrderEntryPanel::Lock::Submitting : OrderEntryPanel::Lock::None);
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
    ShowMessageBox(caption, 1, text);
}

void OrderSubmission::stopWaiting() {
    dispatch_.setOrderWait(false);
    sendTickCount_ = 0;
    sendTimer_.stop();
    setBusy(false);
}

void OrderSubmission::StartSubmission() {
    if (state_ != State::Idle) {
        ShowMessageBox(kRequestCaption, 1, kSubmissionRunning);
        return;
    }
    lockEntry(true);
    sendTickCount_ = 0;
    setBusy(true);
    panel_.repaint();
    setSendEnabled(false);
    // A clock request: its answer sets the PC clock.
    dispatch_.sendLine(DispatchMessages::serverTimeRequest(store_.info.identity.storeid));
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
        panel_.ClearOrderEntry();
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
    request_ = panel_.deliveryRequest();
    const OrderEntryValues &v = request_->entry;
    if (store_.sendtype1 == QLatin1String("1")) {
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
    const QString line = DispatchMessages::precheck(store_.info.identity.storeid, QString(), clean(v.addr1), clean(v.addr2),
                                                    clean(v.addr3), StripFieldSeparators(v.x.trimmed(), kZero),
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
    PrecheckDecision d;
    try {
        d = DecidePrecheck(fields);
    } catch (const ConversionError &) {
        giveBack(kRequestCaption, kNotSent);
        return;
    }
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
        panel_.ClearOrderEntry();
        selectFirstBooking();
        giveBack(kRequestCaption, kOverLimit);
        co_return;
    }

    // 2. The sale number, then a second's pause so no two orders share it.
    const QString saleno = SaleNumber(clock_.now());
    co_await QCoro::sleepFor(std::chrono::milliseconds(1000));
    if (!self)
        co_return;
    const QDateTime now = clock_.now();
    const QString datetime1 = FormatStamp(now);

    // 3-4. The arrival.
    if (v.bookingIndex > 0)
        selectStandardDelay();
    const std::optional<QDateTime> arrival =
        ArrivalMoment(now, v.bookingIndex, v.bookingText, store.arriveminute, v.bookingIndex > 0 ? DelayChoice::Standard : v.delay);
    if (!arrival) {
        panel_.ClearOrderEntry();
        giveBack(kRequestCaption, kNoArrivalTime);
        co_return;
    }
    const QString datetime2 = FormatStamp(*arrival);
    const QString arrivalClock = FormatClock(*arrival);

    // 5. The payment kind comes from the panel; 6. the position check.
    const QString cardtype = v.paymentType;
    const bool feeZero = TryToInt(v.fee).value_or(0) == 0;
    if (store.sendtype1 == QLatin1String("1") || (!v.addr1.trimmed().isEmpty() && !v.addr2.trimmed().isEmpty())) {
        if (DigitsOrDefault(v.x, kZero).size() < 4 || DigitsOrDefault(v.y, kZero).size() < 4 || feeZero) {
            giveBack(kAddressCaption, kPositionStale);
            co_return;
        }
    }

    // 7. The safe number (it may stay empty).
    const QString phone = v.phone.trimmed();
    QString safe;
    if (safeNumbers_) {
        safe = co_await safeNumbers_->Assign(phone, QString());
        if (!self)
            co_return;
    }

    // 8. The straight-line distance, whole metres cut.
    const QString deliveryspace = StraightLineMetres(v.x, v.y, store.info.profile.position.x, store.info.profile.position.y);

    // 9. The customer.
    if (tables_) {
        SaveCustomerRecord(*tables_,
                           CustomerRecord{phone, v.addr1, v.addr2, v.addr3, v.x, v.y, v.memo, safe, saleno},
                           delivery.customerNo, clock_.now());
    }

    // 10-11. The save at the order web server.
    const web::WebAction *action = web::findAction(QStringLiteral("deliverysave"));
    bool savedOk = false;
    if (web_ && action) {
        const auto item = [](const QString &name, const QString &value) { return web::FormItem{name, value}; };
        web::WebRequest request;
        request.action = *action;
        request.items = {
            item(QStringLiteral("param1"), store.info.identity.storeid),
            item(QStringLiteral("param3"), saleno),
            item(QStringLiteral("param4"), store.info.identity.centerid),
            item(QStringLiteral("param5"), kZero),
            item(QStringLiteral("param6"), datetime1),
            item(QStringLiteral("param7"), datetime2),
            item(QStringLiteral("param8"), store.info.profile.company),
            item(QStringLiteral("param9"), StripFieldSeparators(store.info.profile.tel1, kX)),
            item(QStringLiteral("param10"), QString()),
            item(QStringLiteral("param11"), store.info.profile.addr1),
            item(QStringLiteral("param12"), store.info.profile.addr2),
            item(QStringLiteral("param13"), store.info.profile.addr3),
            item(QStringLiteral("param14"), DigitsOrDefault(v.amount, kZero)),
            item(QStringLiteral("param15"), kZero),
            item(QStringLiteral("param16"), kZero),
            item(QStringLiteral("param17"), cardtype),
            item(QStringLiteral("param18"), QString()),
            item(QStringLiteral("param19"), StripFieldSeparators(safe, kZero)),
            item(QStringLiteral("param20"), phone),
            item(QStringLiteral("param21"), clean(v.addr1)),
            item(QStringLiteral("param22"), clean(v.addr2)),
            item(QStringLiteral("param23"), clean(v.addr3)),
            item(QStringLiteral("param24"), DigitsOrDefault(v.x.trimmed(), kZero)),
            item(QStringLiteral("param25"), DigitsOrDefault(v.y.trimmed(), kZero)),
            item(QStringLiteral("param31"), StripFieldSeparators(v.memo, kX)),
            item(QStringLiteral("param32"), deliveryspace),
            item(QStringLiteral("param33"), arrivalClock),
            item(QStringLiteral("param34"), DigitsOrDefault(delivery.limitDistance, kZero)),
            item(QStringLiteral("param35"), DigitsOrDefault(v.fee, kZero)),
            item(QStringLiteral("param36"), v.roadName.trimmed()),
            item(QStringLiteral("param37"), v.buildingNo.trimmed()),
        };
        request.onError = [](const QString &, int) {};
        const web::WebResult result = co_await web_->post(std::move(request));
        if (!self)
            co_return;
        savedOk = result.ok && result.reply && result.reply->textOr(QStringLiteral("results"), QString()) == QLatin1String("1") &&
                web::recordsCount(*result.reply).value_or(0) == 1;
    }
    if (!savedOk) {
        giveBack(kRequestCaption, kNotSent);
        co_return;
    }
    emit saved(saleno);

    // 12. The dispatch message.
    const DispatchStoreInfo info = trimmedStoreInfo(store.info);
    DispatchOrderFields order;
    order.saleno = saleno;
    order.requestStamp = datetime1;
    order.memo = v.memo; // as typed, like param31
    order.amount = v.amount;
    order.paymentType = cardtype;
    order.arrival = datetime2.trimmed();
    order.fee = v.fee;
    order.safeNumber = safe;
    order.addr1 = v.addr1.trimmed();
    order.addr2 = v.addr2.trimmed();
    order.addr3 = v.addr3.trimmed();
    order.distance = v.distance;
    order.x = v.x;
    order.y = v.y;
    order.roadName = v.roadName;
    order.buildingNo = v.buildingNo;
    const QString line = DispatchMessages::dispatchOrder(info, order);
    if (!dispatch_.sendLine(line)) {
        // Saved at the web server but never handed to the dispatch server. Another click
        // would save the order a second time, so the entry is emptied and the request
        // stays in sight as not dispatched, to be sent again with this sale number.
        if (pending_)
            pending_->notHandedOver(saleno, line);
        panel_.ClearOrderEntry();
        selectFirstBooking();
        giveBack(kRequestCaption, kSavedNotDispatched);
        co_return;
    }
    if (pending_)
        pending_->handedOver(saleno, line);

    // 13.
    panel_.ClearOrderEntry();
    selectFirstBooking();
    setSendEnabled(true);
    emit submitted(saleno);
    finish();
}

void OrderSubmission::SendCancellation(const QString &saleno) {
    const QString number = saleno.trimmed();
    if (saleno.size() <= 11 || !rows_)
        return;
    const int row = rows_->rowOf(number);
    if (row < 0) {
        panel_.ClearOrderEntry();
        panel_.focusPhone();
        return;
    }
    rows_->setCell(row, 7, kZero);
    const QString stored = rows_->cell(row, 19).trimmed();
    const QString stamp = DispatchMessages::requestStampForListRow(stored, clock_.now());
    if (stored.size() < 15)
        rows_->setCell(row, 19, stamp);

    const DispatchStoreInfo info = trimmedStoreInfo(store_.info);
    DispatchOrderFields order;
    order.cancellation = true;
    order.saleno = number;
    order.requestStamp = stamp;
    order.amount = rows_->cell(row, 3);
    order.paymentType = rows_->cell(row, 4);
    order.memo = rows_->cell(row, 14);
    order.arrival = rows_->cell(row, 6).trimmed();
    order.fee = kZero;
    order.safeNumber = rows_->cell(row, 26);
    order.addr1 = rows_->cell(row, 9).trimmed();
    order.addr2 = rows_->cell(row, 10).trimmed();
    order.addr3 = rows_->cell(row, 11).trimmed();
    order.distance = rows_->cell(row, 17);
    order.x = rows_->cell(row, 12).trimmed();
    order.y = rows_->cell(row, 13).trimmed();
    order.roadName = rows_->cell(row, 20).trimmed();
    order.buildingNo = rows_->cell(row, 21).trimmed();
    dispatch_.sendLine(DispatchMessages::dispatchOrder(info, order));
}
