/*
 * Maps each order field to the form's line edit and reads, writes or focuses it. edit() is the one
 * lookup; the other three methods do nothing useful on a field without an edit.
 */
#include "addresses/address_target.h"

#include <QLineEdit>

QLineEdit *AddressFieldEdits::edit(OrderField field) const {
    switch (field) {
    case OrderField::Addr1: return addr1;
    case OrderField::Addr2: return addr2;
    case OrderField::Addr3: return addr3;
    case OrderField::RoadName: return roadName;
    case OrderField::RoadNo: return roadNo;
    case OrderField::SearchJuso1: return searchJuso1;
    // No edit here: text() then gives an empty string, setText() returns false and focus() does
    // nothing.
    case OrderField::SearchJuso2: return nullptr; // the road-name search panel's own box
    }
    // Reached only for a value outside the enum's listed fields, which is treated like a field
    // without an edit.
    return nullptr;
}

QString AddressFieldEdits::text(OrderField field) const {
    const QLineEdit *e = edit(field);
    return e ? e->text() : QString();
}

bool AddressFieldEdits::setText(OrderField field, const QString &text) const {
    QLineEdit *e = edit(field);
    if (!e)
        return false;
    e->setText(text);
    return true;
}

void AddressFieldEdits::focus(OrderField field, bool caretAtEnd) const {
    QLineEdit *e = edit(field);
    if (!e)
        return;
    e->setFocus(Qt::OtherFocusReason);
    // end(false) moves the caret after the last character without selecting the text.
    if (caretAtEnd)
        e->end(false);
}
