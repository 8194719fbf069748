/*
 * Holds the order entry's state and the behaviour of its fields, which both the address panels and
 * the submission call into. values() reads the fields into one OrderEntryValues with trimmed text,
 * digit-only numbers and a payment code; deliveryRequest adds the customer number, the distance
 * limit and the lines the position was found for. Every path that replaces the address calls
 * forgetLookups (clearing, filling a customer, taking an area address, resetting fee and
 * position), which raises checkGeneration_ and drops the pending asked keys, so answers on their
 * way for the old address are ignored. The lock set by setLock disables the entry area and keeps
 * the busy panel shown whatever setSubmitting or showBusy ask. Focus changes seen in eventFilter
 * choose the keypad target and start the customer lookup or the fee request.
 */
#include "orders/order_entry_panel.h"

#include "core/clock.h"
#include "core/display_formats.h"
#include "core/numbers.h"
#include "orders/booking_combo_box.h"
#include "orders/order_dispatch_port.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

// The panel's state, its fields' behaviour (amount, keypad, focus), the clearing, the
// calls and customers, and the sides the address panels and the submission use. The
// layout is in order_entry_layout.cpp, the quote and the send in order_entry_checks.cpp.

namespace {

// setLock shows the loading text only for Lock::Loading and this busy text for every other state.
const QString kBusyText = QStringLiteral("데이터 처리 중입니다.\r\n\r\n잠시만 기다려 주세요.");
const QString kLoadingText = QStringLiteral("업소 정보를 불러오는 중입니다.\r\n\r\n잠시만 기다려 주세요.");

QString Digits(const QString &text) {
    return DigitsOrDefault(text, QStringLiteral("0"));
}

// The amount as its field shows it: the typed digits without leading zeros, grouped by
// thousands; empty when no digit was typed.
QString AmountShown(const QString &typed) {
    // The hyphen that the keypad and typing can bring in is removed. toLongLong then drops leading
    // zeros, so typed digits 001234 become 1234 before they are grouped.
    const QString only = DigitsOnly(typed).remove(QLatin1Char('-'));
    if (only.isEmpty())
        return {};
    return FormatThousands(QString::number(only.toLongLong()));
}

} // namespace

// buildUi has to run first because every line after it uses the controls it creates.
OrderEntryPanel::OrderEntryPanel(const Clock &clock, OrderDispatchPort *dispatch, Geocoder *geocoder,
                                 LocalTables *customers, QWidget *parent)
    : QWidget(parent), clock_(clock), dispatch_(dispatch), geocoder_(geocoder), customers_(customers) {
    setObjectName(QStringLiteral("pnl_order_entry"));
    buildUi();
    pnl_loading->setText(kBusyText);
    keypadTarget_ = txt_addr2;
    // Applies the settings the panel already holds, so the card, prepaid and minus-five controls
    // and the arrival display are consistent before the owner passes its own settings.
    setSettings(settings_);
    // Until the list is dropped down or an address is taken, only "no booking" is offered.
    ccbx_booking1->addItem(kNoBookingEntry);
    ccbx_booking1->setCurrentIndex(0);
    UpdateArrivalDisplay();
}

// The prepaid panel follows started_ rather than any setting, so new settings keep it as
// setStarted left it.
void OrderEntryPanel::setSettings(const OrderEntrySettings &settings) {
    settings_ = settings;
    pnl_cardtype->setVisible(settings_.terms.cardPayment());
    pnl_app->setVisible(started_);
    rdo_delay_time_m5->setVisible(settings_.terms.arriveMinus5);
    UpdateArrivalDisplay();
}

// The list is rebuilt with the empty item at index 0, then the typed text is put back as edit
// text, so new presets never replace a memo in progress.
void OrderEntryPanel::setMemoPresets(const QStringList &phrases) {
    // A memo being typed stays as it is.
    const QString typed = txt_note1->currentText();
    txt_note1->clear();
    txt_note1->addItem(QString());
    txt_note1->addItems(phrases);
    txt_note1->setCurrentIndex(0);
    txt_note1->setEditText(typed);
}

QStringList OrderEntryPanel::memoPresets() const {
    QStringList out;
    for (int i = 1; i < txt_note1->count(); ++i)
        out << txt_note1->itemText(i);
    return out;
}

void OrderEntryPanel::setSendTimer(const QTimer *timer) {
    sendTimer_ = timer;
}

// The only switch for the prepaid panel besides setSettings, which reapplies the same flag.
void OrderEntryPanel::setStarted(bool started) {
    started_ = started;
    pnl_app->setVisible(started_);
}

void OrderEntryPanel::setExtraArrivalMinutes(int minutes) {
    extraArrivalMinutes_ = minutes;
    UpdateArrivalDisplay();
}

void OrderEntryPanel::setGeocodedAddress(const QString &addr1, const QString &addr2) {
    form_->setGeocodedAddress(addr1, addr2);
}

// Answers from the settings rather than from the panel's visibility, so the result is the same
// while the panel is not on screen.
bool OrderEntryPanel::cardPanelShown() const {
    return settings_.terms.cardPayment();
}

// If several were checked, the first match in this order would win. With the standard button or
// none checked, the result is Standard.
DelayChoice OrderEntryPanel::delayChoice() const {
    if (rdo_delay_time5->isChecked())
        return DelayChoice::Plus5;
    if (rdo_delay_time10->isChecked())
        return DelayChoice::Plus10;
    if (rdo_delay_time_m5->isChecked())
        return DelayChoice::Minus5;
    return DelayChoice::Standard;
}

// Unlike values(), the address lines are passed as the fields show them, untrimmed, together with
// the position's coordinates and the lines it was found for.
QuoteState OrderEntryPanel::quoteState() const {
    const OrderDraft &d = draft();
    return QuoteState{txt_addr1->text(), txt_addr2->text(), d.x, d.y, txt_delivery_price->text(),
                      d.geocodedAddr1,   d.geocodedAddr2};
}

DeliveryRequest OrderEntryPanel::deliveryRequest() const {
    DeliveryRequest r;
    r.entry = values();
    r.customerNo = customerNo_;
    r.limitDistance = limitDistance_;
    r.geocodedAddr1 = draft().geocodedAddr1;
    r.geocodedAddr2 = draft().geocodedAddr2;
    return r;
}

// The entry area is disabled for any lock. The busy panel follows the lock, and the later calls to
// setSubmitting and showBusy keep it shown while a lock lasts.
void OrderEntryPanel::setLock(Lock lock) {
    lock_ = lock;
    entryArea_->setEnabled(lock == Lock::None);
    pnl_loading->setText(lock == Lock::Loading ? kLoadingText : kBusyText);
    setBusyShown(lock != Lock::None);
}

// A coroutine in checkAddressWithoutAlert compares its saved generation with this counter when its
// lookup returns. For example, a check started at generation 4 finds 5 after a customer is filled
// and gives up, while ApplyFeeAnswer and applyAddressAnswer drop answers because their asked keys
// are gone.
void OrderEntryPanel::forgetLookups() {
    ++checkGeneration_;
    addressAsked_.reset();
    feeAsked_.reset();
}

OrderEntryValues OrderEntryPanel::values() const {
    OrderEntryValues v;
    v.phone = txt_tel1->text().trimmed();
    v.amount = Digits(txt_price1->text());
    // "02" needs both the card panel enabled by the settings and the card tick. A card tick left
    // while the panel is hidden, with no prepaid tick, gives "01".
    if (cardPanelShown() && chk_card1->isChecked())
        v.paymentType = QStringLiteral("02");
    else if (chk_app1->isChecked())
        v.paymentType = QStringLiteral("03");
    else
        v.paymentType = QStringLiteral("01");
    v.addr1 = txt_addr1->text().trimmed();
    v.addr2 = txt_addr2->text().trimmed();
    v.addr3 = txt_addr3->text().trimmed();
    v.memo = txt_note1->currentText(); // sent as typed; the customer record keeps it trimmed
    v.x = draft().x.trimmed();
    v.y = draft().y.trimmed();
    v.roadName = draft().roadName;
    v.buildingNo = draft().roadNo;
    v.distance = Digits(txt_delivery_space->text());
    v.fee = Digits(txt_delivery_price->text());
    v.bookingIndex = ccbx_booking1->currentIndex();
    v.bookingText = ccbx_booking1->currentText();
    v.delay = delayChoice();
    return v;
}

// The position belonged to the previous first line, so it is forgotten along with any lookups. The
// booking list is rebuilt from the clock.
void OrderEntryPanel::takeAreaAddress(const QString &addr1) {
    forgetLookups();
    txt_addr1->setText(addr1);
    form_->draft().forgetPosition();
    FillBookingTimes();
}

void OrderEntryPanel::onAmountEdited(const QString &text) {
    // The amount is shown in money format; an edit that would show more than seven
    // characters is not taken. The starting "0" is only a placeholder: the first digit
    // typed next to it replaces it, wherever the cursor stood.
    QString typed = text;
    // Example: over a lone "0", typing "5" with the cursor at the end gives "05", and index 0 is
    // removed. With the cursor at the start it gives "50", and index 1 is removed; both leave "5".
    if (amountWasZero_ && typed.size() == 2)
        typed.remove(typed.startsWith(QLatin1Char('0')) ? 0 : 1, 1);
    amountWasZero_ = false;
    const QString shown = AmountShown(typed);
    // undo puts back the text from before this edit. For example, "999,999" plus a "9" would show
    // as "9,999,999", which is nine characters, so it is refused.
    if (shown.size() > kAmountShownMax) {
        txt_price1->undo();
        return;
    }
    // setText does not emit textEdited, so this does not call the handler again. The cursor is put
    // at the end because the new text replaces the old.
    txt_price1->setText(shown);
    txt_price1->setCursorPosition(shown.size());
    // A full amount moves the focus to the lot number, as Return in the amount does. The focus
    // check keeps a programmatic change from moving it.
    if (shown.size() == kAmountShownMax && txt_price1->hasFocus())
        txt_addr2->setFocus();
}

// The key-press flag is set before the edit reaches the field and is read by onAmountEdited right
// after. The base class's answer is returned, so no event is swallowed.
bool OrderEntryPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == txt_price1 && event->type() == QEvent::KeyPress) {
        // One character typed into the lone starting "0" (not a paste over it).
        amountWasZero_ = txt_price1->text() == QLatin1String("0") && !txt_price1->hasSelectedText() &&
                         static_cast<QKeyEvent *>(event)->text().size() == 1;
    }
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Another window or a popup taking the focus does not leave the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (event->type() == QEvent::FocusIn)
                onFieldEntered(field);
            else
                onFieldLeft(field);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The distance and fee boxes send keypad digits to the amount. Entering the lot number also emits
// lotFieldEntered.
void OrderEntryPanel::onFieldEntered(QLineEdit *field) {
    if (field == txt_tel1) {
        keypadTarget_ = field;
    } else if (field == txt_price1 || field == txt_delivery_space || field == txt_delivery_price) {
        keypadTarget_ = txt_price1;
    } else if (field == txt_addr2) {
        keypadTarget_ = field;
        emit lotFieldEntered();
    } else if (field == txt_addr3) {
        keypadTarget_ = field;
    }
}

// Leaving the lot number returns before the keypad target is cleared, so the keypad still types
// into it. Leaving the phone starts the customer lookup.
void OrderEntryPanel::onFieldLeft(QLineEdit *field) {
    if (field == txt_addr2) {
        txt_addr2Exit();
        return;
    }
    keypadTarget_.clear();
    if (field == txt_tel1) {
        LoadCustomerByPhone();
        return;
    }
    if (field == txt_price1 || field == txt_delivery_space || field == txt_delivery_price) {
        // The "0" a forgotten position holds fails the five-character test, so no fee is asked
        // before a position is known.
        if (draft().x.size() >= 5 && draft().y.size() >= 5 && !txt_addr1->text().isEmpty() &&
            !txt_addr2->text().isEmpty())
            RequestFee();
    }
}

// With no target, the keypad types into the lot number. "◀" empties the whole field, and for the
// amount it puts back the "0" placeholder.
void OrderEntryPanel::KeypadPress(const QString &key) {
    if (!keypadTarget_)
        keypadTarget_ = txt_addr2;
    QLineEdit *target = keypadTarget_;
    if (!target || target->isReadOnly())
        return;
    if (key == QStringLiteral("◀")) {
        target->setText(target == txt_price1 ? QStringLiteral("0") : QString());
        return;
    }
    if (target == txt_price1) {
        // The amount keeps its money format; a key that would show more than seven
        // characters is not taken.
        const QString shown = AmountShown(target->text() + key);
        if (!shown.isEmpty() && shown.size() <= kAmountShownMax)
            target->setText(shown);
        target->setCursorPosition(target->text().size());
        return;
    }
    // Other fields take the key only within their maxLength, for instance thirteen characters for
    // the phone.
    const QString next = target->text() + key;
    if (next.size() <= target->maxLength())
        target->setText(next);
    target->setCursorPosition(target->text().size());
}

void OrderEntryPanel::UpdateArrivalDisplay() {
    const int minutes = DisplayedArrivalMinutes(settings_.terms.arriveMinutes, extraArrivalMinutes_, delayChoice());
    txt_arriveminute->setText(QString::number(minutes));
    lbl_arrive_time->setText(ArrivalClock(clock_.now(), minutes));
}

// Until the first call, the list holds only the "no booking" entry added by the constructor. Each
// rebuild selects index 0.
void OrderEntryPanel::FillBookingTimes() {
    ccbx_booking1->clear();
    ccbx_booking1->addItems(BookingTimes(clock_.now()));
    ccbx_booking1->setCurrentIndex(0);
}

// The busy panel stays shown while a lock lasts, even when the submission ends.
void OrderEntryPanel::setSubmitting(bool on) {
    btn_ordersend->setEnabled(!on);
    setBusyShown(on || lock_ != Lock::None);
}

void OrderEntryPanel::ClearOrderEntry() {
    // Lookups are forgotten first, so an answer arriving later cannot write a fee or position into
    // the emptied form.
    forgetLookups();
    txt_tel1->clear();
    txt_price1->setText(QStringLiteral("0"));
    // Matching the reset amount means SendOrderTask sees no change of amount to requote until a
    // new amount is typed.
    quotedPrice_ = QStringLiteral("0");
    chk_card1->setChecked(false);
    chk_app1->setChecked(false);
    txt_addr1->clear();
    txt_addr2->clear();
    {
        // Unticking must not rewrite the lot number that was just emptied.
        const QSignalBlocker block(chk_addr2_san);
        chk_addr2_san->setChecked(false);
    }
    txt_addr3->clear();
    txt_note1->setEditText(QString());
    form_->draft() = OrderDraft{};
    edt_search_juso1->clear();
    emit roadSearchCleared();
    txt_delivery_space->setText(QStringLiteral("0"));
    txt_delivery_price->setText(QStringLiteral("0"));
    txt_tel1->setFocus();
    if (dispatch_)
        dispatch_->setOrderWait(false);
    txt_note1->setCurrentIndex(0);
    customerNo_.clear();
    // The minutes are written directly because setChecked does not emit clicked, so the radio
    // button's handler would not refresh them.
    txt_arriveminute->setText(QString::number(
        DisplayedArrivalMinutes(settings_.terms.arriveMinutes, extraArrivalMinutes_, DelayChoice::Standard)));
    rdo_delay_time0->setChecked(true);
    btn_ordersend->setEnabled(true);
    setBusyShown(lock_ != Lock::None);
    pnl_calltime->hide();
    // The same starting keypad target the constructor sets.
    keypadTarget_ = txt_addr2;
}

// --- the calls and the customers ----------------------------------------------------

bool OrderEntryPanel::isIdle() const {
    // The amount and memo do not count, so an entry with only an amount or memo typed is still
    // idle and takeCallIfIdle will fill it.
    return lock_ == Lock::None && txt_tel1->text().isEmpty() && customerNo_.isEmpty() && txt_addr1->text().isEmpty() &&
           txt_addr2->text().isEmpty() && txt_addr3->text().isEmpty();
}

namespace {
// Coordinates go through DigitsOrDefault, so a call without a position gives "0" for each
// coordinate.
ChosenCustomer CustomerOfCall(const IncomingCall &call) {
    return {call.customerNo,
            call.phone,
            call.addr1,
            call.addr2,
            call.addr3,
            call.memo,
            DigitsOrDefault(call.x, QStringLiteral("0")),
            DigitsOrDefault(call.y, QStringLiteral("0"))};
}
} // namespace

// Unlike takeCall, nothing is cleared first, because an idle entry holds nothing the call's fields
// would not overwrite.
bool OrderEntryPanel::takeCallIfIdle(const IncomingCall &call) {
    if (!isIdle())
        return false;
    fillCustomer(CustomerOfCall(call));
    return true;
}

// Refused only while locked; otherwise whatever was typed is cleared before the call's customer is
// filled.
bool OrderEntryPanel::takeCall(const IncomingCall &call) {
    if (lock_ != Lock::None)
        return false;
    ClearOrderEntry();
    fillCustomer(CustomerOfCall(call));
    return true;
}

bool OrderEntryPanel::takeChosenCustomer(const ChosenCustomer &customer) {
    if (lock_ != Lock::None)
        return false;
    fillCustomer(customer);
    return true;
}

// The amount, payment ticks and delay are left as they were; only the customer's number, phone,
// address, memo and position are replaced.
void OrderEntryPanel::fillCustomer(const ChosenCustomer &customer) {
    // Answers still on their way belong to the address that was there before.
    forgetLookups();
    customerNo_ = customer.customerNo;
    txt_tel1->setText(customer.phone);
    txt_addr1->setText(customer.addr1);
    txt_addr2->setText(customer.addr2);
    txt_addr3->setText(customer.addr3);
    txt_note1->setEditText(customer.memo);
    // The coordinate texts stand in for the address they belong to, so they never match
    // the address lines and the submission checks the address again.
    form_->draft().setPosition(customer.x, customer.y, customer.x, customer.y);
}

// The keypad target is cleared even when the lookup is switched off or the entry is locked.
void OrderEntryPanel::LoadCustomerByPhone() {
    keypadTarget_.clear();
    if (!settings_.customerAutoLoad || lock_ != Lock::None)
        return;
    const std::optional<KnownCustomer> found = form_->LoadCustomerByPhone(customers_);
    if (!found)
        return;
    // Answers still on their way belong to the address that was there before.
    forgetLookups();
    customerNo_ = found->customerNo;
    // A memo already typed is kept; the customer's memo fills only an empty memo, and only when
    // the settings ask for it.
    if (txt_note1->currentText().isEmpty() && settings_.memoAutoLoad)
        txt_note1->setEditText(found->memo);
}

// --- the order form the address panels fill ------------------------------------------

bool OrderEntryPanel::sendButtonEnabled() const {
    return btn_ordersend->isEnabled();
}

// The send timer is optional; without one, only the lock counts.
bool OrderEntryPanel::submissionRunning() const {
    return lock_ != Lock::None || (sendTimer_ && sendTimer_->isActive());
}

bool OrderEntryPanel::orderWait() const {
    return dispatch_ && dispatch_->orderWait();
}

void OrderEntryPanel::setOrderWait(bool on) {
    if (dispatch_)
        dispatch_->setOrderWait(on);
}

QString OrderEntryPanel::fieldText(OrderField field) const {
    return form_->fieldText(field);
}

void OrderEntryPanel::setFieldText(OrderField field, const QString &text) {
    // The search box of the results panel belongs to the road-name search.
    if (!form_->setFieldText(field, text) && field == OrderField::SearchJuso2)
        emit roadSearchTextSet(text);
}

void OrderEntryPanel::focusField(OrderField field, bool caretAtEnd) {
    form_->focusField(field, caretAtEnd);
}

void OrderEntryPanel::setKeypadTarget(OrderField field) {
    if (QLineEdit *e = form_->edit(field))
        keypadTarget_ = e;
}

// checkAddressWithoutAlert calls this before saving the generation it compares against, so its own
// lookup is the only one that counts.
void OrderEntryPanel::resetFeeAndPosition() {
    forgetLookups();
    form_->resetFeeAndPosition();
}

void OrderEntryPanel::rebuildArrivalTimes() {
    FillBookingTimes();
}

void OrderEntryPanel::checkAddressOrAlert() {
    txt_addr2Exit();
}

void OrderEntryPanel::startAddressImport() {
    emit addressImportRequested();
}

void OrderEntryPanel::setRoadSearchBusy(bool busy) {
    btn_new_search->setEnabled(!busy);
    btn_jibun_search->setEnabled(!busy);
}

// --- what the submission changes -----------------------------------------------------

void OrderEntryPanel::showBusy(bool on) {
    setBusyShown(on || lock_ != Lock::None);
}

// raise is needed because the entry area was created after this label and would otherwise paint
// over it.
void OrderEntryPanel::setBusyShown(bool on) {
    pnl_loading->setVisible(on);
    if (on) {
        placeBusyPanel();
        pnl_loading->raise();
    }
}

void OrderEntryPanel::placeBusyPanel() {
    const QRect area = entryArea_->geometry();
    // Example: a 400 by 300 area gives a 360 by 110 panel centred in it, and a 300 by 100 area
    // gives 284 by 84.
    const QSize size(qMin(area.width() - 16, 360), qMin(area.height() - 16, 110));
    pnl_loading->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

// The panel is placed on every resize, even while hidden, so it is centred whenever it next
// appears.
void OrderEntryPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeBusyPanel();
}

void OrderEntryPanel::setSendEnabled(bool on) {
    btn_ordersend->setEnabled(on);
}

void OrderEntryPanel::selectFirstBooking() {
    // An empty list is left as it is.
    if (ccbx_booking1->count() > 0)
        ccbx_booking1->setCurrentIndex(0);
}

void OrderEntryPanel::selectStandardDelay() {
    rdo_delay_time0->setChecked(true);
}

void OrderEntryPanel::focusPhone() {
    txt_tel1->setFocus(Qt::OtherFocusReason);
}
