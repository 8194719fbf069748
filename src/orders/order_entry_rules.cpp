/*
 * The window-free rules behind the order-entry panel. They build the booking slot list and the
 * arrival arithmetic, and confirm a changed arrival time. They also apply the mountain-lot prefix,
 * run the send button's entry checks in a fixed order, and decide whether the address quote must
 * be fetched again. Every function reads only its arguments, so each can be called on its own in
 * any order.
 */
#include "orders/order_entry_rules.h"

#include "customers/phone_check.h"
#include "core/numbers.h"
#include "core/display_formats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Minutes of the ten-minute booking slots within each hour.
const int kSlots[] = {0, 10, 20, 30, 40, 50};

QString SlotText(int hour, int slot) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(slot, 2, 10, QLatin1Char('0'));
}

} // namespace

int DelayMinutes(DelayChoice choice) {
    switch (choice) {
    case DelayChoice::Plus5: return 5;
    case DelayChoice::Plus10: return 10;
    case DelayChoice::Minus5: return -5;
    case DelayChoice::Standard: break;
    }
    return 0;
}

QStringList BookingTimes(const QDateTime &now) {
    QStringList list{kNoBookingEntry};
    // The list starts 20 minutes ahead. At 12:47 that is 13:07 (h=13, m=7), so 13:00 is skipped
    // and 13:10 is the first slot.
    const QTime t = now.addSecs(20 * 60).time();
    const int h = t.hour();
    const int m = t.minute();
    if (h > 5) {
        for (int hour = h; hour <= 23; ++hour)
            for (int slot : kSlots)
                if (hour != h || slot > m)
                    list << SlotText(hour, slot);
        for (int hour = 0; hour <= 5; ++hour)
            for (int slot : kSlots)
                list << SlotText(hour, slot);
    } else {
        for (int hour = h; hour <= 5; ++hour)
            for (int slot : kSlots)
                if (hour != h || slot + 10 > m)
                    list << SlotText(hour, slot);
    }
    return list;
}

int DisplayedArrivalMinutes(int arriveMinute, int extraArrivalMinutes, DelayChoice choice) {
    // The sum is made in 64 bits. Example: 30 default + 5 announced + Minus5 (-5) gives 30.
    const qint64 sum = qint64(arriveMinute) + extraArrivalMinutes + DelayMinutes(choice);
    return int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString ArrivalClock(const QDateTime &now, int minutes) {
    return now.addSecs(qint64(minutes) * 60).toString(QStringLiteral("HH:mm"));
}

std::optional<QString> ArrivalToConfirm(DelayChoice choice, int bookingIndex, const QString &bookingText,
                                        int arriveMinute, const QDateTime &now) {
    // No booking and no delay change: the arrival stays as the store sends it, so there is nothing
    // to confirm.
    if (choice == DelayChoice::Standard && bookingIndex <= 0)
        return std::nullopt;
    if (bookingIndex > 0)
        return bookingText;
    // The announced extra minutes are passed as 0. For example, Plus10 with 30 default minutes at
    // 12:00 gives "12:40".
    return ArrivalClock(now, DisplayedArrivalMinutes(arriveMinute, 0, choice));
}

QString ArrivalConfirmationText(const QString &time) {
    return QStringLiteral("도착시간을 ") + time + QStringLiteral(" 로 수정해서 전송합니다.") +
           QStringLiteral("\r\n") + QStringLiteral("선택하신 시간으로 전송하시겠습니까?");
}

QString ApplyMountainLot(const QString &lot, bool ticked) {
    // Example: "  12-3" ticked gives "산12-3"; "산12-3 " unticked gives "12-3".
    if (ticked)
        return QStringLiteral("산") + lot.trimmed();
    QString rest = lot;
    rest.remove(QStringLiteral("산"));
    return rest.trimmed();
}

std::optional<EntryRefusal> CheckOrderEntry(const EntryCheckInput &in) {
    const QString delivery = QStringLiteral("배달요청");
    if (in.positionRequired) {
        // The store's coordinates must be longer than 4 characters before any address check is
        // made.
        if (in.storeX.size() <= 4 || in.storeY.size() <= 4)
            return EntryRefusal{QStringLiteral("업소주소"), QStringLiteral("배달대행사로 업소주소확인을 요청하세요.")};
        if (in.addr1.isEmpty() || in.addr2.isEmpty())
            return EntryRefusal{delivery, QStringLiteral("고객주소정보를 정확히 입력하세요.")};
    }
    if (in.phoneRequired && !CheckCustomerPhone(in.phone.trimmed()))
        return EntryRefusal{delivery, QStringLiteral("고객전화번호정보를 정확히 입력하세요.")};
    if (in.cardPanelShown && in.cardTicked) {
        const std::optional<int> amount = TryToInt(in.amount);
        if (!amount)
            return EntryRefusal{{}, {}, false, true};
        if (*amount < 1000)
            return EntryRefusal{delivery, QStringLiteral("카드결제 최소 금액은 1,000원 입니다."), true};
    }
    return std::nullopt;
}

bool QuoteNeedsRefresh(const QuoteState &q) {
    // With no area address there is nothing to quote, so the send never refreshes it.
    if (q.addr1.trimmed().isEmpty())
        return false;
    // Any one reason is enough: a coordinate shorter than 4 characters, a fee of 0, or address
    // lines that differ from the geocoded ones.
    return q.x.trimmed().size() < 4 || q.y.trimmed().size() < 4 ||
           DigitsOrDefault(q.fee, QStringLiteral("0")) == QLatin1String("0") ||
           q.addr1.trimmed() != q.geocodedAddr1 || q.addr2.trimmed() != q.geocodedAddr2;
}

bool CoordinatesValidFor(const QuoteState &q) {
    return q.x.size() >= 3 && q.y.size() > 2 && q.geocodedAddr1 == q.addr1.trimmed() &&
           q.geocodedAddr2 == q.addr2.trimmed();
}

QString MoneyText(const QString &number) {
    return FormatThousands(DigitsOrDefault(number, QStringLiteral("0")));
}
