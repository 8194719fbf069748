/*
 * Builds the order detail window, fills it from a list row, tracks its state and empties it on
 * every close, locks the payment boxes, and serves as the order form that its address book and
 * road-name panels write into. A row reaches the window through OpenOrderDetail, which checks the
 * sale number, calls fill (starting a new opening), sets Editable and opens the window without
 * blocking. On the first showing of each opening, showEvent runs the opening steps once. Every
 * close goes through done, which is refused while Saving; otherwise it releases the main window's
 * order wait, stops both timers, starts a new opening so stale answers and showings are ignored,
 * and clears the fields. The members shared by these paths are state_, opening_, routed_,
 * paymentLocked_ and the two timers.
 */
#include "orders/delivery_detail_dialog.h"

#include "addresses/address_book_panel.h"
#include "addresses/geo_distance.h"
#include "addresses/road_search_panel.h"
#include "core/clock.h"
#include "core/display_formats.h"
#include "core/logs.h"
#include "core/numbers.h"
#include "core/wire_text.h"
#include "customers/call_intake.h"
#include "customers/customer_table.h"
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
#include "ui_common/controls.h"
#include "ui_common/editable_combo.h"
#include "ui_common/message_box.h"
#include "web/web_actions.h"
#include "web/web_client.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The window, its fields and states, the closing, the payment lock and the side the address
// panels fill. The fee check, "재전송", "대행요청취소" and the rider message are in
// delivery_detail_send.cpp.

using namespace detail;

namespace {

// The digit default for the phone, and the value quotedPrice_ and limitDistance_ return to when
// the window is emptied.
const QString kZero = QStringLiteral("0");

// A read-only field of the section before the change, with its unit after it.
QWidget *WithUnit(QWidget *parent, QLineEdit *field, const QString &unit) {
    // Zero margins let the field line up with the single-widget rows; the field takes the stretch,
    // so the unit label keeps its natural width.
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field, 1);
    auto *label = new QLabel(unit, box);
    label->setAccessibleName(unit);
    row->addWidget(label);
    return box;
}

} // namespace

// The panels are created before buildUi because buildUi connects to roadSearch_ and places
// addressBook_ and roadSearch_ in the layout; clearFields runs last because it touches the widgets
// that buildUi creates.
DeliveryDetailDialog::DeliveryDetailDialog(const Clock &clock, OrderDispatchPort &dispatch, const Config &config,
                                           const OrderServices &services, RequestRows &rows,
                                           RiderMessageSender &riderMessages, QWidget *parent)
    : QDialog(parent), clock_(clock), dispatch_(dispatch), services_(services), rows_(rows),
      riderMessages_(riderMessages) {
    setObjectName(QStringLiteral("Tdeliverydetailf"));
    setWindowTitle(kCaption);
    setAccessibleName(kCaption);
    sendTimer_.setObjectName(QStringLiteral("SendTimer1"));
    sendTimer_.setInterval(kSendTickMs);
    connect(&sendTimer_, &QTimer::timeout, this, &DeliveryDetailDialog::SendTimerTick);
    // Single-shot: one pre-check start gives at most one timeout.
    precheckWatchdog_.setSingleShot(true);
    connect(&precheckWatchdog_, &QTimer::timeout, this, &DeliveryDetailDialog::onPrecheckTimeout);
    alert_ = new EventAlertWindow(QStringLiteral("AdvAlertWindow1"), this);
    addressBook_ = new AddressBookPanel(this);
    // Both panels write their picks into this window through the AddressTarget overrides at the
    // end of this file.
    addressBook_->setTarget(this);
    roadSearch_ = new RoadSearchPanel(config, this);
    roadSearch_->setTarget(this);
    buildUi();
    clearFields();
}

DeliveryDetailDialog::~DeliveryDetailDialog() = default;

void DeliveryDetailDialog::buildUi() {
    // The form column and the address book column share the width 3 to 4.
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 3);

    lbl_saleno = new QLabel(this);
    lbl_saleno->setObjectName(QStringLiteral("lbl_saleno"));
    lbl_saleno->setTextFormat(Qt::PlainText);
    lbl_saleno->setAccessibleName(QStringLiteral("전표번호"));
    // Never shown; its text is the sale number that saleno() returns, and it is empty after
    // clearFields.
    lbl_saleno->hide();

    form_ = new AddressForm(this);
    // The shared AddressForm owns these controls and their draft; the window only takes pointers
    // so it can lay them out and wire them itself.
    txt_tel1 = form_->phone();
    txt_addr1 = form_->addr1();
    txt_addr2 = form_->addr2();
    txt_addr3 = form_->addr3();
    edt_search_juso1 = form_->roadSearch();
    btn_new_search = form_->roadSearchButton();
    txt_delivery_space = form_->distance();
    txt_delivery_price = form_->fee();

    auto *form = new QFormLayout;
    left->addLayout(form);
    // For a composite row, pass the edit inside as buddy, so the label's mnemonic focuses the edit
    // and not its container.
    const auto addRow = [this, form](const QString &caption, QWidget *field, QWidget *buddy = nullptr) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(buddy ? buddy : field);
        form->addRow(label, field);
    };

    txt_tel1->setAccessibleName(QStringLiteral("고객전화"));
    addRow(QStringLiteral("고객전화"), txt_tel1);
    edt_ansim_tel = MakeEdit(this, "edt_ansim_tel", QStringLiteral("안심번호"), EditAccess::ReadOnly);
    // Hidden but still in the tab chain; Qt skips hidden widgets when moving focus, so Tab goes
    // from the phone straight to the amount.
    edt_ansim_tel->hide();

    txt_price1 = MakeEdit(this, "txt_price1", QStringLiteral("금액"));
    txt_price1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *payment = new QWidget(this);
    auto *paymentRow = new QHBoxLayout(payment);
    paymentRow->setContentsMargins(0, 0, 0, 0);
    paymentRow->addWidget(txt_price1, 1);
    pnl_cardtype = new QWidget(payment);
    pnl_cardtype->setObjectName(QStringLiteral("pnl_cardtype"));
    auto *cardRow = new QHBoxLayout(pnl_cardtype);
    cardRow->setContentsMargins(0, 0, 0, 0);
    chk_card1 = new QCheckBox(QStringLiteral("카드결제"), pnl_cardtype);
    chk_card1->setObjectName(QStringLiteral("chk_card1"));
    chk_card1->setAccessibleName(chk_card1->text());
    cardRow->addWidget(chk_card1);
    paymentRow->addWidget(pnl_cardtype);
    chk_app1 = new QCheckBox(QStringLiteral("선 결제"), payment);
    chk_app1->setObjectName(QStringLiteral("chk_app1"));
    chk_app1->setAccessibleName(chk_app1->text());
    paymentRow->addWidget(chk_app1);
    addRow(QStringLiteral("금액"), payment, txt_price1);
    // The boxes exclude each other; a locked box is refused in the event filter.
    connect(chk_card1, &QCheckBox::toggled, this, [this](bool on) {
        // Only turning a box on clears the other, so both may be off. Programmatic setChecked
        // calls are not input events, so the lock in eventFilter never blocks this exclusion or
        // fill's own setChecked calls.
        if (on)
            chk_app1->setChecked(false);
    });
    connect(chk_app1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chk_card1->setChecked(false);
    });
    // Lets eventFilter see the boxes' mouse and key input before the boxes handle it.
    chk_card1->installEventFilter(this);
    chk_app1->installEventFilter(this);

    txt_addr1->setAccessibleName(QStringLiteral("지역주소"));
    addRow(QStringLiteral("지역주소"), txt_addr1);
    txt_addr2->setAccessibleName(QStringLiteral("번지"));
    addRow(QStringLiteral("번지"), txt_addr2);
    txt_addr3->setAccessibleName(QStringLiteral("상세주소"));
    addRow(QStringLiteral("상세주소"), txt_addr3);

    edt_search_juso1->setAccessibleName(QStringLiteral("도로명 검색어"));
    btn_new_search->setAutoDefault(false);
    auto *search = new QWidget(this);
    auto *searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->addWidget(edt_search_juso1, 1);
    searchRow->addWidget(btn_new_search);
    addRow(QStringLiteral("도로명"), search, edt_search_juso1);
    // The button and Enter in the search box start the same search.
    connect(btn_new_search, &QPushButton::clicked, roadSearch_, &RoadSearchPanel::btn_new_searchClick);
    connect(edt_search_juso1, &QLineEdit::returnPressed, roadSearch_, &RoadSearchPanel::btn_new_searchClick);

    txt_note1 = MakeCombo(this, "txt_note1", QStringLiteral("메모"), ComboText::Editable);
    // A typed memo stays as edit text and is never added to the preset list that setMemoPresets
    // rebuilds.
    txt_note1->setInsertPolicy(QComboBox::NoInsert);
    addRow(QStringLiteral("메모"), txt_note1);

    txt_delivery_space->setAccessibleName(QStringLiteral("배달거리"));
    addRow(QStringLiteral("배달거리(M)"), txt_delivery_space);
    txt_delivery_price->setAccessibleName(QStringLiteral("배달대행료"));
    addRow(QStringLiteral("배달대행료(원)"), txt_delivery_price);

    // The tab order of the window as the store knows it: the address form's controls were
    // created first, so they are put back between the window's own.
    const QList<QWidget *> tabOrder{txt_tel1,  edt_ansim_tel,      txt_price1,        chk_card1,        chk_app1,
                                    txt_addr1, txt_addr2,          txt_addr3,         edt_search_juso1, btn_new_search,
                                    txt_note1, txt_delivery_space, txt_delivery_price};
    // Chains consecutive pairs: with the 13 widgets listed, this makes 12 setTabOrder calls from
    // the phone to the fee.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // The request as it was before this change.
    pnl_before = new QGroupBox(QStringLiteral("수정 전 정보"), this);
    pnl_before->setObjectName(QStringLiteral("pnl_before"));
    pnl_before->setAccessibleName(pnl_before->title());
    auto *before = new QFormLayout(pnl_before);
    const auto addBefore = [this, before](const QString &caption, QLineEdit *field, const QString &unit) {
        auto *label = new QLabel(caption, pnl_before);
        label->setBuddy(field);
        // A field with an empty unit is placed as it is; a field with a unit is wrapped by
        // WithUnit.
        before->addRow(label, unit.isEmpty() ? static_cast<QWidget *>(field) : WithUnit(pnl_before, field, unit));
    };
    txt_datetime1 = MakeEdit(pnl_before, "txt_datetime1", QStringLiteral("요청시간"), EditAccess::ReadOnly);
    addBefore(QStringLiteral("요청시간"), txt_datetime1, QString());
    txt_datetime2 = MakeEdit(pnl_before, "txt_datetime2", QStringLiteral("도착시간"), EditAccess::ReadOnly);
    addBefore(QStringLiteral("도착시간"), txt_datetime2, QString());
    txt_deliveryprice =
        MakeEdit(pnl_before, "txt_deliveryprice", QStringLiteral("수정 전 배달대행료"), EditAccess::ReadOnly);
    addBefore(QStringLiteral("배달대행료"), txt_deliveryprice, QStringLiteral("원"));
    txt_deliveryspace =
        MakeEdit(pnl_before, "txt_deliveryspace", QStringLiteral("수정 전 배달거리"), EditAccess::ReadOnly);
    addBefore(QStringLiteral("배달거리"), txt_deliveryspace, QStringLiteral("M"));
    txt_limitspace = MakeEdit(pnl_before, "txt_limitspace", QStringLiteral("배달한도거리"), EditAccess::ReadOnly);
    addBefore(QStringLiteral("배달한도거리"), txt_limitspace, QStringLiteral("KM"));
    left->addWidget(pnl_before);

    // The rider message.
    pnl_sawon = new QWidget(this);
    pnl_sawon->setObjectName(QStringLiteral("pnl_sawon"));
    auto *riderRow = new QHBoxLayout(pnl_sawon);
    riderRow->setContentsMargins(0, 0, 0, 0);
    cbx_sawonmsg = MakeCombo(pnl_sawon, "cbx_sawonmsg", QStringLiteral("직원 메세지"), ComboText::Editable);
    // As with the memo, typed text is not added to the presets.
    cbx_sawonmsg->setInsertPolicy(QComboBox::NoInsert);
    btn_sawonmsg = MakeButton(pnl_sawon, "btn_sawonmsg", QStringLiteral("직원에게 메세지 전송"));
    riderRow->addWidget(cbx_sawonmsg, 1);
    riderRow->addWidget(btn_sawonmsg);
    left->addWidget(pnl_sawon);
    connect(btn_sawonmsg, &QPushButton::clicked, this, &DeliveryDetailDialog::SendRiderMessage);

    lbl_blocked = new QLabel(this);
    lbl_blocked->setObjectName(QStringLiteral("lbl_blocked"));
    lbl_blocked->setTextFormat(Qt::PlainText);
    lbl_blocked->setAccessibleName(QStringLiteral("재전송할 수 없는 이유"));
    lbl_blocked->setWordWrap(true);
    // Hidden until block() shows it; setState clears and hides it for every state except Blocked.
    lbl_blocked->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lbl_blocked->hide();
    left->addWidget(lbl_blocked);
    lbl_saving = new QLabel(kSavingNote, this);
    lbl_saving->setObjectName(QStringLiteral("lbl_saving"));
    lbl_saving->setAccessibleName(QStringLiteral("저장 중"));
    lbl_saving->setAccessibleDescription(kSavingNote);
    lbl_saving->setWordWrap(true);
    lbl_saving->hide();
    left->addWidget(lbl_saving);

    auto *buttons = new QHBoxLayout;
    btn_resend = MakeButton(this, "btn_resend", QStringLiteral("재전송"));
    btn_cancel_order = MakeButton(this, "btn_cancel_order", QStringLiteral("대행요청취소"));
    btn_close = MakeButton(this, "btn_close", QStringLiteral("닫 기"));
    // Enter in a field never presses a button of the window.
    for (QPushButton *b : {btn_new_search, btn_sawonmsg, btn_resend, btn_cancel_order, btn_close})
        b->setAutoDefault(false);
    buttons->addWidget(btn_resend);
    buttons->addWidget(btn_cancel_order);
    buttons->addStretch(1);
    buttons->addWidget(btn_close);
    left->addLayout(buttons);
    connect(btn_resend, &QPushButton::clicked, this, &DeliveryDetailDialog::ResendOrder);
    connect(btn_cancel_order, &QPushButton::clicked, this, &DeliveryDetailDialog::CancelOrder);
    connect(btn_close, &QPushButton::clicked, this, &DeliveryDetailDialog::CloseOrderDetail);

    // Leaving a field: the lot number and the amount check the fee; the phone looks the
    // customer up.
    connect(txt_addr2, &QLineEdit::editingFinished, this, &DeliveryDetailDialog::CheckDetailFee);
    connect(txt_price1, &QLineEdit::editingFinished, this, &DeliveryDetailDialog::CheckDetailFee);
    connect(txt_tel1, &QLineEdit::editingFinished, this, &DeliveryDetailDialog::LoadCustomerByPhone);
    // textEdited fires only for user typing, so fill's setText on the lot number does not clear
    // the address book's typed initials.
    connect(txt_addr2, &QLineEdit::textEdited, addressBook_, &AddressBookPanel::clearTypedInitials);

    // The address book beside the fields, the road-name results over it when shown.
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 4);
    right->addWidget(addressBook_, 1);
    pnl_juso = new QWidget(this);
    pnl_juso->setObjectName(QStringLiteral("pnl_juso"));
    pnl_juso->setAccessibleName(QStringLiteral("도로명 주소 검색 결과"));
    auto *jusoLayout = new QVBoxLayout(pnl_juso);
    jusoLayout->setContentsMargins(0, 0, 0, 0);
    jusoLayout->addWidget(roadSearch_);
    right->addWidget(pnl_juso, 1);
    roadSearch_->setPanelHost(pnl_juso);
    // The road-name results start hidden; the address book alone fills the right column.
    pnl_juso->hide();
}

void DeliveryDetailDialog::setStore(const DetailStore &store) {
    store_ = store;
}


void DeliveryDetailDialog::setRoadSearchScope(const QString &province, const QString &district, bool preset) {
    roadSearch_->setStoreScope(province, district, preset);
}

// The typed memo is kept across the rebuild, because clear() also wipes the edit text.
void DeliveryDetailDialog::setMemoPresets(const QStringList &phrases) {
    const QString typed = txt_note1->currentText();
    txt_note1->clear();
    // The empty first entry lets the user pick "no preset".
    txt_note1->addItem(QString());
    txt_note1->addItems(phrases);
    txt_note1->setEditText(typed);
}

void DeliveryDetailDialog::setRiderPresets(const QStringList &phrases) {
    // An empty first entry, selected: no ready-made text goes out unless one is chosen.
    cbx_sawonmsg->clear();
    cbx_sawonmsg->addItem(QString());
    cbx_sawonmsg->addItems(phrases);
    cbx_sawonmsg->setCurrentIndex(0);
}

QString DeliveryDetailDialog::saleno() const {
    // Empty when no row is loaded, because clearFields clears the label.
    return lbl_saleno->text();
}

QString DeliveryDetailDialog::blockedText() const {
    // Outside Blocked the label may still hold old text until setState clears it, so only the
    // state decides.
    return state_ == State::Blocked ? lbl_blocked->text() : QString();
}

bool DeliveryDetailDialog::OpenOrderDetail(const DeliveryList::Row &row) {
    // A row whose sale number DetailOpens refuses leaves the window untouched, still closed or
    // still showing the row it holds.
    if (!DetailOpens(row[DeliveryList::ColSaleNo]))
        return false;
    // If fill or open throws, routed_ is dropped and the half-filled fields are emptied, so no
    // answers are routed to a window that did not open; opening_ stays raised by fill.
    try {
        fill(DetailFieldsFromRow(row));
        routed_ = true;
        setState(State::Editable);
        // open() returns at once, unlike exec(), so the caller and the event loop continue while
        // the window is up.
        open();
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("OpenOrderDetail: ") + QString::fromUtf8(e.what()));
        routed_ = false;
        clearFields();
        return false;
    }
    return true;
}

void DeliveryDetailDialog::fill(const DetailFields &f) {
    // A new opening: showEvent will run the opening steps for it once, and answers tagged with an
    // earlier opening can be ignored.
    ++opening_;
    customerNo_.clear();
    // The safe-number lookup runs only for a value longer than 10 characters; with the "0"
    // default, an empty phone never triggers it.
    const QString safeDigits = DigitsOrDefault(f.phone, kZero);
    if (safeDigits.size() > 10)
        customerNo_ = CustomerNoBySafeNumber(services_.tables, safeDigits);
    lbl_saleno->setText(f.saleno);
    status_ = f.status;
    txt_tel1->setText(f.phone);
    openingPhone_ = f.phone;
    edt_ansim_tel->setText(f.safeNumber);
    txt_price1->setText(f.amount);
    quotedPrice_ = f.amount;
    pnl_cardtype->setVisible(cardPanelShown());
    chk_card1->setChecked(f.card);
    chk_app1->setChecked(f.prepaid);
    // The lock depends on the store's pick-up settlement term and the row's status, and is
    // recomputed at each fill.
    paymentLocked_ = PaymentLocked(store_.terms.pickupToSettle, f.status);
    txt_addr1->setText(f.addr1);
    txt_addr2->setText(f.addr2);
    txt_addr3->setText(f.addr3);
    txt_note1->setEditText(f.memo);
    // The row's position goes into the draft together with the address lines it was found for.
    form_->draft().setPosition(f.x, f.y, f.addr1, f.addr2);
    txt_datetime1->setText(f.requestTime);
    txt_datetime2->setText(f.arrivalShown);
    // The editable fee and distance and their before-change copies start equal; only the editable
    // pair can be recomputed later by the fee answer.
    txt_delivery_price->setText(MoneyText(f.fee));
    txt_deliveryprice->setText(MoneyText(f.fee));
    txt_delivery_space->setText(MoneyText(f.distance));
    txt_deliveryspace->setText(MoneyText(f.distance));
    limitDistance_ = f.limit;
    txt_limitspace->setText(f.limitKm);
    // The road-name parts are put into the draft after setPosition, so that call cannot overwrite
    // them.
    form_->draft().roadName = f.roadName;
    form_->draft().roadNo = f.buildingNo;
    edt_search_juso1->setText(f.searchText);
    riderPhone_ = f.riderPhone;
}

void DeliveryDetailDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The opening steps run once per opening: a window restored from the task bar is shown
    // again, and must not stop a resend under way.
    if (shownOpening_ == opening_)
        return;
    shownOpening_ = opening_;
    // A timer left over from an earlier opening must not tick into this one.
    sendTimer_.stop();
    roadSearch_->btn_juso_cancel1Click();
    btn_resend->setEnabled(state_ != State::Blocked);
    // The rider row is shown only when the main window's switch is on and the rider phone has more
    // than 9 characters: "01012345678" (11) shows it, an empty phone hides it.
    pnl_sawon->setVisible(riderMessagesOn_ && riderPhone_.size() > 9);
    // With no address book source set, the book keeps whatever it last loaded.
    if (addressDb_.isValid())
        addressBook_->LoadAddressBook(addressDb_);
}

void DeliveryDetailDialog::clearFields() {
    // Stopping first keeps a tick from acting on fields that are half cleared.
    sendTimer_.stop();
    addressAsked_.reset();
    lbl_saleno->clear();
    status_.clear();
    txt_tel1->clear();
    openingPhone_.clear();
    edt_ansim_tel->clear();
    txt_price1->clear();
    // Reset to "0", not empty, matching the default in kZero.
    quotedPrice_ = kZero;
    {
        // Emptying is not a click: the lock does not apply.
        const bool locked = paymentLocked_;
        paymentLocked_ = false;
        chk_card1->setChecked(false);
        chk_app1->setChecked(false);
        paymentLocked_ = locked;
    }
    paymentLocked_ = false;
    pnl_cardtype->hide();
    form_->clear();
    for (QLineEdit *e : {txt_datetime1, txt_datetime2, txt_deliveryprice, txt_deliveryspace, txt_limitspace})
        e->clear();
    txt_note1->setEditText(QString());
    limitDistance_ = kZero;
    customerNo_.clear();
    riderPhone_.clear();
    lbl_blocked->clear();
    lbl_blocked->hide();
    addressBook_->clearTypedInitials();
}

void DeliveryDetailDialog::setState(State s) {
    state_ = s;
    // "재전송" is enabled only in Editable; cancel and close are refused only in Saving, so a Blocked
    // window can still be closed or cancelled.
    btn_resend->setEnabled(s == State::Editable);
    // While a change is saved the window stays: neither closed nor cancelled.
    btn_cancel_order->setEnabled(s != State::Saving);
    btn_close->setEnabled(s != State::Saving);
    lbl_saving->setVisible(s == State::Saving);
    // Any state but Blocked wipes the reason, which is why block() sets the text only after its
    // setState call.
    if (s != State::Blocked) {
        lbl_blocked->clear();
        lbl_blocked->hide();
    }
}

void DeliveryDetailDialog::block(const QString &why) {
    // Stops a resend in progress before the reason is shown.
    sendTimer_.stop();
    setState(State::Blocked);
    lbl_blocked->setText(why);
    lbl_blocked->setAccessibleDescription(why);
    lbl_blocked->show();
}

void DeliveryDetailDialog::giveBackResend() {
    // Both the resend's timer and the pre-check bound stop, so neither fires after "재전송" has been
    // given back.
    sendTimer_.stop();
    precheckWatchdog_.stop();
    setState(State::Editable);
}

void DeliveryDetailDialog::giveBackResendLater(const QString &why) {
    giveBackResend();
    // Queued: the message box's own event loop starts only after the current handler returns. The
    // reason is captured by value, and with this as the context object Qt drops the call if the
    // window has been destroyed by then.
    QMetaObject::invokeMethod(
        this, [why] { messagebox::Info(kRequestCaption, why); }, Qt::QueuedConnection);
}

void DeliveryDetailDialog::alert(const QString &title, const QString &text, int ms) {
    ShowEventAlert(alert_, title, text, ms);
}

bool DeliveryDetailDialog::positionCurrent(int minLength) const {
    const OrderDraft &d = draft();
    // Compares the draft's position and the address lines it was found for with the typed lines;
    // minLength is passed through to PositionCurrent.
    return PositionCurrent(d.x, d.y, d.geocodedAddr1, d.geocodedAddr2, txt_addr1->text(), txt_addr2->text(), minLength);
}

// --- close -----------------------------------------------------------------------------

void DeliveryDetailDialog::CloseOrderDetail() {
    if (state_ == State::Saving)
        return; // the save closes the window when it is over
    // Released here as well as in done, so the wait ends even when done is reached some other way.
    dispatch_.setOrderWait(false);
    sendTimer_.stop();
    // A hidden window cannot be rejected through the usual path, so done is called directly;
    // either way the window is emptied there.
    if (isVisible())
        reject();
    else
        done(QDialog::Rejected);
}

void DeliveryDetailDialog::done(int result) {
    // Esc, the title bar's close and a reject all end here: refused while a change is saved.
    if (state_ == State::Saving)
        return;
    // Whatever the window was waiting for, the main window's order entry no longer waits.
    dispatch_.setOrderWait(false);
    sendTimer_.stop();
    precheckWatchdog_.stop();
    routed_ = false;
    state_ = State::Closed;
    // The closed opening becomes stale: answers and re-showings tagged with it are ignored.
    ++opening_;
    clearFields();
    // Set after clearFields and directly, not through setState, so a closed window never offers
    // "재전송".
    btn_resend->setEnabled(false);
    QDialog::done(result);
}

// --- the payment lock ------------------------------------------------------------------

bool DeliveryDetailDialog::eventFilter(QObject *watched, QEvent *event) {
    // While locked, the boxes refuse Space and Select presses and all mouse clicks; other keys
    // such as Tab pass, so focus can still move. Example: a click's press is swallowed, and its
    // release shows the lock alert and is also swallowed, so the box never toggles.
    if ((watched == chk_card1 || watched == chk_app1) && paymentLocked_) {
        const QEvent::Type t = event->type();
        const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
        if (key) {
            const int k = static_cast<QKeyEvent *>(event)->key();
            if (k != Qt::Key_Space && k != Qt::Key_Select)
                return QDialog::eventFilter(watched, event);
        }
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || key)
            return true;
        if (t == QEvent::MouseButtonRelease) {
            ShowAlert(alert_, kLockedTitle, kLockedText);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- the customer by phone -------------------------------------------------------------

void DeliveryDetailDialog::LoadCustomerByPhone() {
    // The lookup runs only while the request can be edited and the store's switch is on; a miss
    // changes nothing.
    if (!customerAutoLoad_ || state_ != State::Editable)
        return;
    const std::optional<KnownCustomer> found = form_->LoadCustomerByPhone(&services_.tables);
    if (!found)
        return;
    customerNo_ = found->customerNo;
    // A memo already typed or loaded from the row is never replaced.
    if (memoAutoLoad_ && txt_note1->currentText().isEmpty())
        txt_note1->setEditText(found->memo);
}

// --- the order form the address panels fill --------------------------------------------

bool DeliveryDetailDialog::sendButtonEnabled() const {
    return btn_resend->isEnabled();
}

bool DeliveryDetailDialog::submissionRunning() const {
    // True both while the timer runs and whenever "재전송" is disabled, which covers Resending,
    // AwaitingPrecheck, Saving, Blocked and Closed, so the panels' picks are refused in all of
    // them.
    return sendTimer_.isActive() || !btn_resend->isEnabled();
}

bool DeliveryDetailDialog::orderWait() const {
    return dispatch_.orderWait();
}

void DeliveryDetailDialog::setOrderWait(bool on) {
    dispatch_.setOrderWait(on);
}

QString DeliveryDetailDialog::fieldText(OrderField field) const {
    // The second road-name search box belongs to the road search panel, not to the form.
    if (field == OrderField::SearchJuso2)
        return roadSearch_->searchText();
    return form_->fieldText(field);
}

void DeliveryDetailDialog::setFieldText(OrderField field, const QString &text) {
    // The form is tried first; only a field it refuses that is SearchJuso2 goes to the panel, and
    // any other refused field is dropped.
    if (!form_->setFieldText(field, text) && field == OrderField::SearchJuso2)
        roadSearch_->setSearchText(text);
}

void DeliveryDetailDialog::focusField(OrderField field, bool caretAtEnd) {
    form_->focusField(field, caretAtEnd);
}

void DeliveryDetailDialog::setKeypadTarget(OrderField) {} // the window has no keypad

void DeliveryDetailDialog::resetFeeAndPosition() {
    // Forgets the address last asked about, together with the form's fee and position.
    addressAsked_.reset();
    form_->resetFeeAndPosition();
}

void DeliveryDetailDialog::rebuildArrivalTimes() {} // the arrival time is not changed here

void DeliveryDetailDialog::checkAddressOrAlert() {
    CheckDetailFee();
}

void DeliveryDetailDialog::setGeocodedAddress(const QString &addr1, const QString &addr2) {
    form_->setGeocodedAddress(addr1, addr2);
}

QCoro::Task<> DeliveryDetailDialog::checkAddressWithoutAlert() {
    // Completes without suspending: the check is started synchronously, and its result comes later
    // through the routed answers.
    CheckDetailFee();
    co_return;
}

void DeliveryDetailDialog::startAddressImport() {} // the import runs from the main window

void DeliveryDetailDialog::setRoadSearchBusy(bool busy) {
    // No second search can start while one is running.
    btn_new_search->setEnabled(!busy);
}
