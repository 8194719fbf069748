/*
 * Builds all of the panel's controls once, called first from the constructor. The address form's
 * edits are first taken into the panel's own pointer members, so the rest of the panel reaches
 * phone, address lines, distance and fee under the same names as the controls it creates itself.
 * Everything that takes input then goes into a four-column grid inside one entry area, followed by
 * the keypad and the two buttons, while the busy label stays outside every layout. Last come the
 * tab order, the event filter on six edits, and the signal connections that lead into the panel's
 * handlers.
 */
#include "orders/order_entry_panel.h"

#include "orders/booking_combo_box.h"
#include "ui_common/editable_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include "ui_common/controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The panel's controls and their layout: the address form's among the panel's own, the
// keypad and the buttons, with their signals.

namespace {

// A right-aligned edit that starts at "0". That "0" is the placeholder that onAmountEdited and
// KeypadPress replace with the first digit typed.
QLineEdit *MakeMoneyEdit(QWidget *parent, const QString &name) {
    QLineEdit *e = MakeEdit(parent, name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setText(QStringLiteral("0"));
    return e;
}

} // namespace

// Every member pointer that other methods of the panel dereference is set here, so this must run
// before any of them. The constructor calls it before setting texts or settings.
void OrderEntryPanel::buildUi() {
    form_ = new AddressForm(this);
    // The address form's edits are taken under the panel's member names, so handlers, values() and
    // the tab order treat them like the panel's own controls.
    txt_tel1 = form_->phone();
    txt_addr1 = form_->addr1();
    txt_addr2 = form_->addr2();
    txt_addr3 = form_->addr3();
    edt_search_juso1 = form_->roadSearch();
    btn_new_search = form_->roadSearchButton();
    txt_delivery_space = form_->distance();
    txt_delivery_price = form_->fee();
    // Thirteen characters fit a hyphenated number such as 010-1234-5678. KeypadPress also stops
    // appending at this length.
    txt_tel1->setMaxLength(13);
    txt_tel1->setPlaceholderText(QStringLiteral("고객전화번호"));
    txt_price1 = MakeMoneyEdit(this, QStringLiteral("txt_price1"));
    // The amount's limit counts the thousands separators. onAmountEdited and KeypadPress refuse
    // anything whose shown text would be longer.
    txt_price1->setMaxLength(kAmountShownMax);

    pnl_cardtype = new QWidget(this);
    pnl_cardtype->setObjectName(QStringLiteral("pnl_cardtype"));
    chk_card1 = new QCheckBox(QStringLiteral("카드결제"), pnl_cardtype);
    chk_card1->setObjectName(QStringLiteral("chk_card1"));
    auto *cardLayout = new QHBoxLayout(pnl_cardtype);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(chk_card1);
    // Whether this is visible follows setStarted, not the settings. Its tick and the card tick
    // clear each other through the toggled handlers below.
    pnl_app = new QWidget(this);
    pnl_app->setObjectName(QStringLiteral("pnl_app"));
    chk_app1 = new QCheckBox(QStringLiteral("선 결제"), pnl_app);
    chk_app1->setObjectName(QStringLiteral("chk_app1"));
    auto *appLayout = new QHBoxLayout(pnl_app);
    appLayout->setContentsMargins(0, 0, 0, 0);
    appLayout->addWidget(chk_app1);

    // The road-name search from the order form; the results open in the floating panel.
    edt_search_juso1->setPlaceholderText(QStringLiteral("지번,도로명,건물명 찾기"));
    btn_jibun_search = new QPushButton(QStringLiteral("새주소확인"), this);
    btn_jibun_search->setObjectName(QStringLiteral("btn_jibun_search"));
    btn_jibun_search->setAccessibleName(btn_jibun_search->text());

    // These lengths also bound the keypad, because KeypadPress refuses a key that would take a
    // field past its maxLength.
    txt_addr1->setMaxLength(40);
    txt_addr2->setMaxLength(20);
    chk_addr2_san = new QCheckBox(QStringLiteral(" 산"), this);
    chk_addr2_san->setObjectName(QStringLiteral("chk_addr2_san"));
    chk_addr2_san->setAccessibleName(QStringLiteral("산 번지"));
    txt_addr3->setMaxLength(40);
    txt_note1 = new QComboBox(this);
    txt_note1->setObjectName(QStringLiteral("txt_note1"));
    MakeEditableCombo(txt_note1, QStringLiteral("메모"));
    // The empty first item lets the memo start blank. memoPresets and setMemoPresets treat
    // everything from index 1 on as the preset phrases.
    txt_note1->addItem(QString());

    // Distance and fee start at "0", the same text ClearOrderEntry puts back.
    txt_delivery_space->setText(QStringLiteral("0"));
    txt_delivery_price->setText(QStringLiteral("0"));

    ccbx_booking1 = new BookingComboBox(this);
    ccbx_booking1->setObjectName(QStringLiteral("ccbx_booking1"));
    // Not editable: only times that FillBookingTimes builds from the clock, or the "no booking"
    // entry, can be chosen.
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
    // The standard delay is the starting choice, and ClearOrderEntry returns to it.
    rdo_delay_time0->setChecked(true);
    // Read-only because UpdateArrivalDisplay writes the minutes from the settings, the extra
    // minutes and the delay choice.
    txt_arriveminute = MakeEdit(this, QStringLiteral("txt_arriveminute"));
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
    // Hidden until ApplyFeeAnswer shows it for a fee that matches the current address;
    // ClearOrderEntry hides it again.
    pnl_calltime->hide();

    btn_ordersend = new QPushButton(QStringLiteral("배달대행요청"), this);
    btn_ordersend->setObjectName(QStringLiteral("btn_ordersend"));
    btn_ordersend->setAccessibleName(btn_ordersend->text());
    btn_cancel = new QPushButton(QStringLiteral("입력 취소"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setAccessibleName(btn_cancel->text());

    // The busy panel lies over the entry rather than in its layout, so showing it moves
    // nothing.
    pnl_loading = new QLabel(this); // its text follows the lock
    pnl_loading->setObjectName(QStringLiteral("pnl_loading"));
    pnl_loading->setAlignment(Qt::AlignCenter);
    pnl_loading->setWordWrap(true);
    pnl_loading->setFrameShape(QFrame::Box);
    pnl_loading->setAutoFillBackground(true);
    // Hidden until setBusyShown. Because it sits in no layout, placeBusyPanel gives it its
    // geometry each time it is shown and on every resize.
    pnl_loading->hide();

    // The keypad: its keys never take the focus, so pressing one does not leave the
    // field being edited.
    auto *keypad = new QGridLayout;
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                           QStringLiteral("9"), QStringLiteral("-"), QStringLiteral("0"), QStringLiteral("◀")};
    // Twelve keys in four rows of three. For example, index 5 ("6") goes to row 5/3 = 1 and column
    // 5%3 = 2, and "◀" at index 11 goes to row 3, column 2.
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        auto *b = new QPushButton(key, this);
        b->setFocusPolicy(Qt::NoFocus);
        // Each digit key is named btn_num_ followed by the digit, such as btn_num_7. The hyphen
        // and backspace keys get word names instead.
        b->setObjectName(key == QLatin1String("-")    ? QStringLiteral("btn_num_hyphen")
                         : key == QStringLiteral("◀") ? QStringLiteral("btn_num_backspace")
                                                      : QStringLiteral("btn_num_") + key);
        b->setAccessibleName(key == QStringLiteral("◀") ? QStringLiteral("지우기") : QStringLiteral("키패드 ") + key);
        // The key text is captured by value, so each button passes its own caption to KeypadPress.
        connect(b, &QPushButton::clicked, this, [this, key] { KeypadPress(key); });
        keypad->addWidget(b, i / 3, i % 3);
    }

    // The form: a short label beside each box (the label names the box for screen readers).
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(4);
    form->setVerticalSpacing(2);
    // setBuddy ties each label to its box, so the label's text names that box.
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    int row = 0;
    form->addWidget(label(QStringLiteral("전화"), txt_tel1), row, 0);
    // The row counter is advanced only in the call that places a row's last widget, so the other
    // widgets of that row share its number.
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
    // Only the edit columns stretch, so the labels and check boxes keep their natural width when
    // the panel widens.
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
    // The top layout holds only the entry area. pnl_loading is a child of the panel but not part
    // of this layout.
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(entryArea_);

    // The tab order of the form as the store knows it: the address form's controls were
    // created first, so they are put back between the panel's own.
    const QList<QWidget *> tabOrder{
        txt_tel1,  txt_price1, chk_card1,     chk_app1,  edt_search_juso1, btn_new_search,     btn_jibun_search,
        txt_addr1, txt_addr2,  chk_addr2_san, txt_addr3, txt_note1,        txt_delivery_space, txt_delivery_price};
    // Each call links a widget to the next one in the list: the fourteen widgets need thirteen
    // calls, ending at the fee box.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    // eventFilter watches these six edits for focus changes, and the amount edit also for key
    // presses. Focus on txt_addr1 or the memo is not watched, so it leaves the keypad target as it
    // was.
    for (QLineEdit *e : {txt_tel1, txt_price1, txt_addr2, txt_addr3, txt_delivery_space, txt_delivery_price})
        e->installEventFilter(this);

    // Return moves the focus from phone to amount to lot number to detail, skipping the first
    // address line.
    connect(txt_tel1, &QLineEdit::returnPressed, txt_price1, qOverload<>(&QWidget::setFocus));
    connect(txt_price1, &QLineEdit::returnPressed, txt_addr2, qOverload<>(&QWidget::setFocus));
    connect(txt_addr2, &QLineEdit::returnPressed, txt_addr3, qOverload<>(&QWidget::setFocus));
    // textEdited fires only on user edits, not on setText. The handler's own setText therefore
    // does not call it again.
    connect(txt_price1, &QLineEdit::textEdited, this, &OrderEntryPanel::onAmountEdited);
    // A prepaid tick clears the card tick only while the card panel is shown. A card tick always
    // clears the prepaid tick, so at most one of the two stays ticked.
    connect(chk_app1, &QCheckBox::toggled, this, [this](bool on) {
        if (on && cardPanelShown())
            chk_card1->setChecked(false);
    });
    connect(chk_card1, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chk_app1->setChecked(false);
    });
    // Ticking or unticking rewrites the lot number through ApplyMountainLot. ClearOrderEntry
    // blocks this signal while it empties the field.
    connect(chk_addr2_san, &QCheckBox::toggled, this,
            [this](bool on) { txt_addr2->setText(ApplyMountainLot(txt_addr2->text(), on)); });
    for (QRadioButton *r : {rdo_delay_time0, rdo_delay_time5, rdo_delay_time10, rdo_delay_time_m5})
        connect(r, &QRadioButton::clicked, this, &OrderEntryPanel::UpdateArrivalDisplay);
    // The times are rebuilt from the clock each time the list is about to drop down, so they
    // follow the current time.
    connect(ccbx_booking1, &BookingComboBox::aboutToDropDown, this, &OrderEntryPanel::FillBookingTimes);
    // Choosing a booking time puts the delay back to the standard choice before the arrival
    // display is refreshed.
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
