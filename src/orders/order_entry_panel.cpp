#include "orders/order_entry_panel.h"

#include "addresses/geo_distance.h"
#include "addresses/geocoding.h"
#include "dispatch/dispatch_messages.h"
#include "orders/booking_combo_box.h"
#include "orders/order_dispatch_port.h"
#include "core/numbers.h"
#include "core/display_formats.h"
#include "core/clock.h"
#include "core/logs.h"
#include "ui_common/controls.h"
#include "ui_common/editable_combo.h"
#include "ui_common/message_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

Q_LOGGING_CATEGORY(lcOrderEntry, "quenbypc.orders.entry")

namespace {

const QString kBusyText = QStringLiteral("데이터 처리 중입니다.\r\n\r\n잠시만 기다려 주세요.");
const QString kLoadingText = QStringLiteral("업소 정보를 불러오는 중입니다.\r\n\r\n잠시만 기다려 주세요.");
const QString kFeeCheckTitle = QStringLiteral("대행료확인");
const QString kLinkDownText = QStringLiteral("배달대행에 연결되지 않았습니다.");
constexpr int kLinkDownAlertMs = 1500;
constexpr int kAmountShownMax = 7;

QLineEdit *makeMoneyEdit(QWidget *parent, const QString &name, bool readOnly) {
    QLineEdit *e = makeEdit(parent, name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setReadOnly(readOnly);
    e->setText(QStringLiteral("0"));
    return e;
}

QString digits(const QString &text) {
    return DigitsOrDefault(text, QStringLiteral("0"));
}

// The amount as its field shows it: the typed digits without leading zeros, grouped by
// thousands; empty when no digit was typed.
QString amountShown(const QString &typed) {
    const QString only = DigitsOnly(typed).remove(QLatin1Char('-'));
    if (only.isEmpty())
        return {};
    return FormatThousands(QString::number(only.toLongLong()));
}

} // namespace

OrderEntryPanel::OrderEntryPanel(const Clock &clock, OrderDispatchPort *dispatch, Geocoder *geocoder,
                                 LocalTables *customers, QWidget *parent)
    : QWidget(parent), clock_(clock), dispatch_(dispatch), geocoder_(geocoder), customers_(customers) {
    setObjectName(QStringLiteral("pnl_order_entry"));
    buildUi();
    keypadTarget_ = txt_addr2;
    setSettings(settings_);
    // Until the list is dropped down or an address is taken, only "no booking" is offered.
    ccbx_booking1->addItem(kNoBookingEntry);
    ccbx_booking1->setCurrentIndex(0);
    UpdateArrivalDisplay();
}

void OrderEntryPanel::buildUi() {
    txt_tel1 = makeEdit(this, QStringLiteral("txt_tel1"));
    txt_tel1->setMaxLength(13);
    txt_tel1->setPlaceholderText(QStringLiteral("고객전화번호"));
    txt_price1 = makeMoneyEdit(this, QStringLiteral("txt_price1"), false);
    txt_price1->setMaxLength(kAmountShownMax);

    pnl_cardtype = new QWidget(this);
    pnl_cardtype->setObjectName(QStringLiteral("pnl_cardtype"));
    chk_card1 = new QCheckBox(QStringLiteral("카드결제"), pnl_cardtype);
    chk_card1->setObjectName(QStringLiteral("chk_card1"));
    auto *cardLayout = new QHBoxLayout(pnl_cardtype);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(chk_card1);
    pnl_app = new QWidget(this);
    pnl_app->setObjectName(QStringLiteral("pnl_app"));
    chk_app1 = new QCheckBox(QStringLiteral("선 결제"), pnl_app);
    chk_app1->setObjectName(QStringLiteral("chk_app1"));
    auto *appLayout = new QHBoxLayout(pnl_app);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->addWidget(chk_app1);

    // The road-name search from the order form; the results open in the floating panel.
    edt_search_juso1 = makeEdit(this, QStringLiteral("edt_search_juso1"));
    edt_search_juso1->setPlaceholderText(QStringLiteral("지번,도로명,건물명 찾기"));
    btn_new_search = new QPushButton(QStringLiteral("찾기"), this);
    btn_new_search->setObjectName(QStringLiteral("btn_new_search"));
    btn_new_search->setAccessibleName(QStringLiteral("도로명 찾기"));
    btn_jibun_search = new QPushButton(QStringLiteral("새주소확인"), this);
    btn_jibun_search->setObjectName(QStringLiteral("btn_jibun_search"));
    btn_jibun_search->setAccessibleName(btn_jibun_search->text());

    txt_addr1 = makeEdit(this, QStringLiteral("txt_addr1"));
    txt_addr1->setMaxLength(40);
    txt_addr1->setReadOnly(true);
    txt_addr2 = makeEdit(this, QStringLiteral("txt_addr2"));
    txt_addr2->setMaxLength(20);
    chk_addr2_san = new QCheckBox(QStringLiteral(" 산"), this);
    chk_addr2_san->setObjectName(QStringLiteral("chk_addr2_san"));
    chk_addr2_san->setAccessibleName(QStringLiteral("산 번지"));
    txt_addr3 = makeEdit(this, QStringLiteral("txt_addr3"));
    txt_addr3->setMaxLength(40);
    txt_note1 = new QComboBox(this);
    txt_note1->setObjectName(QStringLiteral("txt_note1"));
    MakeEditableCombo(txt_note1, QStringLiteral("메모"));
    txt_note1->addItem(QString());

    txt_ktm_x = makeEdit(this, QStringLiteral("txt_ktm_x"));
    txt_ktm_y = makeEdit(this, QStringLiteral("txt_ktm_y"));
    edt_road_name = makeEdit(this, QStringLiteral("edt_road_name"));
    edt_road_no = makeEdit(this, QStringLiteral("edt_road_no"));
    txt_ktm_x->setAccessibleName(QStringLiteral("고객 X 좌표"));
    txt_ktm_y->setAccessibleName(QStringLiteral("고객 Y 좌표"));
    edt_road_name->setAccessibleName(QStringLiteral("도로명"));
    edt_road_no->setAccessibleName(QStringLiteral("건물번호"));
    for (QLineEdit *hidden : {txt_ktm_x, txt_ktm_y, edt_road_name, edt_road_no})
        hidden->hide();

    txt_delivery_space = makeMoneyEdit(this, QStringLiteral("txt_delivery_space"), true);
    txt_delivery_price = makeMoneyEdit(this, QStringLiteral("txt_delivery_price"), true);

    ccbx_booking1 = new BookingComboBox(this);
    ccbx_booking1->setObjectName(QStringLiteral("ccbx_booking1"));
    ccbx_booking1->setEditable(false);
    ccbx_booking1->setAccessibleName(QStringLiteral("예약 도착시간"));
    rdo_delay_time0 = new QRadioButton(QStringLiteral("기본"), this);
    rdo_delay_time0->setObjectName(QStringLiteral("rdo_delay_time0"));
    rdo_delay_time5 = new QRadioButton(QStringLiteral("5분"), this);
    rdo_delay_time5->setObjectName(QStringLiteral("rdo_delay_time5"));
    rdo_delay_time10 = new QRadioButton(QStringLiteral("10분"), this);
    rdo_delay_time10->setObjectName(QStringLiteral("rdo_delay_time10"));
    rdo_delay_time_m5 = new QRadioButton(QStringLiteral("-5분"), this);
    rdo_delay_time_m5->setObjectName(QStringLiteral("rdo_delay_time_m5"));
    for (QRadioButton *r : {rdo_delay_time0, rdo_delay_time5, rdo_delay_time10, rdo_delay_time_m5})
        r->setAccessibleName(QStringLiteral("도착 ") + r->text());
    rdo_delay_time0->setChecked(true);
    txt_arriveminute = makeEdit(this, QStringLiteral("txt_arriveminute"));
    txt_arriveminute->setReadOnly(true);
    txt_arriveminute->setMaximumWidth(48);

    pnl_calltime = new QWidget(this);
    pnl_calltime->setObjectName(QStringLiteral("pnl_calltime"));
    lbl_arrive_time = new QLabel(pnl_calltime);
    lbl_arrive_time->setObjectName(QStringLiteral("lbl_arrive_time"));
    lbl_arrive_time->setAccessibleName(QStringLiteral("도착시각"));
    auto *callLayout = new QHBoxLayout(pnl_calltime);
    callLayout->setContentsMargins(0, 0, 0, 0);
    callLayout->addWidget(lbl_arrive_time);
    pnl_calltime->hide();

    btn_ordersend = new QPushButton(QStringLiteral("배달대행요청"), this);
    btn_ordersend->setObjectName(QStringLiteral("btn_ordersend"));
    btn_ordersend->setAccessibleName(btn_ordersend->text());
    btn_cancel = new QPushButton(QStringLiteral("입력 취소"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setAccessibleName(btn_cancel->text());

    // The busy panel lies over the entry rather than in its layout, so showing it moves
    // nothing.
    pnl_loading = new QLabel(kBusyText, this);
    pnl_loading->setObjectName(QStringLiteral("pnl_loading"));
    pnl_loading->setAlignment(Qt::AlignCenter);
    pnl_loading->setWordWrap(true);
    pnl_loading->setFrameShape(QFrame::Box);
    pnl_loading->setAutoFillBackground(true);
    pnl_loading->hide();

    // The keypad: its keys never take the focus, so pressing one does not leave the
    // field being edited.
    auto *keypad = new QGridLayout;
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                           QStringLiteral("9"), QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("◀")};
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        auto *b = new QPushButton(key, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setObjectName(key == QLatin1String("-")   ? QStringLiteral("btn_num_hyphen")
                         : key == QStringLiteral("◀") ? QStringLiteral("btn_num_backspace")
                                                      : QStringLiteral("btn_num_") + key);
        b->setAccessibleName(key == QStringLiteral("◀") ? QStringLiteral("지우기") : QStringLiteral("키패드 ") + key);
        connect(b, &QPushButton::clicked, this, [this, key] { KeypadPress(key); });
        keypad->addWidget(b, i / 3, i % 3);
    }

    // The form: a short label beside each box (the label names the box for screen readers).
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(4);
    form->setVerticalSpacing(2);
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    int row = 0;
    form->addWidget(label(QStringLiteral("전화"), txt_tel1), row, 0);
    form->addWidget(txt_tel1, row++, 1, 1, 3);
    form->addWidget(label(QStringLiteral("금액"), txt_price1), row, 0);
    form->addWidget(txt_price1, row, 1);
    form->addWidget(pnl_cardtype, row, 2);
    form->addWidget(pnl_app, row++, 3);
    form->addWidget(label(QStringLiteral("도로명"), edt_search_juso1), row, 0);
    form->addWidget(edt_search_juso1, row, 1);
    auto *searchButtons = new QHBoxLayout;
    searchButtons->setSpacing(2);
    for (QPushButton *b : {btn_new_search, btn_jibun_search}) {
        // As wide as the caption: the panel stays as narrow as its keypad.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
        searchButtons->addWidget(b);
    }
    form->addLayout(searchButtons, row++, 2, 1, 2);
    form->addWidget(label(QStringLiteral("주소"), txt_addr1), row, 0);
    form->addWidget(txt_addr1, row++, 1, 1, 3);
    form->addWidget(label(QStringLiteral("번지"), txt_addr2), row, 0);
    form->addWidget(txt_addr2, row, 1);
    form->addWidget(chk_addr2_san, row++, 2, 1, 2);
    form->addWidget(label(QStringLiteral("상세주소"), txt_addr3), row, 0);
    form->addWidget(txt_addr3, row++, 1, 1, 3);
    form->addWidget(label(QStringLiteral("메모"), txt_note1), row, 0);
    form->addWidget(txt_note1, row++, 1, 1, 3);
    form->addWidget(label(QStringLiteral("거리(m)"), txt_delivery_space), row, 0);
    form->addWidget(txt_delivery_space, row, 1);
    form->addWidget(label(QStringLiteral("배달료"), txt_delivery_price), row, 2);
    form->addWidget(txt_delivery_price, row++, 3);
    form->addWidget(label(QStringLiteral("예약"), ccbx_booking1), row, 0);
    form->addWidget(ccbx_booking1, row, 1);
    form->addWidget(label(QStringLiteral("도착(분)"), txt_arriveminute), row, 2);
    auto *arrival = new QHBoxLayout;
    arrival->setSpacing(2);
    arrival->addWidget(txt_arriveminute);
    arrival->addWidget(pnl_calltime);
    form->addLayout(arrival, row++, 3);
    auto *choices = new QHBoxLayout;
    for (QRadioButton *r : {rdo_delay_time0, rdo_delay_time5, rdo_delay_time10, rdo_delay_time_m5})
        choices->addWidget(r);
    choices->addStretch();
    form->addLayout(choices, row++, 0, 1, 4);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_ordersend);
    buttons->addWidget(btn_cancel);
    // Everything that takes input sits in one area, which a lock disables as a whole.
    entryArea_ = new QWidget(this);
    auto *fields = new QVBoxLayout(entryArea_);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addLayout(form);
    fields->addLayout(keypad);
    fields->addLayout(buttons);
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(entryArea_);

    for (QLineEdit *e : {txt_tel1, txt_price1, txt_addr2, txt_addr3, txt_delivery_space, txt_delivery_price})
        e->installEventFilter(this);

    connect(txt_tel1, &QLineEdit::returnPressed, txt_price1, qOverload<>(&QWidget::setFocus));
    connect(txt_price1, &QLineEdit::returnPressed, txt_addr2, qOverload<>(&QWidget::setFocus));
    connect(txt_addr2, &QLineEdit::returnPressed, txt_addr3, qOverload<>(&QWidget::setFocus));
    connect(txt_price1, &QLineEdit::textEdited, this, &OrderEntryPanel::onAmountEdited);
    connect(chk_app1, &QCheckBox::toggled, this, [this](bool on) {
        if (on && cardPanelShown())
            chk_card1->setChecked(false);
    });
    connect(chk_card1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chk_app1->setChecked(false);
    });
    connect(chk_addr2_san, &QCheckBox::toggled, this,
            [this](bool on) { txt_addr2->setText(ApplyMountainLot(txt_addr2->text(), on)); });
    for (QRadioButton *r : {rdo_delay_time0, rdo_delay_time5, rdo_delay_time10, rdo_delay_time_m5})
        connect(r, &QRadioButton::clicked, this, &OrderEntryPanel::UpdateArrivalDisplay);
    connect(ccbx_booking1, &BookingComboBox::aboutToDropDown, this, &OrderEntryPanel::FillBookingTimes);
    connect(ccbx_booking1, &QComboBox::activated, this, [this] {
        rdo_delay_time0->setChecked(true);
        UpdateArrivalDisplay();
    });
    connect(btn_ordersend, &QPushButton::clicked, this, &OrderEntryPanel::SendOrder);
    connect(btn_new_search, &QPushButton::clicked, this, &OrderEntryPanel::roadSearchRequested);
    connect(edt_search_juso1, &QLineEdit::returnPressed, this, &OrderEntryPanel::roadSearchRequested);
    connect(btn_jibun_search, &QPushButton::clicked, this, &OrderEntryPanel::lotAddressCheckRequested);
    connect(btn_cancel, &QPushButton::clicked, this, &OrderEntryPanel::ClearOrderEntry);
}

void OrderEntryPanel::setSettings(const OrderEntrySettings &settings) {
    settings_ = settings;
    pnl_cardtype->setVisible(settings_.vanzcode.size() >= 6);
    pnl_app->setVisible(started_);
    rdo_delay_time_m5->setVisible(settings_.arriveMinus5);
    UpdateArrivalDisplay();
}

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

void OrderEntryPanel::setSendTimer(const QTimer *timer) { sendTimer_ = timer; }

void OrderEntryPanel::setStarted(bool started) {
    started_ = started;
    pnl_app->setVisible(started_);
}

void OrderEntryPanel::setExtraArrivalMinutes(int minutes) {
    extraArrivalMinutes_ = minutes;
    UpdateArrivalDisplay();
}

void OrderEntryPanel::setGeocodedAddress(const QString &addr1, const QString &addr2) {
    geocodedAddr1_ = addr1;
    geocodedAddr2_ = addr2;
}

bool OrderEntryPanel::cardPanelShown() const {
    return settings_.vanzcode.size() >= 6;
}

DelayChoice OrderEntryPanel::delayChoice() const {
    if (rdo_delay_time5->isChecked())
        return DelayChoice::Plus5;
    if (rdo_delay_time10->isChecked())
        return DelayChoice::Plus10;
    if (rdo_delay_time_m5->isChecked())
        return DelayChoice::Minus5;
    return DelayChoice::Standard;
}

QuoteState OrderEntryPanel::quoteState() const {
    return QuoteState{txt_addr1->text(), txt_addr2->text(), txt_ktm_x->text(), txt_ktm_y->text(),
                      txt_delivery_price->text(), geocodedAddr1_, geocodedAddr2_};
}

DeliveryRequest OrderEntryPanel::deliveryRequest() const {
    DeliveryRequest r;
    r.entry = values();
    r.customerNo = customerNo_;
    r.limitDistance = limitDistance_;
    r.geocodedAddr1 = geocodedAddr1_;
    r.geocodedAddr2 = geocodedAddr2_;
    return r;
}

void OrderEntryPanel::setLock(Lock lock) {
    lock_ = lock;
    entryArea_->setEnabled(lock == Lock::None);
    pnl_loading->setText(lock == Lock::Loading ? kLoadingText : kBusyText);
    setBusyShown(lock != Lock::None);
}

OrderEntryPanel::AddressKey OrderEntryPanel::currentAddressKey() const {
    return AddressKey{txt_addr1->text().trimmed(), txt_addr2->text().trimmed()};
}

void OrderEntryPanel::forgetLookups() {
    ++checkGeneration_;
    addressAsked_.reset();
    feeAsked_.reset();
}

OrderEntryValues OrderEntryPanel::values() const {
    OrderEntryValues v;
    v.phone = txt_tel1->text().trimmed();
    v.amount = digits(txt_price1->text());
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
    v.x = txt_ktm_x->text().trimmed();
    v.y = txt_ktm_y->text().trimmed();
    v.roadName = edt_road_name->text();
    v.buildingNo = edt_road_no->text();
    v.distance = digits(txt_delivery_space->text());
    v.fee = digits(txt_delivery_price->text());
    v.bookingIndex = ccbx_booking1->currentIndex();
    v.bookingText = ccbx_booking1->currentText();
    v.delay = delayChoice();
    return v;
}

void OrderEntryPanel::takeAreaAddress(const QString &addr1) {
    forgetLookups();
    txt_addr1->setText(addr1);
    txt_ktm_x->setText(QStringLiteral("0"));
    txt_ktm_y->setText(QStringLiteral("0"));
    geocodedAddr1_.clear();
    geocodedAddr2_.clear();
    FillBookingTimes();
}

void OrderEntryPanel::onAmountEdited(const QString &text) {
    // The amount is shown in money format; an edit that would show more than seven
    // characters is not taken. The starting "0" is only a placeholder: the first digit
    // typed next to it replaces it, wherever the cursor stood.
    QString typed = text;
    if (amountWasZero_ && typed.size() == 2)
        typed.remove(typed.startsWith(QLatin1Char('0')) ? 0 : 1, 1);
    amountWasZero_ = false;
    const QString shown = amountShown(typed);
    if (shown.size() > kAmountShownMax) {
        txt_price1->undo();
        return;
    }
    txt_price1->setText(shown);
    txt_price1->setCursorPosition(shown.size());
    if (shown.size() == kAmountShownMax && txt_price1->hasFocus())
        txt_addr2->setFocus();
}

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
        if (txt_ktm_x->text().size() >= 5 && txt_ktm_y->text().size() >= 5 && !txt_addr1->text().isEmpty() &&
            !txt_addr2->text().isEmpty())
            RequestFee();
    }
}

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
        const QString shown = amountShown(target->text() + key);
        if (!shown.isEmpty() && shown.size() <= kAmountShownMax)
            target->setText(shown);
        target->setCursorPosition(target->text().size());
        return;
    }
    const QString next = target->text() + key;
    if (next.size() <= target->maxLength())
        target->setText(next);
    target->setCursorPosition(target->text().size());
}

void OrderEntryPanel::UpdateArrivalDisplay() {
    const int minutes = DisplayedArrivalMinutes(settings_.arriveminute, extraArrivalMinutes_, delayChoice());
    txt_arriveminute->setText(QString::number(minutes));
    lbl_arrive_time->setText(ArrivalClock(clock_.now(), minutes));
}

void OrderEntryPanel::FillBookingTimes() {
    ccbx_booking1->clear();
    ccbx_booking1->addItems(BookingTimes(clock_.now()));
    ccbx_booking1->setCurrentIndex(0);
}

void OrderEntryPanel::RequestFee() {
    try {
        const QDateTime now = clock_.now();
        const QString x = txt_ktm_x->text();
        const QString y = txt_ktm_y->text();
        const double d = StoreDistance(settings_.position.x, settings_.position.y, x, y);
        const QString distance = d == 0.0 ? QStringLiteral("0") : QString::number(d, 'g', 15);
        txt_delivery_space->setText(MoneyText(QString::number(std::llround(d))));
        quotedPrice_ = digits(txt_price1->text());

        DispatchMessages::FeeRequest r;
        r.storeid = settings_.identity.storeid;
        r.terminalid = settings_.identity.terminalid;
        r.now = now;
        r.arrival = now.addSecs(qint64(settings_.arriveminute) * 60);
        r.amount = quotedPrice_;
        r.distance = distance;
        r.addr1 = txt_addr1->text().trimmed();
        r.addr2 = txt_addr2->text().trimmed();
        r.addr3 = txt_addr3->text().trimmed();
        r.x = x.trimmed();
        r.y = y.trimmed();
        feeAsked_ = currentAddressKey();
        if (dispatch_)
            dispatch_->sendLine(DispatchMessages::feeRequest(r));
    } catch (const std::exception &e) {
        WriteInfoLog(QStringLiteral("RequestFee: ") + QString::fromUtf8(e.what()));
    }
}

void OrderEntryPanel::ApplyFeeAnswer(const QString &fee, const QString &limit) {
    // An answer for lines that have changed since it was asked is dropped: the fee of the
    // old address must not go out with the new one.
    if (!feeAsked_ || *feeAsked_ != currentAddressKey()) {
        qCInfo(lcOrderEntry) << "fee answer for another address dropped";
        return;
    }
    limitDistance_ = limit;
    txt_delivery_price->setText(MoneyText(fee));
    pnl_calltime->show();
}

void OrderEntryPanel::applyAddressAnswer(const QString &x, const QString &y) {
    if (!addressAsked_ || *addressAsked_ != currentAddressKey()) {
        qCInfo(lcOrderEntry) << "position answer for another address dropped";
        return;
    }
    txt_ktm_x->setText(x);
    txt_ktm_y->setText(y);
    geocodedAddr1_ = txt_addr1->text().trimmed();
    geocodedAddr2_ = txt_addr2->text().trimmed();
    if (settings_.mapEnabled)
        emit customerMarkerRequested(x, y);
    RequestFee();
}

void OrderEntryPanel::txt_addr2Exit() {
    if (!dispatch_ || !dispatch_->isUp()) {
        emit alertRequested(kFeeCheckTitle, kLinkDownText, kLinkDownAlertMs);
        return;
    }
    if (!txt_addr2->text().isEmpty() || settings_.sendtype1 == QLatin1String("0"))
        QCoro::connect(CheckAddress(), this, [] {});
}

QCoro::Task<geocoding::GeocodeReading> OrderEntryPanel::GeocodeAddress(QString line1, QString line2) {
    if (!geocoder_)
        co_return geocoding::GeocodeReading{};
    co_return co_await geocoder_->lookup(line1, line2);
}

QCoro::Task<> OrderEntryPanel::CheckAddress() {
    const QString line1 = txt_addr1->text().trimmed();
    const QString line2 = txt_addr2->text().trimmed();
    const QString line3 = txt_addr3->text().trimmed();
    if (line1.isEmpty() || (settings_.sendtype1 == QLatin1String("1") && line2.isEmpty()))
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
    if (generation != checkGeneration_ || currentAddressKey() != asked)
        co_return;
    if (reading.hit) {
        txt_ktm_x->setText(reading.hit->x);
        txt_ktm_y->setText(reading.hit->y);
        geocodedAddr1_ = line1;
        geocodedAddr2_ = line2;
        edt_road_name->setText(reading.hit->roadName);
        edt_road_no->setText(reading.hit->buildingNo);
    }
    if (reading.parsed && dispatch_)
        dispatch_->setOrderWait(false);

    if (CoordinatesValidFor(quoteState())) {
        if (settings_.mapEnabled)
            emit customerMarkerRequested(txt_ktm_x->text(), txt_ktm_y->text());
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
        if (const auto time = ArrivalToConfirm(v.delay, v.bookingIndex, v.bookingText, settings_.arriveminute,
                                               clock_.now())) {
            if (!messagebox::confirm(kArrivalCaption, ArrivalConfirmationText(*time)))
                co_return;
        }
        // 2-4. The store's position, the customer's address and phone, the card amount.
        EntryCheckInput in;
        in.sendtype1 = settings_.sendtype1;
        in.sendtype2 = settings_.sendtype2;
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
            messagebox::info(refusal->caption, refusal->text);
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
            co_await CheckAddress();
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

void OrderEntryPanel::setSubmitting(bool on) {
    btn_ordersend->setEnabled(!on);
    setBusyShown(on || lock_ != Lock::None);
}

void OrderEntryPanel::ClearOrderEntry() {
    forgetLookups();
    txt_tel1->clear();
    txt_price1->setText(QStringLiteral("0"));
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
    txt_ktm_x->clear();
    txt_ktm_y->clear();
    geocodedAddr1_.clear();
    geocodedAddr2_.clear();
    edt_search_juso1->clear();
    emit roadSearchCleared();
    edt_road_name->clear();
    edt_road_no->clear();
    txt_delivery_space->setText(QStringLiteral("0"));
    txt_delivery_price->setText(QStringLiteral("0"));
    txt_tel1->setFocus();
    if (dispatch_)
        dispatch_->setOrderWait(false);
    txt_note1->setCurrentIndex(0);
    customerNo_.clear();
    txt_arriveminute->setText(
        QString::number(DisplayedArrivalMinutes(settings_.arriveminute, extraArrivalMinutes_, DelayChoice::Standard)));
    rdo_delay_time0->setChecked(true);
    btn_ordersend->setEnabled(true);
    setBusyShown(lock_ != Lock::None);
    pnl_calltime->hide();
    keypadTarget_ = txt_addr2;
}

// --- the calls and the customers ----------------------------------------------------

bool OrderEntryPanel::isIdle() const {
    return lock_ == Lock::None && txt_tel1->text().isEmpty() && customerNo_.isEmpty() && txt_addr1->text().isEmpty() &&
           txt_addr2->text().isEmpty() && txt_addr3->text().isEmpty();
}

namespace {
ChosenCustomer customerOfCall(const IncomingCall &call) {
    return {call.customerNo, call.phone, call.addr1, call.addr2, call.addr3, call.memo,
            DigitsOrDefault(call.x, QStringLiteral("0")), DigitsOrDefault(call.y, QStringLiteral("0"))};
}
} // namespace

bool OrderEntryPanel::takeCallIfIdle(const IncomingCall &call) {
    if (!isIdle())
        return false;
    fillCustomer(customerOfCall(call));
    return true;
}

bool OrderEntryPanel::takeCall(const IncomingCall &call) {
    if (lock_ != Lock::None)
        return false;
    ClearOrderEntry();
    fillCustomer(customerOfCall(call));
    return true;
}

bool OrderEntryPanel::takeChosenCustomer(const ChosenCustomer &customer) {
    if (lock_ != Lock::None)
        return false;
    fillCustomer(customer);
    return true;
}

void OrderEntryPanel::fillCustomer(const ChosenCustomer &customer) {
    // Answers still on their way belong to the address that was there before.
    forgetLookups();
    customerNo_ = customer.customerNo;
    txt_tel1->setText(customer.phone);
    txt_addr1->setText(customer.addr1);
    txt_addr2->setText(customer.addr2);
    txt_addr3->setText(customer.addr3);
    txt_note1->setEditText(customer.memo);
    txt_ktm_x->setText(customer.x);
    txt_ktm_y->setText(customer.y);
    // The coordinate texts stand in for the address they belong to, so they never match
    // the address lines and the submission checks the address again.
    geocodedAddr1_ = customer.x;
    geocodedAddr2_ = customer.y;
}

void OrderEntryPanel::LoadCustomerByPhone() {
    keypadTarget_.clear();
    const QString phone = DigitsOrDefault(txt_tel1->text(), QStringLiteral("0"));
    if (phone.size() < 9 || !txt_addr1->text().isEmpty() || !txt_addr2->text().isEmpty() ||
        !txt_addr3->text().isEmpty() || !settings_.customerAutoLoad || !customers_ || lock_ != Lock::None)
        return;
    const std::optional<KnownCustomer> found = FindCustomerByMainPhone(*customers_, phone);
    if (!found)
        return;
    forgetLookups();
    customerNo_ = found->customerNo;
    txt_addr1->setText(found->addr1);
    txt_addr2->setText(found->addr2);
    txt_addr3->setText(found->addr3);
    txt_ktm_x->setText(found->x);
    txt_ktm_y->setText(found->y);
    // The stored position belongs to the stored address.
    geocodedAddr1_ = found->addr1;
    geocodedAddr2_ = found->addr2;
    if (txt_note1->currentText().isEmpty() && settings_.memoAutoLoad)
        txt_note1->setEditText(found->memo);
}

// --- the order form the address panels fill ------------------------------------------

QLineEdit *OrderEntryPanel::edit(OrderField field) const {
    return AddressFieldEdits{txt_addr1, txt_addr2, txt_addr3, edt_road_name, edt_road_no, edt_search_juso1}.edit(field);
}

bool OrderEntryPanel::sendButtonEnabled() const { return btn_ordersend->isEnabled(); }

bool OrderEntryPanel::submissionRunning() const {
    return lock_ != Lock::None || (sendTimer_ && sendTimer_->isActive());
}

bool OrderEntryPanel::orderWait() const { return dispatch_ && dispatch_->orderWait(); }

void OrderEntryPanel::setOrderWait(bool on) {
    if (dispatch_)
        dispatch_->setOrderWait(on);
}

QString OrderEntryPanel::fieldText(OrderField field) const {
    const QLineEdit *e = edit(field);
    return e ? e->text() : QString();
}

void OrderEntryPanel::setFieldText(OrderField field, const QString &text) {
    if (field == OrderField::SearchJuso2) {
        emit roadSearchTextSet(text);
        return;
    }
    if (QLineEdit *e = edit(field))
        e->setText(text);
}

void OrderEntryPanel::focusField(OrderField field, bool caretAtEnd) {
    AddressFieldEdits{txt_addr1, txt_addr2, txt_addr3, edt_road_name, edt_road_no, edt_search_juso1}.focus(field,
                                                                                                          caretAtEnd);
}

void OrderEntryPanel::setKeypadTarget(OrderField field) {
    if (QLineEdit *e = edit(field))
        keypadTarget_ = e;
}

void OrderEntryPanel::resetFeeAndPosition() {
    forgetLookups();
    txt_delivery_space->setText(QStringLiteral("0"));
    txt_delivery_price->setText(QStringLiteral("0"));
    txt_ktm_x->setText(QStringLiteral("0"));
    txt_ktm_y->setText(QStringLiteral("0"));
    geocodedAddr1_.clear();
    geocodedAddr2_.clear();
}

void OrderEntryPanel::rebuildArrivalTimes() { FillBookingTimes(); }

// The same check as leaving the lot-number field, with its alert when the link is down.
void OrderEntryPanel::checkAddress() { txt_addr2Exit(); }

void OrderEntryPanel::startAddressImport() { emit addressImportRequested(); }

void OrderEntryPanel::setRoadSearchBusy(bool busy) {
    btn_new_search->setEnabled(!busy);
    btn_jibun_search->setEnabled(!busy);
}

// --- what the submission changes -----------------------------------------------------

void OrderEntryPanel::showBusy(bool on) { setBusyShown(on || lock_ != Lock::None); }

void OrderEntryPanel::setBusyShown(bool on) {
    pnl_loading->setVisible(on);
    if (on) {
        placeBusyPanel();
        pnl_loading->raise();
    }
}

void OrderEntryPanel::placeBusyPanel() {
    const QRect area = entryArea_->geometry();
    const QSize size(qMin(area.width() - 16, 360), qMin(area.height() - 16, 110));
    pnl_loading->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void OrderEntryPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeBusyPanel();
}

void OrderEntryPanel::setSendEnabled(bool on) { btn_ordersend->setEnabled(on); }

void OrderEntryPanel::selectFirstBooking() {
    if (ccbx_booking1->count() > 0)
        ccbx_booking1->setCurrentIndex(0);
}

void OrderEntryPanel::selectStandardDelay() { rdo_delay_time0->setChecked(true); }

void OrderEntryPanel::focusPhone() { txt_tel1->setFocus(Qt::OtherFocusReason); }
