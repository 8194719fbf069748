/*
 * Builds the address controls of an order form on a host window and gives field access to them.
 * OrderField values map either to a line edit or, for the road-name parts, to the OrderDraft the
 * form keeps. The search box of the results panel, SearchJuso2, maps to neither. Besides field
 * access, the form resets the fee and position, shows the distance and fills the address lines
 * from a known customer found by phone number.
 */
#include "orders/address_form.h"

#include "core/numbers.h"
#include "orders/order_entry_rules.h"

#include "ui_common/controls.h"

#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// Distance and fee are shown right-aligned and read-only, set only by this form.
QLineEdit *MakeShownNumber(QWidget *host, const QString &name) {
    QLineEdit *e = MakeEdit(host, name);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setReadOnly(true);
    return e;
}

} // namespace

// Parented to the host, so the form is destroyed with the window that owns the controls.
AddressForm::AddressForm(QWidget *host) : QObject(host) {
    setObjectName(QStringLiteral("addressForm"));
    txt_tel1_ = MakeEdit(host, QStringLiteral("txt_tel1"));
    txt_addr1_ = MakeEdit(host, QStringLiteral("txt_addr1"));
    txt_addr1_->setReadOnly(true); // filled from the address book, the search or the map
    txt_addr2_ = MakeEdit(host, QStringLiteral("txt_addr2"));
    txt_addr3_ = MakeEdit(host, QStringLiteral("txt_addr3"));
    edt_search_juso1_ = MakeEdit(host, QStringLiteral("edt_search_juso1"));
    btn_new_search_ = new QPushButton(QStringLiteral("찾기"), host);
    btn_new_search_->setObjectName(QStringLiteral("btn_new_search"));
    btn_new_search_->setAccessibleName(QStringLiteral("도로명 찾기"));
    txt_delivery_space_ = MakeShownNumber(host, QStringLiteral("txt_delivery_space"));
    txt_delivery_price_ = MakeShownNumber(host, QStringLiteral("txt_delivery_price"));
}

AddressForm::AddressKey AddressForm::currentAddressKey() const {
    // Trimming makes lines that differ only in outer blanks give the same key.
    return AddressKey{txt_addr1_->text().trimmed(), txt_addr2_->text().trimmed()};
}

QLineEdit *AddressForm::edit(OrderField field) const {
    switch (field) {
    case OrderField::Addr1:
        return txt_addr1_;
    case OrderField::Addr2:
        return txt_addr2_;
    case OrderField::Addr3:
        return txt_addr3_;
    case OrderField::SearchJuso1:
        return edt_search_juso1_;
    case OrderField::RoadName:
    case OrderField::RoadNo:
    case OrderField::SearchJuso2:
        return nullptr;
    }
    // Reached only for a value outside the enum.
    return nullptr;
}

QString AddressForm::fieldText(OrderField field) const {
    if (field == OrderField::RoadName)
        return draft_.roadName;
    if (field == OrderField::RoadNo)
        return draft_.roadNo;
    const QLineEdit *e = edit(field);
    // SearchJuso2 has no edit and reads as empty.
    return e ? e->text() : QString();
}

bool AddressForm::setFieldText(OrderField field, const QString &text) {
    if (field == OrderField::RoadName) {
        draft_.roadName = text;
        // Road-name parts always succeed, since they are draft fields.
        return true;
    }
    if (field == OrderField::RoadNo) {
        draft_.roadNo = text;
        return true;
    }
    QLineEdit *e = edit(field);
    if (!e)
        return false;
    e->setText(text);
    return true;
}

void AddressForm::focusField(OrderField field, bool caretAtEnd) {
    QLineEdit *e = edit(field);
    if (!e)
        return;
    e->setFocus(Qt::OtherFocusReason);
    if (caretAtEnd)
        e->end(false);
}

void AddressForm::setGeocodedAddress(const QString &addr1, const QString &addr2) {
    // Only the draft changes, and the address line edits keep their text.
    draft_.geocodedAddr1 = addr1;
    draft_.geocodedAddr2 = addr2;
}

void AddressForm::resetFeeAndPosition() {
    txt_delivery_space_->setText(QStringLiteral("0"));
    txt_delivery_price_->setText(QStringLiteral("0"));
    draft_.forgetPosition();
}

void AddressForm::showDistance(double metres) {
    // std::llround rounds halves away from zero, so 1234.5 metres shows as 1235. The fee is left
    // as it is.
    txt_delivery_space_->setText(MoneyText(QString::number(std::llround(metres))));
}

void AddressForm::clear() {
    // The search button is not touched, and the phone field is cleared along with the other edits.
    for (QLineEdit *e :
         {txt_tel1_, txt_addr1_, txt_addr2_, txt_addr3_, edt_search_juso1_, txt_delivery_space_, txt_delivery_price_})
        e->clear();
    draft_ = OrderDraft{};
}

std::optional<KnownCustomer> AddressForm::LoadCustomerByPhone(LocalTables *tables) {
    const QString phone = DigitsOrDefault(txt_tel1_->text(), QStringLiteral("0"));
    // The lookup is skipped when there are no tables, when the phone text has fewer than nine
    // characters, or when any address line already holds text, so an address the user typed is
    // never overwritten.
    if (!tables || phone.size() < 9 || !txt_addr1_->text().isEmpty() || !txt_addr2_->text().isEmpty() ||
        !txt_addr3_->text().isEmpty())
        return std::nullopt;
    std::optional<KnownCustomer> found = FindCustomerByMainPhone(*tables, phone);
    if (!found)
        return std::nullopt;
    txt_addr1_->setText(found->addr1);
    txt_addr2_->setText(found->addr2);
    txt_addr3_->setText(found->addr3);
    // The stored position belongs to the stored address.
    draft_.setPosition(found->x, found->y, found->addr1, found->addr2);
    return found;
}
