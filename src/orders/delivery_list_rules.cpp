/*
 * Holds the list's column table and the plain rules for its cells: the text of the three numeric
 * columns, the status and arrival colours, and the reading of "YYYY-MM-DD HH:NN[:SS]" texts into a
 * single count of minutes. Times are read by fixed character positions and turned into Julian-day
 * minutes, so an arrival and the clock's moment can be subtracted across midnight and month ends.
 * ElapsedMinutesText and ArrivalCellText both rest on that reader.
 */
#include "orders/delivery_list_rules.h"

#include "core/numbers.h"
#include "core/display_formats.h"

#include <QDate>

namespace DeliveryList {

const std::array<ColumnInfo, kColumnCount> &Columns() {
    // The order of the entries matches the Column numbers. The five entries without a member (6,
    // 22, 23, 24, 25) are filled by the loader, and the ones with width 0 start hidden. Columns 19
    // and 25 share a header text; only 25 starts visible.
    static const std::array<ColumnInfo, kColumnCount> table{{
        {u"요청번호", 0, "saleno"},
        {u"상태코드", 0, "status"},
        {u"상태", 70, "status_txt"},
        {u"금액", 60, "price1"},
        {u"결제구분", 0, "cardtype"},
        {u"결제", 35, "cardtype_txt"},
        {u"도착시간", 55, nullptr},
        {u"대행금액", 58, "deliveryprice"},
        {u"고객전화", 95, "tel2"},
        {u"고객주소", 105, "addr1"},
        {u"번지", 60, "addr2"},
        {u"상세주소", 160, "addr3"},
        {u"KTM_X", 0, "ktm_x"},
        {u"KTM_Y", 0, "ktm_y"},
        {u"메모", 0, "note1"},
        {u"직원전화", 85, "sawon"},
        {u"이름", 50, "sawon_name"},
        {u"거리", 45, "deliveryspace"},
        {u"한도거리", 0, "limitspace"},
        {u"요청시간", 0, "datetime1"},
        {u"도로명", 0, "newaddress"},
        {u"건물번호", 0, "newbunji"},
        {u"고객번호", 0, nullptr},
        {u"도착시간수정구분(1:수정됨)", 0, nullptr},
        {u"경과", 0, nullptr},
        {u"요청시간", 90, nullptr},
        {u"안심번호", 95, "tel1"},
    }};
    return table;
}

const std::array<int, 14> &NamedColumns() {
    static const std::array<int, 14> named{2, 3, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 24, 25};
    return named;
}

QString FormatListCell(int column, const QString &text) {
    // Only amount, fee and distance are reformatted: "12000" becomes "12,000", and an empty or
    // non-numeric text becomes "0".
    if (column != ColAmount && column != ColFee && column != ColDistance)
        return text;
    const std::optional<int> n = TryToInt(text);
    return FormatThousands(QString::number(n.value_or(0)));
}

CellColours ListCellColour(const Row &row, int column) {
    CellColours c;
    // The status colours cover the status text and the phone and three address columns, 8 to 11.
    if (column == ColStatusText || (column >= ColPhone && column <= ColAddr3)) {
        // An unreadable status becomes -1 and takes the default white background with black text.
        switch (TryToInt(row[ColStatus]).value_or(-1)) {
        case 1:
            c.background = QColor(0, 128, 255);
            c.foreground = QColor(Qt::white);
            break;
        case 2:
            c.background = QColor(193, 172, 255);
            break;
        case 3:
            c.background = QColor(254, 211, 211);
            break;
        default:
            c.background = QColor(Qt::white);
            c.foreground = QColor(Qt::black);
            break;
        }
    }
    // The arrival highlight depends only on column 23 being exactly 1, and it is set apart from
    // the status colours, which never touch column 6.
    if (column == ColArrival && TryToInt(row[ColArrivalChanged]).value_or(0) == 1)
        c.background = QColor(235, 172, 103);
    return c;
}

namespace {

// Reads `count` digits at `pos`; -1 when any of them is not a digit.
int DigitsAt(const QString &t, int pos, int count) {
    // A text too short for the requested digits yields -1, the same as a non-digit.
    if (pos + count > t.size())
        return -1;
    int v = 0;
    for (int i = pos; i < pos + count; ++i) {
        const QChar ch = t.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return -1;
        v = v * 10 + (ch.unicode() - '0');
    }
    return v;
}

struct WallTime {
    QDate date;
    int hour = 0;
    int minute = 0;
};

// "YYYY-MM-DD", optionally followed by " HH:NN" and ":SS" (and a fraction of a second).
std::optional<WallTime> ReadWallTime(const QString &text) {
    const QString t = text.trimmed();
    // Dashes must sit at positions 4 and 7; anything shorter than a full date is rejected.
    if (t.size() < 10 || t.at(4) != QLatin1Char('-') || t.at(7) != QLatin1Char('-'))
        return std::nullopt;
    const int y = DigitsAt(t, 0, 4), mo = DigitsAt(t, 5, 2), d = DigitsAt(t, 8, 2);
    WallTime w;
    w.date = QDate(y, mo, d);
    if (y < 0 || mo < 0 || d < 0 || !w.date.isValid())
        return std::nullopt;
    if (t.size() == 10)
        return w;
    // The date and time may be separated by a space or a "T", and the colon must sit at position
    // 13.
    if (t.size() < 16 || (t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')) ||
        t.at(13) != QLatin1Char(':'))
        return std::nullopt;
    w.hour = DigitsAt(t, 11, 2);
    w.minute = DigitsAt(t, 14, 2);
    if (w.hour < 0 || w.hour > 23 || w.minute < 0 || w.minute > 59)
        return std::nullopt;
    if (t.size() == 16)
        return w;
    // Seconds must be two digits after a colon, so a text of 17 or 18 characters is rejected.
    // Beyond 19 characters only the "." is checked; the fraction's digits are not read.
    const int s = t.size() >= 19 && t.at(16) == QLatin1Char(':') ? DigitsAt(t, 17, 2) : -1;
    if (s < 0 || s > 59 || (t.size() > 19 && t.at(19) != QLatin1Char('.')))
        return std::nullopt;
    return w;
}

qint64 MinutesOf(const QDate &date, int hour, int minute) {
    // Counting from the Julian day keeps the minutes continuous: 23:58 on one day to 00:03 on the
    // next is 5.
    return date.toJulianDay() * 1440 + hour * 60 + minute;
}

} // namespace

std::optional<qint64> WallMinutes(const QString &text) {
    const std::optional<WallTime> w = ReadWallTime(text);
    if (!w)
        return std::nullopt;
    return MinutesOf(w->date, w->hour, w->minute);
}

qint64 WallMinutes(const QDateTime &moment) {
    const QTime t = moment.time();
    return MinutesOf(moment.date(), t.hour(), t.minute());
}

QString ElapsedMinutesText(const QString &arrival, qint64 nowMinutes) {
    const std::optional<qint64> a = WallMinutes(arrival);
    if (!a)
        return {};
    // An arrival 5 minutes after now gives "-5"; one equal to now gives "0".
    if (*a > nowMinutes)
        return QLatin1Char('-') + QString::number(*a - nowMinutes);
    return QString::number(nowMinutes - *a);
}

std::optional<QString> ArrivalCellText(const QString &datetime2) {
    const std::optional<WallTime> w = ReadWallTime(datetime2);
    if (!w)
        return std::nullopt;
    // Seconds and any fraction are dropped and a "T" becomes a space; a date without a time is
    // shown with "00:00".
    return w->date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QStringLiteral("%1:%2").arg(w->hour, 2, 10, QLatin1Char('0')).arg(w->minute, 2, 10, QLatin1Char('0'));
}

} // namespace DeliveryList
