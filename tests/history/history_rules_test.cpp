/*
 * Tests the history rules and the completed and deposit lists: the date range limit, elapsed
 * minutes and their half-even average, how replies become row texts, totals and card approvals,
 * which replies are refused or unreadable, and how the list models show, colour and sort rows.
 * Replies are built as JSON objects, serialized by ReplyOf and read by ReadCompletedReply or
 * ReadDepositReply; the resulting page is then given to CompletedListModel, wrapped in
 * TotalsLastProxy for sorting, or passed to DailyFigures.
 */
#include "history/completed_list_model.h"
#include "history/deposit_list_model.h"
#include "history/history_rules.h"
#include "history/totals_last_proxy.h"
#include "history_replies.h"

#include <QBrush>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace history;

namespace {

// The body the history server sends for the object.
QByteArray ReplyOf(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// detailView1 decides whether elapsed and completion times are filled; a failed read is reported
// and the page is returned anyway.
CompletedPage ReadPage(const QJsonObject &o, bool detailView1 = true) {
    CompletedPage page;
    EXPECT_EQ(ReadCompletedReply(ReplyOf(o), detailView1, page), ReadError::None);
    return page;
}

// Copies the row, so one base row can be varied for each case.
QJsonObject With(QJsonObject row, const char *key, const QString &value) {
    row.insert(QLatin1String(key), value);
    return row;
}

} // namespace

TEST(HistoryRangeRule, ThreeWholeMonthsAtMost) {
    struct Case { QDate first, last; bool allowed; };
    // The first pair is 121 days apart by daysTo and is allowed; one day more is refused, and the
    // reversed pair, -122 days, is refused alike.
    const Case cases[] = {
        {QDate(2027, 1, 1), QDate(2027, 5, 2), true},   // 121 days
        {QDate(2027, 1, 1), QDate(2027, 5, 3), false},  // 122 days
        {QDate(2027, 3, 1), QDate(2027, 3, 1), true},
        {QDate(2027, 5, 3), QDate(2027, 1, 1), false},  // the other way round counts the same
    };
    for (const Case &c : cases)
        EXPECT_EQ(RangeAllowed(c.first, c.last), c.allowed) << c.first.daysTo(c.last);
}

TEST(HistoryElapsed, CutToTheMinuteFirst) {
    // Both times are cut to the minute before subtracting: 10:05 to 10:30 is 25, although the
    // seconds leave only 24 whole minutes.
    EXPECT_EQ(ElapsedMinutes(QStringLiteral("2027-03-02 10:05:59"), QStringLiteral("2027-03-02 10:30:01")), 25);
    EXPECT_EQ(ElapsedMinutes(QStringLiteral("2027-03-02 10:30:01"), QStringLiteral("2027-03-02 10:05:59")), 25);
    // Crossing midnight counts on by date: 23:50 to 00:10 the next day is 20.
    EXPECT_EQ(ElapsedMinutes(QStringLiteral("2027-03-02 23:50:00"), QStringLiteral("2027-03-03 00:10:30")), 20);
    // Milliseconds are accepted and dropped along with the seconds: 10:05 to 10:07 is 2.
    EXPECT_EQ(ElapsedMinutes(QStringLiteral("2027-03-02 10:05:59.123"), QStringLiteral("2027-03-02 10:07:00")), 2);
    // An empty or unparsable time gives no value rather than zero.
    EXPECT_FALSE(ElapsedMinutes(QStringLiteral("2027-03-02 10:05:59"), QStringLiteral("")).has_value());
    EXPECT_FALSE(ElapsedMinutes(QStringLiteral("어제"), QStringLiteral("2027-03-02 10:05:59")).has_value());
}

TEST(HistoryElapsed, AverageRoundsHalvesToEven) {
    struct Case { qint64 total, count, average; };
    // Halves go to the even neighbour: 21/2 = 10.5 gives 10, 23/2 = 11.5 gives 12, 5/2 gives 2,
    // 7/2 gives 4; other fractions round to nearest, 31/3 to 10 and 32/3 to 11.
    const Case cases[] = {{21, 2, 10}, {23, 2, 12}, {10, 1, 10}, {31, 3, 10}, {32, 3, 11}, {5, 2, 2}, {7, 2, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(AverageRoundedHalfEven(c.total, c.count), c.average) << c.total << "/" << c.count;
}

TEST(HistoryCompletedReply, FillsTheColumnsOfARow) {
    const CompletedPage page = ReadPage(CompletedReply({CompletedRow(QStringLiteral("202703020001"))}));
    ASSERT_EQ(page.rows.size(), 1);
    const QStringList &r = page.rows.first();
    // Each row list holds one text per column of the completed list.
    ASSERT_EQ(r.size(), CompletedColumnCount);
    // The first row of the reply is numbered 1.
    EXPECT_EQ(r[ColNumber], "1");
    EXPECT_EQ(r[ColSaleNo], "202703020001");
    EXPECT_EQ(r[ColSurcharge], "500");
    EXPECT_EQ(r[ColPaymentAsked], "현금");
    EXPECT_EQ(r[ColPaymentUsed], "현금");
    EXPECT_EQ(r[ColApprovalNo], "12345678");
    // The summary joins proval_price with separators, proval_count and proval_company with
    // slashes.
    EXPECT_EQ(r[ColApprovalSummary], "15,000/1/신한카드");
    EXPECT_EQ(r[ColRider], "김기사/010-1234-5678");
    // Elapsed runs from servertime1 to old_calltime1, and the completed column shows
    // old_calltime1, not calltime1.
    EXPECT_EQ(r[ColElapsed], "25");
    EXPECT_EQ(r[ColCompleted], "2027-03-02 10:30:01");
}

TEST(HistoryCompletedReply, ShortApprovalTextsAreLeftEmpty) {
    // Seven characters, one fewer than the helper's approval number.
    QJsonObject row = With(CompletedRow(QStringLiteral("202703020001")), "proval_num", QStringLiteral("1234567"));
    row = With(row, "proval_date", QStringLiteral("2027-03-2"));
    const CompletedPage page = ReadPage(CompletedReply({row}));
    EXPECT_EQ(page.rows.first()[ColApprovalNo], "");
    EXPECT_EQ(page.rows.first()[ColApprovalDate], "");
}

TEST(HistoryCompletedReply, PaymentWays) {
    struct Case { const char *cardCash, *cardSign, *asked, *used; };
    // Each case sets card_cash and card_sign to the same way, so both payment columns read alike;
    // empty members fall back to the cash text.
    const Case cases[] = {{"02", "C", "카드", "카드"}, {"03", "A", "선결", "선결"}, {"01", "K", "현금", "현금"},
                          {"", "", "현금", "현금"}};
    for (const Case &c : cases) {
        QJsonObject row = With(CompletedRow(QStringLiteral("202703020001")), "card_cash", QLatin1String(c.cardCash));
        row = With(row, "card_sign", QLatin1String(c.cardSign));
        const CompletedPage page = ReadPage(CompletedReply({row}));
        EXPECT_EQ(page.rows.first()[ColPaymentAsked], QString::fromUtf8(c.asked));
        EXPECT_EQ(page.rows.first()[ColPaymentUsed], QString::fromUtf8(c.used));
    }
}

TEST(HistoryCompletedReply, CancelledRowsCountInSumsButNotInPayments) {
    QJsonObject card = With(CompletedRow(QStringLiteral("202703020001")), "card_sign", QStringLiteral("C"));
    QJsonObject prepaid = With(CompletedRow(QStringLiteral("202703020002")), "card_sign", QStringLiteral("A"));
    QJsonObject cancelled = CompletedRow(QStringLiteral("202703020003"), QStringLiteral("4"));
    cancelled = With(cancelled, "amount", QStringLiteral("7000"));
    cancelled = With(cancelled, "fix", QStringLiteral("2500")); // its fee of 3,500 is 1,000 above the base
    QJsonObject agencyCancel = CompletedRow(QStringLiteral("202703020004"), QStringLiteral("6"));
    agencyCancel = With(agencyCancel, "part_count", QStringLiteral("2"));
    // Four rows: a card and a prepaid completed row, a store-cancelled row of 7,000, and an
    // agency-cancelled row with two parts.
    const CompletedPage page = ReadPage(CompletedReply({card, prepaid, cancelled, agencyCancel}));
    const CompletedTotals &t = page.totals;
    EXPECT_EQ(t.rows, 4);
    // All four amounts count: 15,000 × 3 + 7,000 = 52,000; base fees 3,000 × 3 + 2,500 = 11,500;
    // agency fees 3,500 × 4 = 14,000.
    EXPECT_EQ(t.amount, 52000);
    EXPECT_EQ(t.baseFee, 11500);
    EXPECT_EQ(t.agencyFee, 14000);
    EXPECT_EQ(page.rows[2][ColSurcharge], "1000");
    // Surcharges 500 + 500 + 1,000 + 500 = 2,500.
    EXPECT_EQ(t.surcharge, 2500);
    EXPECT_EQ(t.partCount, 5);
    EXPECT_EQ(t.card, 15000);
    EXPECT_EQ(t.prepaid, 15000);
    // Both cancelled rows keep the helper's cash payment way, yet the cash sum stays 0 because
    // cancelled rows add to no payment sum.
    EXPECT_EQ(t.cash, 0);
    // Only the two status "1" rows count as completed, and the average takes their two 25-minute
    // times: 50 / 2 = 25.
    EXPECT_EQ(t.completed, 2);
    EXPECT_EQ(page.rows[2][ColElapsed], "");
    EXPECT_EQ(page.rows[2][ColCompleted], "");
    EXPECT_EQ(t.averageMinutes, 25);

    // Totals texts write numbers without separators, while the payment sums carry separators and
    // their labels and sit in columns no other total uses.
    const QStringList totals = TotalsRowTexts(t, true);
    EXPECT_EQ(totals[ColSaleNo], "합계:");
    // The requested column holds the row count with a suffix.
    EXPECT_EQ(totals[ColRequested], "4건");
    EXPECT_EQ(totals[ColAmount], "52000");
    EXPECT_EQ(totals[ColBaseFee], "11500");
    EXPECT_EQ(totals[ColSurcharge], "2500");
    EXPECT_EQ(totals[ColAgencyFee], "14000");
    EXPECT_EQ(totals[ColPartCount], "5");
    EXPECT_EQ(totals[ColApprovalSummary], "현금:0");
    EXPECT_EQ(totals[ColAddr1], "카드:15,000");
    EXPECT_EQ(totals[ColAddr3], "선결제:15,000");
    EXPECT_EQ(totals[ColElapsed], "25");
}

TEST(HistoryCompletedReply, AverageOfCompletedRows) {
    struct Case { const char *done1, *done2; qint64 average; };
    // requested at 10:05:59; 10 and 11 minutes give 10, 11 and 12 give 12
    const Case cases[] = {{"2027-03-02 10:15:00", "2027-03-02 10:16:00", 10},
                          {"2027-03-02 10:16:00", "2027-03-02 10:17:00", 12}};
    for (const Case &c : cases) {
        const CompletedPage page = ReadPage(CompletedReply(
            {With(CompletedRow(QStringLiteral("202703020001")), "old_calltime1", QLatin1String(c.done1)),
             With(CompletedRow(QStringLiteral("202703020002")), "old_calltime1", QLatin1String(c.done2))}));
        EXPECT_EQ(page.totals.averageMinutes, c.average);
    }
}

TEST(HistoryCompletedReply, UnreadableTimeAddsNoMinutesButCounts) {
    const CompletedPage page = ReadPage(CompletedReply(
        {CompletedRow(QStringLiteral("202703020001")),
         With(CompletedRow(QStringLiteral("202703020002")), "old_calltime1", QString())}));
    // A row whose completion time can't be read still counts as completed, so the divisor stays 2
    // while only one time adds minutes.
    EXPECT_EQ(page.totals.completed, 2);
    EXPECT_EQ(page.rows[1][ColElapsed], "");
    EXPECT_EQ(page.totals.averageMinutes, 12); // 25 / 2 = 12.5, to even
}

TEST(HistoryCompletedReply, DetailViewOffLeavesMinutesOut) {
    // With detailView1 false the reader skips the minutes, so the average has no value and the
    // totals cell is empty.
    const CompletedPage page = ReadPage(CompletedReply({CompletedRow(QStringLiteral("202703020001"))}), false);
    EXPECT_EQ(page.rows.first()[ColElapsed], "");
    EXPECT_EQ(page.rows.first()[ColCompleted], "");
    EXPECT_FALSE(page.totals.averageMinutes.has_value());
    EXPECT_EQ(TotalsRowTexts(page.totals, false)[ColElapsed], "");
}

TEST(HistoryCompletedReply, RefusalsAndBrokenReplies) {
    CompletedPage page;
    QJsonObject refused = CompletedReply({CompletedRow(QStringLiteral("202703020001"))});
    refused.insert(QStringLiteral("results"), QStringLiteral("0"));
    // results "0" is a refusal, and the page is left with no rows.
    EXPECT_EQ(ReadCompletedReply(ReplyOf(refused), true, page), ReadError::Refused);
    EXPECT_TRUE(page.rows.isEmpty());

    QJsonObject lacking = CompletedRow(QStringLiteral("202703020001"));
    lacking.remove(QStringLiteral("divided"));
    // One row lacking divided makes the whole reply unreadable, and no rows are kept, not even the
    // complete first row.
    EXPECT_EQ(ReadCompletedReply(ReplyOf(CompletedReply({CompletedRow(QStringLiteral("1")), lacking})), true, page),
              ReadError::Unreadable);
    EXPECT_TRUE(page.rows.isEmpty());

    QJsonObject tooMany = CompletedReply({CompletedRow(QStringLiteral("202703020001"))});
    // A records count of 3 against one row sent reads as unreadable.
    tooMany.insert(QStringLiteral("records"), 3);
    EXPECT_EQ(ReadCompletedReply(ReplyOf(tooMany), true, page), ReadError::Unreadable);

    QJsonObject none = CompletedReply({});
    none.insert(QStringLiteral("records"), QStringLiteral("0"));
    // An empty rows array with records "0" reads as a valid, empty page.
    EXPECT_EQ(ReadCompletedReply(ReplyOf(none), true, page), ReadError::None);
    EXPECT_TRUE(page.rows.isEmpty());
}

TEST(HistoryCompletedReply, MembersOfAnyJsonTypeReadAsText) {
    const struct {
        const char *name;
        QJsonValue value;
        QString text;
    } cases[] = {
        {"string_trimmed", QStringLiteral(" 15000 "), QStringLiteral("15000")},
        {"whole_number", 15000, QStringLiteral("15000")},
        {"negative", -3500, QStringLiteral("-3500")},
        {"large_whole", 260101120000.0, QStringLiteral("260101120000")},
        {"fraction", 127.5, QStringLiteral("127.5")},
        {"bool", true, QStringLiteral("true")},
        {"null_is_empty", QJsonValue(QJsonValue::Null), QString()},
        {"korean", QStringLiteral("서울 강남구"), QStringLiteral("서울 강남구")},
        {"escaped", QStringLiteral("a\"b\\c\n"), QStringLiteral("a\"b\\c")},
        {"array_as_json", QJsonArray{1, QStringLiteral("가")}, QStringLiteral("[1,\"가\"]")},
        {"object_as_json", QJsonObject{{"a", 1.5}}, QStringLiteral("{\"a\":1.5}")},
    };
    // Each case puts a value of another JSON type into addr1: strings are trimmed, whole numbers
    // come out without exponent or fraction, booleans as words, null as empty, arrays and objects
    // as compact JSON.
    for (const auto &c : cases) {
        QJsonObject row = CompletedRow(QStringLiteral("202703020001"));
        row.insert(QStringLiteral("addr1"), c.value);
        const CompletedPage page = ReadPage(CompletedReply({row}));
        ASSERT_EQ(page.rows.size(), 1) << c.name;
        EXPECT_EQ(page.rows.first()[ColAddr1], c.text) << c.name;
    }
    // "results" and "records" may come as numbers.
    QJsonObject numbers = CompletedReply({CompletedRow(QStringLiteral("202703020001"))});
    // results is accepted as the number 1 as well as the string.
    numbers.insert(QStringLiteral("results"), 1);
    EXPECT_EQ(ReadPage(numbers).rows.size(), 1);
}

TEST(HistoryReplies, BodiesThatAreNoJsonObjectAreUnreadable) {
    const QByteArray completed = ReplyOf(CompletedReply({CompletedRow(QStringLiteral("202703020001"))}));
    // A single deposit row, so a good read gives exactly one row.
    const QJsonArray depositRows = {QJsonObject{{"datetime1", "2027-03-01 09:12:33"}, {"balance", "50000"},
                                                {"receipt_money", "100000"}, {"note1", ""}, {"user_note1", ""},
                                                {"saleno", ""}}};
    const QByteArray deposit = ReplyOf(QJsonObject{{"results", "1"}, {"records", 1}, {"rows", depositRows}});
    const struct {
        const char *name;
        QByteArray prefix, suffix; // around the reply; `whole` replaces it when set
        QByteArray whole;
        ReadError error;
    } cases[] = {
        {"plain", "", "", {}, ReadError::None},
        {"byte_order_mark", "\xEF\xBB\xBF", "", {}, ReadError::None},
        {"white_space_around", " \r\n", "\n", {}, ReadError::None},
        {"in_an_array", "[", "]", {}, ReadError::Unreadable},
        {"garbage_after", "", "x", {}, ReadError::Unreadable},
        {"html_page", "", "", "<html><body>500 Internal Server Error</body></html>", ReadError::Unreadable},
        {"empty", "", "", "", ReadError::Unreadable},
        {"string", "", "", "\"1\"", ReadError::Unreadable},
    };
    for (const auto &c : cases) {
        auto body = [&](const QByteArray &json) {
            // A null whole keeps the valid reply between prefix and suffix; the empty case sets
            // whole to "", which is empty but not null, so an empty body is sent.
            return c.whole.isNull() ? c.prefix + json + c.suffix : c.whole;
        };
        CompletedPage page;
        EXPECT_EQ(ReadCompletedReply(body(completed), true, page), c.error) << c.name;
        // On any error neither reader leaves rows behind.
        EXPECT_EQ(page.rows.size(), c.error == ReadError::None ? 1 : 0) << c.name;
        QList<QStringList> rows;
        EXPECT_EQ(ReadDepositReply(body(deposit), rows), c.error) << c.name;
        EXPECT_EQ(rows.size(), c.error == ReadError::None ? 1 : 0) << c.name;
    }
    // A body cut short anywhere is no JSON object.
    for (const qsizetype cut : {qsizetype(1), completed.size() / 2, completed.size() - 1}) {
        CompletedPage page;
        EXPECT_EQ(ReadCompletedReply(completed.left(cut), true, page), ReadError::Unreadable) << cut;
    }
}

TEST(HistoryCompletedReply, CardApprovalsKeptInReplyOrder) {
    QJsonArray cards;
    for (const char *n : {"11112222", "33334444"})
        cards.append(QJsonObject{{"provaldate", "2027-03-02 10:29"}, {"provalnum", n}, {"provalprice", "15000"},
                                 {"provalcompany", "국민카드"}, {"canceldate", ""}, {"saleno", "202703020001"}});
    const CompletedPage page = ReadPage(CompletedReply({CompletedRow(QStringLiteral("202703020001"))}, cards));
    // Approvals keep reply order, with provalnum read into number and saleno into saleno.
    ASSERT_EQ(page.cards.size(), 2);
    EXPECT_EQ(page.cards[0].number, "11112222");
    EXPECT_EQ(page.cards[1].number, "33334444");
    EXPECT_EQ(page.cards[1].saleno, "202703020001");
}

TEST(HistoryDepositReply, BalanceAfterIsBeforePlusPaidIn) {
    const QJsonArray rows = {QJsonObject{{"datetime1", "2027-03-01 09:12:33.287"}, {"balance", "50000"},
                                         {"receipt_money", "100000"}, {"note1", "입금"}, {"user_note1", " "},
                                         {"saleno", ""}},
                             QJsonObject{{"datetime1", "2027-03-02 10:30:01"}, {"balance", "150000"},
                                         {"receipt_money", "-3500"}, {"note1", "대행료"}, {"user_note1", ""},
                                         {"saleno", "202703020001"}}};
    QList<QStringList> out;
    ASSERT_EQ(ReadDepositReply(ReplyOf(QJsonObject{{"results", "1"}, {"records", "2"}, {"rows", rows}}), out),
              ReadError::None);
    ASSERT_EQ(out.size(), 2);
    // The date loses its milliseconds.
    EXPECT_EQ(out[0][DepDate], "2027-03-01 09:12:33");
    // The balance after is balance plus receipt_money: 50,000 + 100,000 = 150,000, then 150,000 −
    // 3,500 = 146,500.
    EXPECT_EQ(out[0][DepAfter], "150000");
    EXPECT_EQ(out[1][DepAfter], "146500");
    EXPECT_EQ(out[1][DepSaleNo], "202703020001");

    DepositListModel model;
    model.setRows(out);
    // The model adds thousands separators and keeps the minus sign.
    EXPECT_EQ(model.index(0, DepAfter).data().toString(), "150,000");
    EXPECT_EQ(model.index(1, DepPaidIn).data().toString(), "-3,500");
    model.clear();
    // Clearing leaves one row rather than none.
    EXPECT_EQ(model.rowCount(), 1);
}

TEST(HistoryCompletedModel, DisplayRulesAndColours) {
    QJsonObject card = With(CompletedRow(QStringLiteral("202703020001")), "card_sign", QStringLiteral("C"));
    card = With(card, "card_cash", QStringLiteral("03"));
    // A rate that is not a number; the row's column 16 is expected to show 0.
    card = With(card, "rainy_rate", QStringLiteral("없음"));
    const QJsonObject storeCancel = CompletedRow(QStringLiteral("202703020002"), QStringLiteral("4"));
    const QJsonObject agencyCancel = CompletedRow(QStringLiteral("202703020003"), QStringLiteral("6"));
    CompletedListModel model;
    model.setPage(ReadPage(CompletedReply({card, storeCancel, agencyCancel})), true);
    // Three data rows plus the totals row.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.index(0, ColAmount).data().toString(), "15,000");
    EXPECT_EQ(model.index(0, 16).data().toString(), "0");
    EXPECT_EQ(model.index(0, ColPaymentUsed).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(226, 95, 151));
    EXPECT_EQ(model.index(0, ColPaymentAsked).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 0));
    EXPECT_FALSE(model.index(0, ColSaleNo).data(Qt::BackgroundRole).isValid());
    // Store-cancelled rows colour the sale number blue with white text, agency-cancelled rows
    // orange; the completed row has no colour there.
    EXPECT_EQ(model.index(1, ColSaleNo).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 128, 192));
    EXPECT_EQ(model.index(1, ColSaleNo).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(model.index(2, ColSaleNo).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 128, 64));
    EXPECT_EQ(model.index(3, ColSaleNo).data().toString(), "합계:");
    // All three rows' agency fees are summed, cancelled ones included: 3 × 3,500 = 10,500.
    EXPECT_EQ(model.index(3, ColAgencyFee).data().toString(), "10,500");
    // The totals row takes no payment colour.
    EXPECT_FALSE(model.index(3, ColPaymentUsed).data(Qt::BackgroundRole).isValid());

    model.clear();
    EXPECT_EQ(model.rowCount(), 2); // one empty row and an empty totals row
    EXPECT_EQ(model.index(1, ColSaleNo).data().toString(), "");
    EXPECT_EQ(model.index(1, ColAmount).data().toString(), "");
}

TEST(HistoryCompletedModel, SortingNeverMovesTheTotalsRow) {
    QJsonArray rows;
    // Amounts (i × 7) mod 5 × 1,000 give 0, 2,000, 4,000, 1,000 and 3,000, out of order against
    // the sale numbers.
    for (int i = 0; i < 5; ++i)
        rows.append(With(CompletedRow(QStringLiteral("20270302000%1").arg(i)), "amount", QString::number((i * 7) % 5 * 1000)));
    CompletedListModel model;
    model.setPage(ReadPage(CompletedReply(rows)), true);
    TotalsLastProxy proxy(CompletedListModel::TotalsRowRole, CompletedListModel::SortRole);
    proxy.setSourceModel(&model);
    for (int column : {int(ColAmount), int(ColSaleNo), int(ColNumber)}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            proxy.sort(column, order);
            EXPECT_EQ(proxy.index(proxy.rowCount() - 1, ColSaleNo).data().toString(), "합계:") << column << order;
            // The start value lies below or above every amount, so the first comparison always
            // passes.
            qint64 previous = order == Qt::AscendingOrder ? -1 : 1LL << 40;
            for (int r = 0; r + 1 < proxy.rowCount(); ++r) {
                // SortRole gives the amount as a number, so order is checked numerically rather
                // than on the separated text.
                const qint64 v = proxy.index(r, ColAmount).data(CompletedListModel::SortRole).toLongLong();
                // Only the amount column's order is checked; for the other columns the test checks
                // only that the totals row stays last.
                if (column == ColAmount) {
                    EXPECT_TRUE(order == Qt::AscendingOrder ? v >= previous : v <= previous);
                }
                previous = v;
            }
        }
    }
}

TEST(HistoryChartFigures, PerDayCountsAndFees) {
    QJsonArray rows;
    rows.append(With(CompletedRow(QStringLiteral("1")), "servertime1", QStringLiteral("2027-03-01 11:00:00")));
    rows.append(With(CompletedRow(QStringLiteral("2")), "servertime1", QStringLiteral("2027-03-03 12:00:00")));
    rows.append(With(CompletedRow(QStringLiteral("3"), QStringLiteral("4")), "servertime1",
                     QStringLiteral("2027-03-03 13:00:00")));
    const CompletedPage page = ReadPage(CompletedReply(rows));
    // The range includes both end days and gives one entry per day, even for a day with no rows.
    const QList<DayFigures> days = DailyFigures(page.rows, QDate(2027, 3, 1), QDate(2027, 3, 3));
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].deliveries, 1);
    EXPECT_EQ(days[1].deliveries, 0);
    // The cancelled row on the third day still counts as a delivery, and its agency fee adds in: 2
    // × 3,500 = 7,000.
    EXPECT_EQ(days[2].deliveries, 2);
    EXPECT_EQ(days[2].agencyFee, 7000);
}
