#pragma once
// The address part of an order form, as the order-entry panel and the delivery detail
// window both carry it: the customer's phone (txt_tel1), the address lines (txt_addr1
// area, txt_addr2 lot number, txt_addr3 detail), the road-name search box and its button
// (edt_search_juso1, btn_new_search), the distance and the fee (txt_delivery_space,
// txt_delivery_price), over an OrderDraft with the position and the road-name parts.
//
// The controls are created on the window that composes the form, in this order; the
// window places them in its own layout between its other controls, sets what differs
// between the windows (lengths, placeholders, accessible names) and its tab order. The
// form holds the field access the address panels use (see addresses/address_target.h) and
// the customer lookup by phone number.

#include "addresses/address_target.h"
#include "customers/call_intake.h"
#include "orders/order_draft.h"

#include <QObject>
#include <QString>

#include <optional>

class LocalTables;
class QLineEdit;
class QPushButton;
class QWidget;

class AddressForm : public QObject {
    Q_OBJECT
public:
    explicit AddressForm(QWidget *host);

    QLineEdit *phone() const { return txt_tel1_; }
    QLineEdit *addr1() const { return txt_addr1_; }
    QLineEdit *addr2() const { return txt_addr2_; }
    QLineEdit *addr3() const { return txt_addr3_; }
    QLineEdit *roadSearch() const { return edt_search_juso1_; }
    QPushButton *roadSearchButton() const { return btn_new_search_; }
    QLineEdit *distance() const { return txt_delivery_space_; }
    QLineEdit *fee() const { return txt_delivery_price_; }

    OrderDraft &draft() { return draft_; }
    const OrderDraft &draft() const { return draft_; }

    // The area and lot lines, trimmed: what a position or a fee was asked for.
    struct AddressKey {
        QString addr1, addr2;
        bool operator==(const AddressKey &) const = default;
    };
    AddressKey currentAddressKey() const;

    // --- the field access of the address panels ---
    // The line edit of a field; none for the road-name parts (kept in the draft) and for
    // the results panel's own search box.
    QLineEdit *edit(OrderField field) const;
    // Empty for the results panel's search box, which the form does not hold.
    QString fieldText(OrderField field) const;
    // False, nothing changed, for the results panel's search box.
    bool setFieldText(OrderField field, const QString &text);
    // Focus, with the caret after the last character when caretAtEnd; a field without an
    // edit is left alone.
    void focusField(OrderField field, bool caretAtEnd);
    void setGeocodedAddress(const QString &addr1, const QString &addr2);
    // Distance and fee back to "0", the position forgotten.
    void resetFeeAndPosition();

    // The distance to the store in whole metres, in money format.
    void showDistance(double metres);
    // Every line, the search box, distance and fee emptied; the draft cleared.
    void clear();

    // Leaving the phone field: the customer whose main number is the typed one (9 digits
    // or more) fills the address lines and the position when all three lines are empty.
    // The customer found, or none when nothing changed. The memo and the customer number
    // are the window's.
    std::optional<KnownCustomer> LoadCustomerByPhone(LocalTables *tables);

private:
    OrderDraft draft_;
    QLineEdit *txt_tel1_, *txt_addr1_, *txt_addr2_, *txt_addr3_;
    QLineEdit *edt_search_juso1_;
    QPushButton *btn_new_search_;
    QLineEdit *txt_delivery_space_, *txt_delivery_price_;
};
