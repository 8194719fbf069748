#pragma once
// What an order form knows of the customer's address beyond the lines it shows: the
// position (KATEC coordinates), the road-name parts of the address and the address lines
// the position was found for. The position counts for the lines only while they are
// still the lines it was found for (see order_entry_rules.h, delivery_detail_rules.h).

#include <QString>

struct OrderDraft {
    QString x, y;                         // KATEC coordinates as found or stored; "0" when forgotten
    QString roadName, roadNo;             // "테헤란로", "201" or "201-4"
    QString geocodedAddr1, geocodedAddr2; // the trimmed lines the position belongs to

    // A position found for these lines.
    void setPosition(const QString &atX, const QString &atY, const QString &addr1, const QString &addr2) {
        x = atX;
        y = atY;
        geocodedAddr1 = addr1;
        geocodedAddr2 = addr2;
    }
    // The position forgotten: the coordinates back to "0", no lines they belong to.
    void forgetPosition() {
        x = y = QStringLiteral("0");
        geocodedAddr1.clear();
        geocodedAddr2.clear();
    }
    bool operator==(const OrderDraft &) const = default;
};
