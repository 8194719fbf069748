#pragma once
// What the address book, the road-name search and the map need from the order form they
// fill, in two parts: AddressFields reads, fills and focuses its address fields and starts
// the steps that follow a pick there; AddressGuards says whether the form takes a pick at
// all. The order-entry panel and the delivery detail window implement both (AddressTarget)
// over their address form (orders/address_form.h).

#include <QString>

#include <qcoro/qcorotask.h>

enum class OrderField {
    Addr1,       // txt_addr1: area address
    Addr2,       // txt_addr2: lot number
    Addr3,       // txt_addr3: detail address
    RoadName,    // the road name of the address (kept with the order, not shown)
    RoadNo,      // the building number on that road (kept with the order, not shown)
    SearchJuso1, // edt_search_juso1: the order form's road-name search box
    SearchJuso2, // edt_search_juso2: the search box of the results panel
};

class AddressFields {
public:
    virtual ~AddressFields() = default;

    virtual QString fieldText(OrderField field) const = 0;
    virtual void setFieldText(OrderField field, const QString &text) = 0;
    // Gives the field the focus; with caretAtEnd the caret goes after its last character.
    virtual void focusField(OrderField field, bool caretAtEnd) = 0;
    virtual void setKeypadTarget(OrderField field) = 0;

    // Distance, fee and coordinates back to "0", the geocoded address lines emptied.
    virtual void resetFeeAndPosition() = 0;
    // Rebuilds the arrival-time choices.
    virtual void rebuildArrivalTimes() = 0;
    // The address lines the coordinates belong to (geocodedAddr1, geocodedAddr2).
    virtual void setGeocodedAddress(const QString &addr1, const QString &addr2) = 0;
    // The address check run when the lot-number field is left: when the dispatch link is
    // down it only alerts the store; otherwise it starts checkAddressWithoutAlert().
    virtual void checkAddressOrAlert() = 0;
    // The address check itself (geocoding, then the marker and the fee request, or the
    // dispatch server's lookup); never alerts. Ends when the geocoding has answered.
    virtual QCoro::Task<> checkAddressWithoutAlert() = 0;
    // Opens the address import (the book has no visible area).
    virtual void startAddressImport() = 0;
    // The road-name search buttons of the order form are disabled while a search runs.
    virtual void setRoadSearchBusy(bool busy) = 0;
};

class AddressGuards {
public:
    virtual ~AddressGuards() = default;

    // btn_ordersend (or "재전송") enabled, SendTimer1 running, the `orderwait` flag (set
    // while an address answer for the order detail is awaited).
    virtual bool sendButtonEnabled() const = 0;
    virtual bool submissionRunning() const = 0;
    virtual bool orderWait() const = 0;
    virtual void setOrderWait(bool on) = 0;
};

// An order form the address panels fill: its fields and its guards.
class AddressTarget : public AddressFields, public AddressGuards {};
