#pragma once
// The rules of the open-request list: its 27 columns, how a cell is shown, the status
// colours and the elapsed minutes since (or until) the arrival time. Plain functions, so
// the grid, the loader and the minute clock share them.

#include <QColor>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace DeliveryList {

constexpr int kColumnCount = 27;

// Column numbers (from 0), named after what they hold.
enum Column : int {
    ColSaleNo = 0,
    ColStatus = 1,
    ColStatusText = 2,
    ColAmount = 3,
    ColPaymentCode = 4,
    ColPayment = 5,
    ColArrival = 6,
    ColFee = 7,
    ColPhone = 8,
    ColAddr1 = 9,
    ColAddr2 = 10,
    ColAddr3 = 11,
    ColX = 12,
    ColY = 13,
    ColMemo = 14,
    ColRiderPhone = 15,
    ColRiderName = 16,
    ColDistance = 17,
    ColLimit = 18,
    ColRequestTime = 19,
    ColRoadName = 20,
    ColBuildingNo = 21,
    ColCustomerNo = 22,
    ColArrivalChanged = 23,
    ColElapsed = 24,
    ColRequestMinute = 25,
    ColSafeNumber = 26,
};

struct ColumnInfo {
    const char16_t *header;
    int startWidth; // 0: hidden until the layout shows it
    const char *member; // the reply member that fills it; nullptr when the load computes it
};

const std::array<ColumnInfo, kColumnCount> &Columns();

// The columns the layout settings can size ("col_NN").
const std::array<int, 14> &NamedColumns();

using Row = std::array<QString, kColumnCount>;

// The text shown for a data cell: the amount, fee and distance as "#,##0" of their
// digits (0 without digits); every other cell as stored.
QString FormatListCell(int column, const QString &text);

struct CellColours {
    std::optional<QColor> background;
    std::optional<QColor> foreground;
};

// The status colours of columns 2 and 8-11 and the arrival highlight of column 6;
// nothing set means the grid's normal colours.
CellColours ListCellColour(const Row &row, int column);

// Minutes since the epoch of a wall-clock time "YYYY-MM-DD HH:NN[:SS]" (seconds dropped),
// read without a time zone; nothing when the text is not such a time.
std::optional<qint64> WallMinutes(const QString &text);
// The same for a moment, on its own wall clock (the program's clock gives Korean time).
qint64 WallMinutes(const QDateTime &moment);

// The elapsed-minutes text of an arrival: "-k" while k minutes are still to go, "k" when
// k minutes have passed; empty when the arrival cannot be read.
QString ElapsedMinutesText(const QString &arrival, qint64 nowMinutes);

// "datetime2" of the server as the list shows it, "YYYY-MM-DD HH:NN"; nothing when it
// cannot be read as a date-time.
std::optional<QString> ArrivalCellText(const QString &datetime2);

} // namespace DeliveryList
