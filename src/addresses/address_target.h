#pragma once
// What the address book and the road-name search need from the order form they fill:
// its address fields, its guards and the steps they start there. The order-entry panel
// (and the delivery detail window) implement it over their own controls.

#include <QString>

#include <qcoro/qcorotask.h>

class QLineEdit;

enum class OrderField {
    Addr1,       // txt_addr1: area address
    Addr2,       // txt_addr2: lot number
    Addr3,       // txt_addr3: detail address
    RoadName,    // edt_road_name
    RoadNo,      // edt_road_no
    SearchJuso1, // edt_search_juso1: the order form's road-name search box
    SearchJuso2, // edt_search_juso2: the search box of the results panel
};

// The line edits behind an order form's address fields; SearchJuso2 (the road-name search
// panel's own box) and a field the form lacks map to none. The order entry and the order
// detail read, fill and focus their fields through it.
struct AddressFieldEdits {
    QLineEdit *addr1 = nullptr, *addr2 = nullptr, *addr3 = nullptr;
    QLineEdit *roadName = nullptr, *roadNo = nullptr, *searchJuso1 = nullptr;

    QLineEdit *edit(OrderField field) const;
    // Empty for a field without an edit.
    QString text(OrderField field) const;
    // False when the field has no edit here.
    bool setText(OrderField field, const QString &text) const;
    // Focus, with the caret after the last character when caretAtEnd.
    void focus(OrderField field, bool caretAtEnd) const;
};

class AddressTarget {
public:
    virtual ~AddressTarget() = default;

    // Guards: btn_ordersend enabled, SendTimer1 running, the `orderwait` flag (set while
    // an address answer for the order detail is awaited).
    virtual bool sendButtonEnabled() const = 0;
    virtual bool submissionRunning() const = 0;
    virtual bool orderWait() const = 0;
    virtual void setOrderWait(bool on) = 0;

    virtual QString fieldText(OrderField field) const = 0;
    virtual void setFieldText(OrderField field, const QString &text) = 0;
    // Gives the field the focus; with caretAtEnd the caret goes after its last character.
    virtual void focusField(OrderField field, bool caretAtEnd) = 0;
    virtual void setKeypadTarget(OrderField field) = 0;

    // Distance, fee and coordinates back to "0", the geocoded address lines emptied.
    virtual void resetFeeAndPosition() = 0;
    // Rebuilds the arrival-time choices.
    virtual void rebuildArrivalTimes() = 0;
    // The address check run when the lot-number field is left, with its alert when the
    // dispatch link is down.
    virtual void checkAddress() = 0;
    // The address lines the coordinates belong to (geocodedAddr1, geocodedAddr2).
    virtual void setGeocodedAddress(const QString &addr1, const QString &addr2) = 0;
    // The address check itself (geocoding, then the marker and the fee request, or the
    // dispatch server's lookup), without the link-down alert of leaving the lot field;
    // ends when the geocoding has answered.
    virtual QCoro::Task<> CheckAddress() = 0;
    // Opens the address import (the book has no visible area).
    virtual void startAddressImport() = 0;
    // The road-name search buttons of the order form are disabled while a search runs.
    virtual void setRoadSearchBusy(bool busy) = 0;
};
