// The open-request list: how cells are shown and coloured, the elapsed minutes, the
// reading of the server's reply into rows and the local customer numbers.

#include "orders/delivery_list_load.h"
#include "orders/delivery_list_model.h"
#include "orders/delivery_list_panel.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "support/temp_home.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

#include <gtest/gtest.h>

using namespace DeliveryList;

namespace {

// Builds a wall time on the test day in Korea's zone. The rule tests pass it through WallMinutes,
// so "now" at 12:00:40 counts as the whole minute 12:00.
QDateTime Korean(int h, int mi, int s) { return QDateTime(QDate(2026, 12, 15), QTime(h, mi, s), Clock::korea()); }

// Fills every column that has a member name with an empty string first, because a missing member
// ends the reading of the reply. The fields the tests check are then overwritten. The status text
// is padded with spaces so the tests can check that it gets trimmed.
QJsonObject MakeOrder(const QString &saleno, const QString &status, const QString &arrival) {
    QJsonObject o;
    for (const ColumnInfo &c : Columns())
        if (c.member)
            o.insert(QString::fromLatin1(c.member), QString());
    o.insert(QStringLiteral("saleno"), saleno);
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("status_txt"), QStringLiteral(" 접수 "));
    o.insert(QStringLiteral("price1"), QStringLiteral("15000"));
    o.insert(QStringLiteral("datetime2"), arrival);
    o.insert(QStringLiteral("datetime1"), QStringLiteral("2026-12-15 11:40:12"));
    return o;
}

// Records is passed as given, so tests can send the count either as a number or as a string.
web::WebReply ReplyOf(const QString &results, const QJsonValue &records, const QJsonArray &rows) {
    QJsonObject o{{QStringLiteral("results"), results}, {QStringLiteral("records"), records}};
    o.insert(QStringLiteral("rows"), rows);
    return web::WebReply(o);
}

} // namespace

// Amounts get thousands separators, and an empty fee shows "0". Non-digits are dropped, so
// "3,500원" becomes "3,500". A value too large to hold shows "0". Phone and status text pass
// through unchanged, spaces included.
TEST(DeliveryListRules, CellFormats) {
    struct Case {
        int column;
        QString stored;
        QString shown;
    } cases[] = {
        {ColAmount, "15000", "15,000"}, {ColDistance, "1234", "1,234"}, {ColFee, "", "0"},
        {ColFee, "3,500원", "3,500"},   {ColAmount, "99999999999", "0"}, // out of range: 0
        {ColPhone, "010-1234-5678", "010-1234-5678"}, {ColStatusText, " 배차 ", " 배차 "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatListCell(c.column, c.stored), c.shown) << c.column << " " << c.stored.toStdString();
}

// Status "1" paints columns 2 and 8 to 11 blue with white text, and leaves columns 3, 6, 7 and 12
// without a background.
TEST(DeliveryListRules, StatusColoursAndArrivalHighlight) {
    Row row{};
    const QColor blue(0, 128, 255);
    row[ColStatus] = QStringLiteral("1");
    for (int c : {2, 8, 9, 10, 11}) {
        EXPECT_EQ(ListCellColour(row, c).background, blue) << c;
        EXPECT_EQ(ListCellColour(row, c).foreground, QColor(Qt::white)) << c;
    }
    for (int c : {3, 6, 7, 12})
        EXPECT_FALSE(ListCellColour(row, c).background.has_value()) << c;

    row[ColStatus] = QStringLiteral("2");
    EXPECT_EQ(ListCellColour(row, 9).background, QColor(193, 172, 255));
    EXPECT_FALSE(ListCellColour(row, 9).foreground.has_value());
    // " 3 " still gets the pink background, so the status is trimmed before it is matched.
    row[ColStatus] = QStringLiteral(" 3 ");
    EXPECT_EQ(ListCellColour(row, 2).background, QColor(254, 211, 211));
    row[ColStatus] = QStringLiteral("4");
    EXPECT_EQ(ListCellColour(row, 8).background, QColor(Qt::white));
    EXPECT_EQ(ListCellColour(row, 8).foreground, QColor(Qt::black));

    // The arrival-changed flag colours the arrival cell on its own account, and only when it is
    // exactly "1".
    row[ColArrivalChanged] = QStringLiteral("1");
    EXPECT_EQ(ListCellColour(row, ColArrival).background, QColor(235, 172, 103));
    row[ColArrivalChanged] = QStringLiteral("0");
    EXPECT_FALSE(ListCellColour(row, ColArrival).background.has_value());
}

// Both times are cut to whole minutes before subtracting, so seconds never count. Now is 720
// (12:00). An arrival at 12:10:05 is 730, giving -10; one at 11:55:59 is 715, giving 5.
TEST(DeliveryListRules, ElapsedMinutes) {
    const qint64 now = WallMinutes(Korean(12, 0, 40));
    EXPECT_EQ(ElapsedMinutesText(QStringLiteral("2026-12-15 12:10:05"), now), QStringLiteral("-10"));
    EXPECT_EQ(ElapsedMinutesText(QStringLiteral("2026-12-15 11:55:59"), now), QStringLiteral("5"));
    EXPECT_EQ(ElapsedMinutesText(QStringLiteral("2026-12-15 12:00"), now), QStringLiteral("0"));
    // Across midnight and a month end, as whole minutes.
    EXPECT_EQ(ElapsedMinutesText(QStringLiteral("2026-11-30 23:59"),
                                 WallMinutes(QDateTime(QDate(2026, 12, 1), QTime(0, 1), Clock::korea()))),
              QStringLiteral("2"));
    // A missing date, a bad month or hour, the wrong separator or free text all give an empty
    // string rather than a number.
    for (const char *bad : {"", "12:00", "2026-13-01 10:00", "2026-12-15 25:00", "2026/12/15 10:00", "soon"})
        EXPECT_EQ(ElapsedMinutesText(QString::fromLatin1(bad), now), QString()) << bad;
}

// The second argument becomes param3, and param11 and param12 are sent empty.
TEST(DeliveryListLoad, RequestItems) {
    const web::WebRequest r = LoadRequest(QStringLiteral("demo"), QString(), QStringLiteral("c01"));
    EXPECT_EQ(r.action.key1, QStringLiteral("deliveryload"));
    EXPECT_EQ(r.action.path, QStringLiteral("/appdata/quenbypc/quenbypcload2.php"));
    EXPECT_EQ(r.action.timeoutMs, 8000);
    const web::FormItems want{{"param1", "demo"}, {"param3", ""}, {"param4", "c01"}, {"param11", ""}, {"param12", ""}};
    EXPECT_EQ(r.items, want);
}

TEST(DeliveryListLoad, ReadsRowsAndStopsWhereTheReplyFails) {
    const qint64 now = WallMinutes(Korean(12, 0, 40));
    // Stands in for the customer lookup: only sale 202612150001 has a number, "7".
    auto numbers = [](const QString &saleno) { return saleno == QLatin1String("202612150001") ? QStringLiteral("7") : QString(); };

    // Nothing open: exactly one empty row.
    QList<Row> rows = ReadLoadReply(ReplyOf("1", 0, {}), numbers, now);
    // Even with no records the list keeps one blank row, so the list is never without rows.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0][ColSaleNo].isEmpty());
    // Refused: "records" rows, all empty.
    rows = ReadLoadReply(ReplyOf("0", "2", {MakeOrder("202612150001", "1", "2026-12-15 12:10:05")}), numbers, now);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0][ColSaleNo].isEmpty());

    // More records than elements: the extra rows stay empty.
    rows = ReadLoadReply(ReplyOf(" 1 ", "3", {MakeOrder(" 202612150001 ", "1", "2026-12-15 12:10:05"),
                                            MakeOrder("202612150002", "2", "2026-12-15 11:55:59")}),
                         numbers, now);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][ColSaleNo], QStringLiteral("202612150001"));
    EXPECT_EQ(rows[0][ColStatusText], QStringLiteral("접수"));
    EXPECT_EQ(rows[0][ColArrival], QStringLiteral("2026-12-15 12:10"));
    EXPECT_EQ(rows[0][ColElapsed], QStringLiteral("-10"));
    EXPECT_EQ(rows[0][ColRequestTime], QStringLiteral("2026-12-15 11:40:12"));
    EXPECT_EQ(rows[0][ColRequestMinute], QStringLiteral("2026-12-15 11:40"));
    EXPECT_EQ(rows[0][ColCustomerNo], QStringLiteral("7"));
    EXPECT_EQ(rows[1][ColElapsed], QStringLiteral("5"));
    EXPECT_TRUE(rows[1][ColCustomerNo].isEmpty());
    EXPECT_TRUE(rows[2][ColSaleNo].isEmpty());

    // An unreadable arrival ends the load at that row; rows before it stay, and the row
    // keeps what was read before its arrival.
    QJsonObject missing = MakeOrder("202612150003", "1", "2026-12-15 12:00");
    missing.remove(QStringLiteral("sawon"));
    // The second order's arrival "tomorrow" stops the reading there. That row keeps its sale
    // number but has no arrival, and the valid third order after it is never read.
    rows = ReadLoadReply(ReplyOf("1", 3, {MakeOrder("202612150001", "1", "2026-12-15 12:10:05"),
                                        MakeOrder("202612150002", "1", "tomorrow"), MakeOrder("202612150004", "1", "2026-12-15 12:00")}),
                         numbers, now);
    EXPECT_EQ(rows[0][ColArrival], QStringLiteral("2026-12-15 12:10"));
    EXPECT_EQ(rows[1][ColSaleNo], QStringLiteral("202612150002"));
    EXPECT_TRUE(rows[1][ColArrival].isEmpty());
    EXPECT_TRUE(rows[2][ColSaleNo].isEmpty());
    // A missing member ends it too.
    rows = ReadLoadReply(ReplyOf("1", 2, {missing, MakeOrder("202612150004", "1", "2026-12-15 12:00")}), numbers, now);
    EXPECT_TRUE(rows[0][ColRiderPhone].isEmpty());
    EXPECT_TRUE(rows[0][ColArrival].isEmpty());
    EXPECT_TRUE(rows[1][ColSaleNo].isEmpty());

    // A server that claims a huge count does not make the program build a huge list.
    rows = ReadLoadReply(ReplyOf("1", "2000000000", {}), numbers, now);
    EXPECT_EQ(rows.size(), kMaxRows);
}

TEST(DeliveryListLoad, CustomerNumberFollowsTheCustomersLastOrder) {
    TempHome home;
    LocalTables tables;
    QSqlQuery q = tables.query();
    // The customer's last sale number is stored in M_SALENO, and only the row with that sale
    // number shows the customer number.
    ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_SALENO) VALUES (?, ?, ?)"),
                               QStringLiteral("test:"), {12, QStringLiteral("01022223333"), QStringLiteral("202612150001")}));
    const QJsonArray two{MakeOrder("202612150001", "1", "2026-12-15 12:10"), MakeOrder("202612150002", "1", "2026-12-15 12:20")};
    {
        // A fresh CustomerNumbers is built for each load. std::ref hands it to ReadLoadReply by
        // reference.
        CustomerNumbers numbers(tables.database());
        const QList<Row> rows = ReadLoadReply(ReplyOf("1", 2, two), std::ref(numbers), 0);
        EXPECT_EQ(rows[0][ColCustomerNo], QStringLiteral("12"));
        EXPECT_TRUE(rows[1][ColCustomerNo].isEmpty());
    }
    // The same customer orders again: the earlier row loses the number at the next load.
    ASSERT_TRUE(ExecLocalQuery(q, QStringLiteral("UPDATE MEMBER SET M_SALENO = ? WHERE M_NO = 12"), QStringLiteral("test:"),
                               {QStringLiteral("202612150002")}));
    // Built after the update, so this lookup sees 202612150002 as the last order.
    CustomerNumbers numbers(tables.database());
    const QList<Row> rows = ReadLoadReply(ReplyOf("1", 2, two), std::ref(numbers), 0);
    EXPECT_TRUE(rows[0][ColCustomerNo].isEmpty());
    EXPECT_EQ(rows[1][ColCustomerNo], QStringLiteral("12"));
}

TEST(DeliveryListModel, RowsShownAndFoundBySaleNumber) {
    DeliveryListModel model;
    // A new model already holds the one blank row, and that row's amount shows empty rather than
    // "0".
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, ColAmount)).toString(), QString()); // not an order: no "0"
    EXPECT_EQ(model.rowOf(QString()), -1);
    Row a{}, b{};
    a[ColSaleNo] = QStringLiteral("202612150001");
    a[ColStatus] = QStringLiteral("1");
    a[ColAmount] = QStringLiteral("15000");
    a[ColArrival] = QStringLiteral("2026-12-15 12:10");
    a[ColCustomerNo] = QStringLiteral("12");
    b[ColSaleNo] = QStringLiteral("202612150002");
    b[ColArrival] = QStringLiteral("late");
    b[ColElapsed] = QStringLiteral("3");
    model.replaceRows({a, b});
    // The display role is formatted, while the edit role keeps the stored digits.
    EXPECT_EQ(model.data(model.index(0, ColAmount)).toString(), QStringLiteral("15,000"));
    EXPECT_EQ(model.data(model.index(0, ColAmount), Qt::EditRole).toString(), QStringLiteral("15000"));
    // Row a has status "1", so its phone column takes the blue background.
    EXPECT_EQ(model.data(model.index(0, ColPhone), Qt::BackgroundRole).value<QColor>(), QColor(0, 128, 255));
    // The sale number is trimmed before the rows are searched.
    EXPECT_EQ(model.rowOf(QStringLiteral(" 202612150002 ")), 1);
    EXPECT_EQ(model.customerNumber(QStringLiteral("202612150001")), QStringLiteral("12"));
    // An empty customer number and an unknown sale both give "0".
    EXPECT_EQ(model.customerNumber(QStringLiteral("202612150002")), QStringLiteral("0"));
    EXPECT_EQ(model.customerNumber(QStringLiteral("999")), QStringLiteral("0"));
    model.setCell(0, ColFee, QStringLiteral("0"));
    EXPECT_EQ(model.cell(0, ColFee), QStringLiteral("0"));
    // The open-request summary carries the amount in its shown, comma-separated form.
    EXPECT_EQ(model.openRequests().at(0).amount, QStringLiteral("15,000"));

    // The elapsed minutes are recomputed from each row's arrival. Row b's "late" cannot be read,
    // so its stored "3" is replaced by an empty string.
    model.updateElapsed(WallMinutes(Korean(12, 0, 40)));
    EXPECT_EQ(model.cell(0, ColElapsed), QStringLiteral("-10"));
    EXPECT_EQ(model.cell(1, ColElapsed), QString()); // unreadable arrival

    // An empty list is left alone by the minute refresh.
    model.clear();
    model.setCell(0, ColElapsed, QStringLiteral("x"));
    model.updateElapsed(0);
    EXPECT_EQ(model.cell(0, ColElapsed), QStringLiteral("x"));
}

// The panel's clock reads 12:00:40 in Korea. The elapsed and sale-number columns start hidden.
TEST(DeliveryListPanel, ElapsedColumnFollowsTheDisplaySwitch) {
    ManualClock clock(QDateTime::currentDateTimeUtc());
    clock.setKoreanTime(QDateTime(QDate(2026, 12, 15), QTime(12, 0, 40)));
    DeliveryListPanel panel(clock);
    Row a{};
    a[ColSaleNo] = QStringLiteral("202612150001");
    a[ColArrival] = QStringLiteral("2026-12-15 11:55");
    a[ColElapsed] = QStringLiteral("1");
    panel.model().replaceRows({a});

    EXPECT_TRUE(panel.grid()->isColumnHidden(ColElapsed));
    EXPECT_TRUE(panel.grid()->isColumnHidden(ColSaleNo));
    EXPECT_EQ(panel.grid()->columnWidth(ColAddr3), 160);
    // With detail view 2 off, the refresh leaves the stored "1" alone.
    panel.setDetailView2(false);
    panel.UpdateElapsedMinutes();
    EXPECT_EQ(panel.model().cell(0, ColElapsed), QStringLiteral("1"));
    // With the switch on and the column shown, the refresh computes 12:00 minus 11:55, which is 5,
    // and the column is shown 35 wide.
    panel.setDetailView2(true);
    panel.showElapsedColumn();
    panel.UpdateElapsedMinutes();
    EXPECT_EQ(panel.model().cell(0, ColElapsed), QStringLiteral("5"));
    EXPECT_FALSE(panel.grid()->isColumnHidden(ColElapsed));
    EXPECT_EQ(panel.grid()->columnWidth(ColElapsed), 35);
}
