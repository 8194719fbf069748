#include "orders/delivery_detail_dialog.h"

#include "addresses/geo_distance.h"
#include "core/clock.h"
#include "core/logs.h"
#include "core/numbers.h"
#include "core/wire_text.h"
#include "customers/phone_check.h"
#include "customers/safe_number.h"
#include "orders/order_dispatch_port.h"
#include "orders/order_entry_rules.h"
#include "orders/order_save.h"
#include "orders/pending_dispatches.h"
#include "orders/request_rows.h"
#include "orders/rider_message_sender.h"
#include "orders/submission_rules.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"
#include "web/web_client.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

// What the order detail sends: the fee check and request, "재전송" with its pre-check and
// the save of the change, "대행요청취소" and the rider message.

using namespace detail;

namespace {

const QString kZero = QStringLiteral("0");
const QString kX = QStringLiteral("x");

QString Clean(const QString &text) {
    return StripFieldSeparators(text.trimmed(), kX);
}

} // namespace

// --- fee check and fee request -------------------------------------------------------

void DeliveryDetailDialog::CheckDetailFee() {
    if (!routed_)
        return;
    const QString addr1 = txt_addr1->text().trimmed();
    const QString addr2 = txt_addr2->text().trimmed();
    if (addr1.isEmpty() || (store_.terms.positionRequired.isOn() && addr2.isEmpty()))
        return;
    if (positionCurrent(4) &&
        TryToInt(DigitsOrDefault(txt_price1->text(), kZero)).value_or(0) == TryToInt(quotedPrice_).value_or(0))
        return;
    // The window never asks the geocoding service: the dispatch server finds the position.
    dispatch_.setOrderWait(true);
    addressAsked_ = AddressKey{addr1, addr2};
    if (!dispatch_.sendAddressRequest(addr1, addr2, txt_addr3->text().trimmed())) {
        // No answer can come for a request the link did not take: nothing is awaited.
        dispatch_.setOrderWait(false);
        addressAsked_.reset();
    }
}

void DeliveryDetailDialog::applyAddressAnswer(const QString &x, const QString &y) {
    if (!routed_ || !addressAsked_ ||
        *addressAsked_ != AddressKey{txt_addr1->text().trimmed(), txt_addr2->text().trimmed()})
        return;
    form_->draft().setPosition(x, y, addressAsked_->addr1, addressAsked_->addr2);
    addressAsked_.reset();
    RequestDetailFee();
}

void DeliveryDetailDialog::RequestDetailFee() {
    try {
        const QDateTime now = clock_.now();
        const QString x = draft().x;
        const QString y = draft().y;
        const StorePosition &store = store_.info.profile.position;
        const double d = StoreDistance(store.x, store.y, x, y);
        form_->showDistance(d);
        quotedPrice_ = DigitsOrDefault(txt_price1->text(), kZero);

        DispatchMessages::FeeRequest r;
        r.storeid = store_.info.identity.storeid;
        r.terminalid = store_.info.identity.terminalid;
        r.now = now;
        r.arrival = now; // no arrival choice here: the fee is asked for now
        r.amount = quotedPrice_;
        r.distance = d == 0.0 ? kZero : QString::number(d, 'g', 15);
        r.addr1 = txt_addr1->text().trimmed();
        r.addr2 = txt_addr2->text().trimmed();
        r.addr3 = txt_addr3->text().trimmed();
        r.x = x.trimmed();
        r.y = y.trimmed();
        dispatch_.sendLine(DispatchMessages::FeeRequestLine(r));
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("RequestFee: ") + QString::fromUtf8(e.what()));
    }
}

void DeliveryDetailDialog::ApplyFeeAnswer(const QString &fee, const QString &limit) {
    if (!routed_)
        return;
    limitDistance_ = DigitsOrDefault(limit, kZero);
    txt_delivery_price->setText(MoneyText(DigitsOrDefault(fee, kZero)));
}

// --- resend ----------------------------------------------------------------------------

void DeliveryDetailDialog::ResendOrder() {
    QCoro::connect(ResendOrderTask(), this, [] {});
}

QCoro::Task<> DeliveryDetailDialog::ResendOrderTask() {
    if (state_ != State::Editable)
        co_return;
    QPointer<DeliveryDetailDialog> self(this);
    const quint64 opening = opening_;
    // 1. The link: one attempt when it is down; nothing goes into a closed link.
    if (!dispatch_.isUp()) {
        btn_resend->setEnabled(false);
        const bool up = co_await dispatch_.connectOnce();
        if (!self || opening != opening_ || state_ != State::Editable)
            co_return;
        btn_resend->setEnabled(true);
        if (!up) {
            messagebox::Info(FormCaption(this), kNotConnected, this);
            co_return;
        }
    }
    // 2. The card amount. An amount or a quote too large for a number stops here, logged.
    const QString amountText = DigitsOrDefault(txt_price1->text(), kZero);
    const std::optional<int> amount = TryToInt(amountText);
    if (!amount) {
        WriteInfoLog(QStringLiteral("ResendOrder: ") + OutOfRangeText(amountText));
        co_return;
    }
    if (cardPanelShown() && chk_card1->isChecked() && *amount < 1000) {
        messagebox::Info(FormCaption(this), kCardMinimum, this);
        if (self)
            txt_price1->setFocus();
        co_return;
    }
    // 3. A changed address needs its position first; the store presses again once
    // the answer is in.
    if ((!txt_addr1->text().isEmpty() || !txt_addr2->text().isEmpty()) && !positionCurrent(3)) {
        form_->draft().x = kZero;
        form_->draft().y = kZero;
        CheckDetailFee();
        if (!positionCurrent(3)) {
            messagebox::Info(submission::kAddressCaption, submission::kPositionStale);
            co_return;
        }
    }
    // 4. The customer's position.
    if (store_.terms.positionRequired.isOn() && (draft().x.size() < 3 || draft().y.size() < 3)) {
        messagebox::Info(FormCaption(this), kCustomerAddressMissing, this);
        co_return;
    }
    // 5. The customer's phone.
    if (store_.terms.phoneRequired.isOn() && !CheckCustomerPhone(txt_tel1->text().trimmed())) {
        messagebox::Info(kRequestCaption, kCustomerPhoneInvalid);
        co_return;
    }
    // 6. The fee was quoted for another amount.
    const std::optional<int> quoted = TryToInt(quotedPrice_);
    if (!quoted) {
        WriteInfoLog(QStringLiteral("ResendOrder: ") + OutOfRangeText(quotedPrice_));
        co_return;
    }
    if (*amount != *quoted)
        RequestDetailFee();
    // 7. The send timer waits for outstanding answers, then sends the pre-check.
    setState(State::Resending);
    sendTimer_.start();
}

void DeliveryDetailDialog::SendTimerTick() {
    if (state_ != State::Resending) {
        sendTimer_.stop();
        return;
    }
    if (dispatch_.orderWait())
        return;
    sendTimer_.stop();
    const QString line = DispatchMessages::Precheck(
        store_.info.identity.storeid, saleno().trimmed(), Clean(txt_addr1->text()), Clean(txt_addr2->text()),
        Clean(txt_addr3->text()), StripFieldSeparators(draft().x.trimmed(), kZero),
        StripFieldSeparators(draft().y.trimmed(), kZero));
    if (!dispatch_.sendLine(line)) {
        // The link went down meanwhile: nothing was sent, the store may press again.
        giveBackResend();
        messagebox::Info(FormCaption(this), kNotConnected, this);
        return;
    }
    setState(State::AwaitingPrecheck);
    if (precheckTimeoutMs_ > 0)
        precheckWatchdog_.start(precheckTimeoutMs_);
}

void DeliveryDetailDialog::precheckAnswerArrived() {
    if (state_ == State::AwaitingPrecheck)
        precheckWatchdog_.stop();
}

void DeliveryDetailDialog::onPrecheckTimeout() {
    if (state_ == State::AwaitingPrecheck)
        giveBackResendLater(kNoPrecheckAnswer);
}

void DeliveryDetailDialog::onLinkLost() {
    if (state_ == State::Resending || state_ == State::AwaitingPrecheck)
        giveBackResendLater(kLinkLost);
}

void DeliveryDetailDialog::OnPrecheckAnswer(const QStringList &fields) {
    if (!routed_ || state_ != State::AwaitingPrecheck)
        return;
    precheckWatchdog_.stop();
    if (const std::optional<QString> refusal = PrecheckRefusal(fields)) {
        giveBackResend();
        alert(kRequestCaption, *refusal, kPrecheckAlertMs);
        return;
    }
    startSave();
}

OrderEntryValues DeliveryDetailDialog::entryValues() const {
    OrderEntryValues v;
    v.phone = txt_tel1->text().trimmed();
    v.amount = DigitsOrDefault(txt_price1->text(), kZero);
    v.paymentType = PaymentCode(chk_card1->isChecked(), chk_app1->isChecked());
    v.addr1 = txt_addr1->text();
    v.addr2 = txt_addr2->text();
    v.addr3 = txt_addr3->text();
    v.memo = txt_note1->currentText();
    v.x = draft().x;
    v.y = draft().y;
    v.roadName = draft().roadName;
    v.buildingNo = draft().roadNo;
    v.distance = DigitsOrDefault(txt_delivery_space->text(), kZero);
    v.fee = DigitsOrDefault(txt_delivery_price->text(), kZero);
    return v;
}

void DeliveryDetailDialog::startSave() {
    setState(State::Saving);
    OrderChangeValues values;
    OrderSaveValues &s = values.save;
    s.store = store_.info;
    s.saleno = saleno().trimmed();
    s.datetime1 = txt_datetime1->text().trimmed();
    s.datetime2 = txt_datetime2->text().trimmed();
    s.entry = entryValues();
    s.limitDistance = limitDistance_;
    s.safeNumber = edt_ansim_tel->text().trimmed();
    values.openingPhone = openingPhone_;
    values.customerNo = customerNo_;
    values.limitApplies = store_.terms.positionRequired.isOn();

    OrderChangeServices services;
    services.dispatch = &dispatch_;
    services.clock = &clock_;
    services.tables = &services_.tables;
    services.web = &services_.web;
    services.safeNumbers = &services_.safeNumbers;
    services.pending = &services_.pending;
    // The save goes on if the window goes away; only its outcome needs the window.
    QCoro::connect(SaveOrderChange(std::move(values), std::move(services)), this,
                   [this](const OrderChangeResult &result) { finishSave(result); });
}

void DeliveryDetailDialog::finishSave(const OrderChangeResult &result) {
    if (state_ != State::Saving)
        return;
    using Outcome = OrderChangeResult::Outcome;
    switch (result.outcome) {
    case Outcome::OverLimit:
        block(kBlockedOverLimit);
        messagebox::Info(FormCaption(this), result.overLimitText, this);
        return;
    case Outcome::NotSaved:
        block(kBlockedNotSaved);
        messagebox::Warn(FormCaption(this), submission::kNotSent, this);
        return;
    case Outcome::Dispatched:
    case Outcome::NotDispatched:
        break;
    }
    emit requestChanged(result.saleno);
    setState(State::Closed); // the save is over: the window may close now
    CloseOrderDetail();
    if (result.outcome == Outcome::NotDispatched)
        messagebox::Info(kRequestCaption, submission::kSavedNotDispatched);
}

// --- cancel ----------------------------------------------------------------------------

void DeliveryDetailDialog::CancelOrder() {
    QCoro::connect(CancelOrderTask(), this, [] {});
}

QCoro::Task<> DeliveryDetailDialog::CancelOrderTask() {
    if (!routed_ || state_ == State::Saving)
        co_return;
    QPointer<DeliveryDetailDialog> self(this);
    const quint64 opening = opening_;
    const QString number = saleno().trimmed();
    // 1. A delivery that has set out is not cancelled; the question is not even asked.
    const int row = rows_.rowOf(number);
    if (row >= 0 && rows_.cell(row, DeliveryList::ColStatus).trimmed() == QLatin1String("3")) {
        messagebox::Info(kCancelCaption, kUnderWay);
        co_return;
    }
    // 2.
    if (!messagebox::Confirm(FormCaption(this), kCancelQuestion, this))
        co_return;
    if (!self || opening != opening_)
        co_return;
    // 3. The link: one attempt when it is down.
    if (!dispatch_.isUp()) {
        const bool up = co_await dispatch_.connectOnce();
        if (!self || opening != opening_)
            co_return;
        if (!up) {
            messagebox::Info(FormCaption(this), kNotConnected, this);
            co_return;
        }
    }
    // 4. The cancellation line from the list row; the row changes only once the link took it.
    const QDateTime now = clock_.now();
    const std::optional<QString> line = CancellationLine(rows_, number, store_.info, now);
    if (!line) {
        // The list no longer shows the request (it was reloaded meanwhile): nothing to cancel from.
        messagebox::Info(kCancelCaption, kCancelNotListed);
        if (self && opening == opening_)
            CloseOrderDetail();
        co_return;
    }
    if (!dispatch_.sendLine(*line)) {
        // Not sent: the request stays as it was, and the window stays open for another try.
        messagebox::Info(kCancelCaption, kCancelNotSent);
        co_return;
    }
    MarkCancellationSent(rows_, number, now);
    emit requestChanged(number);
    CloseOrderDetail();
}

// --- rider message ---------------------------------------------------------------------

void DeliveryDetailDialog::SendRiderMessage() {
    try {
        const QString text = StripProtocolChars(cbx_sawonmsg->currentText());
        if (text.trimmed().isEmpty() || riderPhone_.isEmpty())
            return;
        // A message the link does not take waits in the rider box as "미전송"; saying it
        // was sent would be false.
        const bool sent = riderMessages_.send(text, riderPhone_);
        alert(kRiderMessageTitle, sent ? kRiderMessageSent : kRiderMessageNotSent, kRiderMessageAlertMs);
        if (cbx_sawonmsg->count() > 0)
            cbx_sawonmsg->setCurrentIndex(0);
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("SendRiderMessage: ") + QString::fromUtf8(e.what()));
    }
}
