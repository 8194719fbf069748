#pragma once
// The rules of the order-entry panel that need no window: the booking list, the arrival
// arithmetic, the mountain-lot prefix, the checks the send button makes before a request
// goes out and when the address quote must be refreshed.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The delay choice beside the arrival time ("기본", "5분", "10분", "-5분").
enum class DelayChoice { Standard, Plus5, Plus10, Minus5 };

int DelayMinutes(DelayChoice choice);

// The first entry of the booking list: no booking time chosen.
inline const QString kNoBookingEntry = QStringLiteral("도착시간");

// The booking list at `now`: "도착시간", then the ten-minute slots from 20 minutes ahead.
// From 06:00 on the slots run to 23:50 and then through the night to 05:50; before
// that they run to 05:50 only, and the slot in which now + 20 minutes falls is kept.
QStringList BookingTimes(const QDateTime &now);

// Minutes shown in txt_arriveminute: the store's default, the minutes the dispatch
// server announced and the delay choice. The minutes come from the servers, so the sum is
// made wide and held to the int range instead of overflowing.
int DisplayedArrivalMinutes(int arriveMinute, int extraArrivalMinutes, DelayChoice choice);

// (now + minutes) as "HH:NN".
QString ArrivalClock(const QDateTime &now, int minutes);

// The arrival time the send button asks to confirm, or nothing when no confirmation is
// needed (standard delay and no booking chosen). A chosen booking entry (index > 0)
// wins; otherwise now + the default minutes + the delay (never the announced extra).
std::optional<QString> ArrivalToConfirm(DelayChoice choice, int bookingIndex, const QString &bookingText,
                                        int arriveMinute, const QDateTime &now);

// The question of the arrival confirmation, caption "도착시간변경".
inline const QString kArrivalCaption = QStringLiteral("도착시간변경");
QString ArrivalConfirmationText(const QString &time);

// The lot number after ticking (prefix "산" on the trimmed text) or unticking (every
// "산" removed, the rest trimmed) the mountain-lot box.
QString ApplyMountainLot(const QString &lot, bool ticked);

// What the send button checks, in its order, after the arrival confirmation.
struct EntryCheckInput {
    bool positionRequired = false; // the store's "sendtype1" is on
    bool phoneRequired = false;    // the store's "sendtype2" is on
    QString storeX, storeY;  // comktmx, comktmy
    QString addr1, addr2;    // area address, lot number
    QString phone;
    bool cardPanelShown = false;
    bool cardTicked = false;
    QString amount;          // as shown, with separators
};

struct EntryRefusal {
    QString caption;
    QString text;
    bool focusAmount = false;
    // The card amount does not fit a 32-bit number: no box, the entry is logged and stops.
    bool unreadableAmount = false;
};

// The first refusal, or nothing when the entry may go on.
std::optional<EntryRefusal> CheckOrderEntry(const EntryCheckInput &in);

// The address quote the send button refreshes before sending: an area address is set
// and the coordinates are short, the fee is 0 or the coordinates belong to another address.
struct QuoteState {
    QString addr1, addr2;       // the fields, as typed
    QString x, y;               // the position of the address (OrderDraft)
    QString fee;                // txt_delivery_price as shown
    QString geocodedAddr1, geocodedAddr2;
};
bool QuoteNeedsRefresh(const QuoteState &q);

// The coordinates count for the current address: x has at least 3 characters, y more
// than 2, and they were found for the trimmed address lines now in the fields.
bool CoordinatesValidFor(const QuoteState &q);

// A whole number of won or metres as the money-format fields show it ("#,##0").
QString MoneyText(const QString &number);
