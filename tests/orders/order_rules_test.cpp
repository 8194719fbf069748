// The order entry's rules without a window: booking list, arrival arithmetic, the
// mountain lot, the send checks and the quote refresh.

#include "orders/order_entry_rules.h"
#include "orders/submission_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// No time zone is given, so these moments are local time on a fixed date.
QDateTime At(int h, int m) {
    return QDateTime(QDate(2026, 3, 10), QTime(h, m));
}

TEST(BookingTimes, ListsTheSlotsFromTwentyMinutesAhead) {
    struct Case {
        int h, m;
        const char *first;
        const char *last;
        int count;
    };
    // Slots are ten minutes apart and the list ends at 05:50. From 14:37 the first slot after
    // 14:57 is 15:00; 15:00 to 23:50 gives 9 × 6 entries and 00:00 to 05:50 another 6 × 6, 90 in
    // all.
    const Case cases[] = {
        {14, 37, "15:00", "05:50", 9 * 6 + 6 * 6}, // 14:57 has no later slot in hour 14
        {3, 12, "03:30", "05:50", 3 + 2 * 6},      // the slot of 03:32 is kept
        {4, 50, "05:10", "05:50", 5},              // 05:10 itself is in its slot
        {5, 40, "06:10", "05:50", 5 + 17 * 6 + 6 * 6},
    };
    for (const Case &c : cases) {
        const QStringList list = BookingTimes(At(c.h, c.m));
        // At least the placeholder and one slot, so at(1) is in range.
        ASSERT_GE(list.size(), 2) << c.h << ":" << c.m;
        EXPECT_EQ(list.first(), QStringLiteral("도착시간"));
        EXPECT_EQ(list.at(1), QLatin1String(c.first)) << c.h << ":" << c.m;
        EXPECT_EQ(list.last(), QLatin1String(c.last)) << c.h << ":" << c.m;
        // The count leaves out the placeholder.
        EXPECT_EQ(list.size() - 1, c.count) << c.h << ":" << c.m;
    }
    // Before 06:00 the list runs only to 05:50 of the same morning: from 04:50 the five slots
    // 05:10 to 05:50.
    const QStringList night = BookingTimes(At(4, 50));
    EXPECT_EQ(night.mid(1), (QStringList{"05:10", "05:20", "05:30", "05:40", "05:50"}));
}

TEST(Arrival, DisplayAddsTheAnnouncedMinutesButTheConfirmationDoesNot) {
    // The display is store minutes plus announced minutes plus the delay: 15 + 5 + 10 = 30 and 15
    // + 0 − 5 = 10.
    EXPECT_EQ(DisplayedArrivalMinutes(15, 5, DelayChoice::Plus10), 30);
    EXPECT_EQ(DisplayedArrivalMinutes(15, 0, DelayChoice::Minus5), 10);
    EXPECT_EQ(DisplayedArrivalMinutes(20, 0, DelayChoice::Plus5), 25);
    // The confirmation uses the store minutes and the delay only: 14:00 + 15 + 10 = 14:25, and
    // 23:55 + 15 − 5 wraps past midnight to 00:05.
    EXPECT_EQ(ArrivalToConfirm(DelayChoice::Plus10, 0, kNoBookingEntry, 15, At(14, 0)), QStringLiteral("14:25"));
    EXPECT_EQ(ArrivalToConfirm(DelayChoice::Minus5, 0, kNoBookingEntry, 15, At(23, 55)), QStringLiteral("00:05"));
    // A chosen booking time wins over the delay.
    EXPECT_EQ(ArrivalToConfirm(DelayChoice::Plus5, 3, QStringLiteral("15:20"), 15, At(14, 37)),
              QStringLiteral("15:20"));
    // The standard delay with no booking asks no confirmation, so no time is returned.
    EXPECT_EQ(ArrivalToConfirm(DelayChoice::Standard, 0, kNoBookingEntry, 15, At(14, 0)), std::nullopt);
    EXPECT_EQ(ArrivalConfirmationText(QStringLiteral("14:25")),
              QStringLiteral("도착시간을 14:25 로 수정해서 전송합니다.\r\n선택하신 시간으로 전송하시겠습니까?"));
    // 23:50 plus 15 minutes wraps to 00:05.
    EXPECT_EQ(ArrivalClock(At(23, 50), 15), QStringLiteral("00:05"));
}

TEST(Arrival, ExtremeMinutesFromTheServersAreHeldToTheIntRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        int arrive, extra;
        DelayChoice choice;
        int shown;
    } cases[] = {
        {15, kMax, DelayChoice::Standard, kMax}, // "TD2101|2147483647"
        {15, kMax, DelayChoice::Plus10, kMax},
        {kMax, kMax, DelayChoice::Plus5, kMax},
        {kMax, 0, DelayChoice::Minus5, kMax - 5},
        {kMin, -1, DelayChoice::Minus5, kMin},
        {kMax, kMin, DelayChoice::Plus10, 9},
    };
    // The sum is held to the int range: 15 + kMax shows kMax, kMin − 1 − 5 shows kMin, and kMax +
    // kMin + 10 is −1 + 10 = 9 with no overflow on the way.
    for (const auto &c : cases)
        EXPECT_EQ(DisplayedArrivalMinutes(c.arrive, c.extra, c.choice), c.shown) << c.arrive << " " << c.extra;
    // The confirmation and the arrival moment stay defined at the extremes of the store's minutes.
    EXPECT_TRUE(ArrivalToConfirm(DelayChoice::Plus10, 0, kNoBookingEntry, kMax, At(14, 0)).has_value());
    EXPECT_TRUE(ArrivalToConfirm(DelayChoice::Minus5, 0, kNoBookingEntry, kMin, At(14, 0)).has_value());
    // The expected clock multiplies in qint64, so kMax minutes become seconds without int
    // overflow.
    EXPECT_EQ(ArrivalClock(At(14, 0), kMax), At(14, 0).addSecs(qint64(kMax) * 60).toString(QStringLiteral("HH:mm")));
    // The moment is not held to int: it lies kMax + 10 minutes after 14:00.
    const auto moment = submission::ArrivalMoment(At(14, 0), 0, kNoBookingEntry, kMax, DelayChoice::Plus10);
    ASSERT_TRUE(moment.has_value());
    EXPECT_EQ(*moment, At(14, 0).addSecs((qint64(kMax) + 10) * 60));
}

TEST(MountainLot, PrefixAndRemoval) {
    // The lot is trimmed and the prefix added; removal also drops the space after the prefix and
    // repeated prefixes, so 산산12 gives 12.
    EXPECT_EQ(ApplyMountainLot(QStringLiteral(" 12-3 "), true), QStringLiteral("산12-3"));
    EXPECT_EQ(ApplyMountainLot(QStringLiteral("산 12-3"), false), QStringLiteral("12-3"));
    EXPECT_EQ(ApplyMountainLot(QStringLiteral("산산12"), false), QStringLiteral("12"));
}

TEST(CheckOrderEntry, RefusesInOrder) {
    EntryCheckInput ok;
    ok.positionRequired = true;
    ok.phoneRequired = true;
    ok.storeX = QStringLiteral("309876.5");
    ok.storeY = QStringLiteral("545123.4");
    ok.addr1 = QStringLiteral("서울 강남구 역삼동");
    ok.addr2 = QStringLiteral("600");
    ok.phone = QStringLiteral("010-1234-5678");
    ok.cardPanelShown = true;
    ok.cardTicked = true;
    ok.amount = QStringLiteral("1,000");
    // The baseline entry passes with a ticked card at exactly 1,000.
    EXPECT_FALSE(CheckOrderEntry(ok).has_value());

    struct Case {
        const char *what;
        std::function<void(EntryCheckInput &)> change;
        const char *caption; // nullptr: passes
        const char *text;
    };
    // Checks run in order: store position, lot number, phone, card minimum. A store x as short as
    // 1234 is refused, and with both the store and the lot bad the store's refusal comes first.
    const Case cases[] = {
        {"store x short", [](EntryCheckInput &i) { i.storeX = QStringLiteral("1234"); }, "업소주소",
         "배달대행사로 업소주소확인을 요청하세요."},
        {"store first, then address",
         [](EntryCheckInput &i) { i.storeY = QString(); i.addr2 = QString(); }, "업소주소",
         "배달대행사로 업소주소확인을 요청하세요."},
        {"lot missing", [](EntryCheckInput &i) { i.addr2 = QString(); }, "배달요청",
         "고객주소정보를 정확히 입력하세요."},
        {"address not checked without sendtype1",
         [](EntryCheckInput &i) { i.positionRequired = false; i.addr1 = QString(); i.storeX = QString(); },
         nullptr, nullptr},
        {"phone implausible", [](EntryCheckInput &i) { i.phone = QStringLiteral("080-123-4567"); }, "배달요청",
         "고객전화번호정보를 정확히 입력하세요."},
        {"phone not checked without sendtype2",
         [](EntryCheckInput &i) { i.phoneRequired = false; i.phone = QString(); }, nullptr, nullptr},
        {"card 999", [](EntryCheckInput &i) { i.amount = QStringLiteral("999"); }, "배달요청",
         "카드결제 최소 금액은 1,000원 입니다."},
        {"cash 0", [](EntryCheckInput &i) { i.cardTicked = false; i.amount = QStringLiteral("0"); }, nullptr, nullptr},
        {"card box hidden", [](EntryCheckInput &i) { i.cardPanelShown = false; i.amount = QStringLiteral("5"); },
         nullptr, nullptr},
    };
    for (const Case &c : cases) {
        // Each case starts from the passing baseline and changes only its own fields.
        EntryCheckInput in = ok;
        c.change(in);
        const auto refusal = CheckOrderEntry(in);
        // A null caption marks a case that must pass.
        if (!c.caption) {
            EXPECT_FALSE(refusal.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_EQ(refusal->caption, QString::fromUtf8(c.caption)) << c.what;
        EXPECT_EQ(refusal->text, QString::fromUtf8(c.text)) << c.what;
        // Only the card-minimum refusal asks for focus on the amount.
        EXPECT_EQ(refusal->focusAmount, QString::fromUtf8(c.text).startsWith(QStringLiteral("카드"))) << c.what;
        EXPECT_FALSE(refusal->unreadableAmount) << c.what;
    }

    // A card amount too large for a number stops the entry without a box; a cash one is not read.
    EntryCheckInput big = ok;
    big.amount = QStringLiteral("99,999,999,999");
    const auto unreadable = CheckOrderEntry(big);
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_TRUE(unreadable->unreadableAmount);
    EXPECT_TRUE(unreadable->text.isEmpty());
    big.cardTicked = false;
    EXPECT_FALSE(CheckOrderEntry(big).has_value());
}

TEST(Quote, RefreshWhenTheQuoteIsNotForTheseFields) {
    // The values are the address parts, the position, the fee and the address parts the quote was
    // made for; the lot 600 with a trailing space still matches the geocoded 600.
    const QuoteState current{QStringLiteral("서울 강남구 역삼동"), QStringLiteral("600 "),
                             QStringLiteral("309876.5"), QStringLiteral("545123.4"),
                             QStringLiteral("3,500"), QStringLiteral("서울 강남구 역삼동"), QStringLiteral("600")};
    EXPECT_FALSE(QuoteNeedsRefresh(current));
    EXPECT_TRUE(CoordinatesValidFor(current));
    struct Case {
        const char *what;
        std::function<void(QuoteState &)> change;
        bool refresh;
    };
    // A zero fee, a position too short, another lot or a missing geocoded area each calls for a
    // new quote; with no area address nothing is refreshed even at fee 0.
    const Case cases[] = {
        {"fee 0", [](QuoteState &q) { q.fee = QStringLiteral("0"); }, true},
        {"short x", [](QuoteState &q) { q.x = QStringLiteral("0"); }, true},
        {"other lot", [](QuoteState &q) { q.addr2 = QStringLiteral("601"); }, true},
        {"other area", [](QuoteState &q) { q.geocodedAddr1 = QString(); }, true},
        {"no area address", [](QuoteState &q) { q.addr1 = QString(); q.fee = QStringLiteral("0"); }, false},
    };
    for (const Case &c : cases) {
        QuoteState q = current;
        c.change(q);
        EXPECT_EQ(QuoteNeedsRefresh(q), c.refresh) << c.what;
    }
}

} // namespace
