#pragma once
// One order as the entry holds it, and the request the submission sends: a value taken
// from the entry once, so that nothing typed or picked while the request is on its way
// can change or mix into it.

#include "orders/order_entry_rules.h"

#include <QString>

// The entry's fields as the submission reads them.
struct OrderEntryValues {
    QString phone;
    QString amount;       // digits
    QString paymentType;  // "01" cash, "02" card, "03" prepaid
    QString addr1, addr2, addr3;
    QString memo;
    QString x, y;
    QString roadName, buildingNo;
    QString distance;     // whole metres, digits
    QString fee;          // won, digits
    int bookingIndex = 0;
    QString bookingText;
    DelayChoice delay = DelayChoice::Standard;
};

// The request: the fields, the customer they belong to, the distance limit of the fee
// answer and the address lines the position was found for.
struct DeliveryRequest {
    OrderEntryValues entry;
    QString customerNo;
    QString limitDistance;
    QString geocodedAddr1, geocodedAddr2;
};
