/*
 * Presents the delivery list rows as a Qt table model and lets callers find, read and change cells
 * by sale number or row position. The model always holds at least one row: the constructor and
 * replaceRows put in an empty Row when there is nothing, and that placeholder shows blank cells. A
 * separate set of undispatched sale numbers overrides the status text, colours and tooltip of
 * matching rows. Each change to the rows, cells or that set emits the reset or dataChanged signal
 * that views need to redraw.
 */
#include "orders/delivery_list_model.h"

#include <QColor>

using namespace DeliveryList;

namespace {
const QString kUndispatchedText = QStringLiteral("미전송");
const QString kUndispatchedTip =
    QStringLiteral("저장되었으나 배달대행사 서버로 전송되지 않은 요청입니다. \"미전송 다시 전송\"을 누르세요.");
} // namespace

DeliveryListModel::DeliveryListModel(QObject *parent) : QAbstractTableModel(parent) { rows_.append(Row{}); }

int DeliveryListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : rows_.size(); }

int DeliveryListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant DeliveryListModel::data(const QModelIndex &index, int role) const {
    // Out-of-range indexes give an empty QVariant instead of reading past the row list.
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= kColumnCount)
        return {};
    const Row &row = rows_.at(index.row());
    const QString &text = row[index.column()];
    // Undispatched rows override only these roles. Background, foreground and tooltip return here,
    // while the display of every column except the status text falls through to the normal
    // formatting below.
    if (isUndispatched(index.row())) {
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == ColStatusText)
                return kUndispatchedText;
            break;
        case Qt::BackgroundRole:
            return QColor(0xFF, 0xC8, 0x78);
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case Qt::ToolTipRole:
            return kUndispatchedTip;
        default:
            break;
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        // The empty row of an empty list shows nothing, not a zero amount.
        return row[ColSaleNo].isEmpty() && text.isEmpty() ? QString() : FormatListCell(index.column(), text);
    case Qt::EditRole:
        return text;
    case Qt::BackgroundRole:
        if (const auto bg = ListCellColour(row, index.column()).background)
            return *bg;
        return {};
    case Qt::ForegroundRole:
        if (const auto fg = ListCellColour(row, index.column()).foreground)
            return *fg;
        return {};
    case Qt::TextAlignmentRole:
        // The amount, fee and distance columns are right-aligned; every other column is
        // left-aligned.
        if (index.column() == ColAmount || index.column() == ColFee || index.column() == ColDistance)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DeliveryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Column headers are UTF-16 literals from Columns(); other orientations, roles or sections
    // fall back to the base class.
    return QString::fromUtf16(Columns()[section].header);
}

void DeliveryListModel::replaceRows(QList<Row> rows) {
    // An empty list is replaced by one empty row, so the model keeps its one-row minimum.
    if (rows.isEmpty())
        rows.append(Row{});
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void DeliveryListModel::updateElapsed(qint64 nowMinutes) {
    // The placeholder row of an empty list is recognised by its empty first sale number and left
    // alone; otherwise only the elapsed column is signalled as changed.
    if (rows_.isEmpty() || rows_.first()[ColSaleNo].isEmpty())
        return;
    for (Row &row : rows_)
        row[ColElapsed] = ElapsedMinutesText(row[ColArrival], nowMinutes);
    emit dataChanged(index(0, ColElapsed), index(rows_.size() - 1, ColElapsed), {Qt::DisplayRole, Qt::EditRole});
}

int DeliveryListModel::rowOf(const QString &saleno) const {
    // Empty or blank input never matches, so the placeholder row cannot be found. With duplicate
    // sale numbers, the first match wins.
    const QString wanted = saleno.trimmed();
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i)[ColSaleNo].trimmed() == wanted)
            return i;
    return -1;
}

QString DeliveryListModel::cell(int row, int column) const {
    // Out-of-range rows or columns give an empty string.
    if (row < 0 || row >= rows_.size() || column < 0 || column >= kColumnCount)
        return {};
    return rows_.at(row)[column];
}

void DeliveryListModel::setCell(int row, int column, const QString &value) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= kColumnCount)
        return;
    // Writing a cell that way changes the row even when the new value equals the old one, and
    // still emits.
    rows_[row][column] = value;
    // A status or highlight flag changes the colours of other cells of the row.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

QList<OpenRequestRow> DeliveryListModel::openRequests() const {
    QList<OpenRequestRow> out;
    out.reserve(rows_.size());
    // Every row is copied, the placeholder included. requestTime takes the minute column, and
    // amount takes the display-formatted text.
    for (const Row &row : rows_) {
        OpenRequestRow r;
        r.saleno = row[ColSaleNo];
        r.status = row[ColStatus];
        r.arrival = row[ColArrival];
        r.requestTime = row[ColRequestMinute];
        r.riderPhone = row[ColRiderPhone];
        r.amount = FormatListCell(ColAmount, row[ColAmount]);
        r.paymentType = row[ColPaymentCode];
        out.append(r);
    }
    return out;
}

QString DeliveryListModel::customerNumber(const QString &saleno) const {
    const int row = rowOf(saleno);
    // Returns "0" both when the sale is not listed and when its customer number cell is blank.
    if (row < 0)
        return QStringLiteral("0");
    const QString no = rows_.at(row)[ColCustomerNo].trimmed();
    return no.isEmpty() ? QStringLiteral("0") : no;
}

void DeliveryListModel::setUndispatched(QSet<QString> salenos) {
    // An equal set emits nothing, so repeated updates with the same set cause no redraw.
    if (salenos == undispatched_)
        return;
    undispatched_ = std::move(salenos);
    // The whole table is signalled because any row may gain or lose the undispatched look.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(rows_.size() - 1, kColumnCount - 1));
}

bool DeliveryListModel::isUndispatched(int row) const {
    // The row's sale number is trimmed before the lookup, so only trimmed numbers in the set can
    // match.
    return row >= 0 && row < rows_.size() && !undispatched_.isEmpty() &&
           undispatched_.contains(rows_.at(row)[ColSaleNo].trimmed());
}
