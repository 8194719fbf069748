#include "orders/order_entry_panel.h"

#include "addresses/geo_distance.h"
#include "addresses/geocoding.h"
#include "core/clock.h"
#include "core/logs.h"
#include "core/numbers.h"
#include "dispatch/dispatch_messages.h"
#include "orders/order_dispatch_port.h"
#include "ui_common/message_box.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

#include <exception>

// The quote of the entry (the address check, the position and fee requests and their
// answers) and "배달대행요청" with its checks.

Q_LOGGING_CATEGORY(lcOrderEntry, "quenbypc.orders.entry")

namespace {

const QString kFeeCheckTitle = QStringLiteral("대행료확인");
const QString kLinkDownText = QStringLiteral("배달대행에 연결되지 않았습니다.");
constexpr int kLinkDownAlertMs = 1500;

} // namespace

void OrderEntryPanel::RequestFee() {
    try {
        const QDateTime now = clock_.now();
        const QString x = draft().x;
        const QString y = draft().y;
        const double d = StoreDistance(settings_.position.x, settings_.position.y, x, y);
        const QString distance = d == 0.0 ? QStringLiteral("0") : QString::number(d, 'g', 15);
        form_->showDistance(d);
        quotedPrice_ = DigitsOrDefault(txt_price1->text(), QStringLiteral("0"));

        DispatchMessages::FeeRequest r;
        r.storeid = settings_.identity.storeid;
        r.terminalid = settings_.identity.terminalid;
        r.now = now;
        r.arrival = now.addSecs(qint64(settings_.terms.arriveMinutes) * 60);
        r.amount = quotedPrice_;
        r.distance = distance;
        r.addr1 = txt_addr1->text().trimmed();
        r.addr2 = txt_addr2->text().trimmed();
        r.addr3 = txt_addr3->text().trimmed();
        r.x = x.trimmed();
        r.y = y.trimmed();
        feeAsked_ = form_->currentAddressKey();
        if (dispatch_)
            dispatch_->sendLine(DispatchMessages::FeeRequestLine(r));
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("RequestFee: ") + QString::fromUtf8(e.what()));
    }
}

void OrderEntryPanel::ApplyFeeAnswer(const QString &fee, const QString &limit) {
    // An answer for lines that have changed since it was asked is dropped: the fee of the
    // old address must not go out with the new one.
    if (!feeAsked_ || *feeAsked_ != form_->currentAddressKey()) {
        qCInfo(lcOrderEntry) << "fee answer for another address dropped";
        return;
    }
    limitDistance_ = limit;
    txt_delivery_price->setText(MoneyText(fee));
    pnl_calltime->show();
}

void OrderEntryPanel::applyAddressAnswer(const QString &x, const QString &y) {
    const AddressKey lines = form_->currentAddressKey();
    if (!addressAsked_ || *addressAsked_ != lines) {
        qCInfo(lcOrderEntry) << "position answer for another address dropped";
        return;
    }
    form_->draft().setPosition(x, y, lines.addr1, lines.addr2);
    if (settings_.mapEnabled)
        emit customerMarkerRequested(x, y);
    RequestFee();
}

void OrderEntryPanel::txt_addr2Exit() {
    if (!dispatch_ || !dispatch_->isUp()) {
        emit alertRequested(kFeeCheckTitle, kLinkDownText, kLinkDownAlertMs);
        return;
    }
    if (!txt_addr2->text().isEmpty() || settings_.terms.positionRequired.isOff())
        QCoro::connect(checkAddressWithoutAlert(), this, [] {});
}

QCoro::Task<geocoding::GeocodeReading> OrderEntryPanel::GeocodeAddress(QString line1, QString line2) {
    if (!geocoder_)
        co_return geocoding::GeocodeReading{};
    co_return co_await geocoder_->lookup(line1, line2);
}

QCoro::Task<> OrderEntryPanel::checkAddressWithoutAlert() {
    const QString line1 = txt_addr1->text().trimmed();
    const QString line2 = txt_addr2->text().trimmed();
    const QString line3 = txt_addr3->text().trimmed();
    if (line1.isEmpty() || (settings_.terms.positionRequired.isOn() && line2.isEmpty()))
        co_return;
    // The answer belongs to these lines: a newer check, a cleared entry or another
    // address makes it stale, and a stale answer is dropped. The reset forgets every
    // lookup still on its way and starts this check's generation.
    resetFeeAndPosition();
    const int generation = checkGeneration_;
    const AddressKey asked{line1, line2};
    QPointer<OrderEntryPanel> self(this);
    ++pendingLookups_;
    const geocoding::GeocodeReading reading = co_await GeocodeAddress(line1, line2);
    if (!self)
        co_return;
    --pendingLookups_;
    if (generation != checkGeneration_ || form_->currentAddressKey() != asked)
        co_return;
    if (reading.hit) {
        OrderDraft &d = form_->draft();
        d.setPosition(reading.hit->x, reading.hit->y, line1, line2);
        d.roadName = reading.hit->roadName;
        d.roadNo = reading.hit->buildingNo;
    }
    if (reading.parsed && dispatch_)
        dispatch_->setOrderWait(false);

    if (CoordinatesValidFor(quoteState())) {
        if (settings_.mapEnabled)
            emit customerMarkerRequested(draft().x, draft().y);
        RequestFee();
    } else if (dispatch_) {
        addressAsked_ = asked;
        dispatch_->sendAddressRequest(line1, line2, line3);
    }
}

void OrderEntryPanel::SendOrder() {
    QCoro::connect(SendOrderTask(), this, [] {});
}

QCoro::Task<> OrderEntryPanel::SendOrderTask() {
    QPointer<OrderEntryPanel> self(this);
    if (lock_ != Lock::None)
        co_return;
    try {
        const OrderEntryValues v = values();
        // 1. A changed arrival time is confirmed first.
        if (const auto time =
                ArrivalToConfirm(v.delay, v.bookingIndex, v.bookingText, settings_.terms.arriveMinutes, clock_.now())) {
            if (!messagebox::Confirm(kArrivalCaption, ArrivalConfirmationText(*time)))
                co_return;
        }
        // 2-4. The store's position, the customer's address and phone, the card amount.
        EntryCheckInput in;
        in.positionRequired = settings_.terms.positionRequired.isOn();
        in.phoneRequired = settings_.terms.phoneRequired.isOn();
        in.storeX = settings_.position.x;
        in.storeY = settings_.position.y;
        in.addr1 = v.addr1;
        in.addr2 = v.addr2;
        in.phone = v.phone;
        in.cardPanelShown = cardPanelShown();
        in.cardTicked = chk_card1->isChecked();
        in.amount = txt_price1->text();
        if (const auto refusal = CheckOrderEntry(in)) {
            if (refusal->unreadableAmount) {
                WriteInfoLog(QStringLiteral("SendOrder: ") + OutOfRangeText(in.amount));
                setSubmitting(false);
                co_return;
            }
            messagebox::Info(refusal->caption, refusal->text);
            if (self && refusal->focusAmount)
                txt_price1->setFocus();
            co_return;
        }
        // 5. The fee was quoted for another amount.
        if (v.amount != quotedPrice_)
            RequestFee();
        // 6. The position does not belong to the address, or there is no fee yet.
        if (QuoteNeedsRefresh(quoteState())) {
            btn_ordersend->setEnabled(false);
            co_await checkAddressWithoutAlert();
            if (!self)
                co_return;
        }
        // 7. The submission takes over; it gives the button back when it ends.
        setSubmitting(true);
        emit submissionRequested();
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("SendOrder: ") + QString::fromUtf8(e.what()));
        if (self)
            setSubmitting(false);
    }
}
