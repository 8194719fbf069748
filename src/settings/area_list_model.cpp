/*
 * Holds the service areas as rows, each an area plus a shown tick, and exposes them as a
 * five-column table whose first column is the 1-based row position. The tick starts from the
 * stored datatype, is changed only through the check role of the Shown column, and is read back
 * through choices in the current order. Rows are reordered by moveRows, which drag and drop reuse:
 * mimeData packs the sorted row numbers, and dropMimeData unpacks them and moves a single row
 * itself.
 */
#include "settings/area_list_model.h"

#include <QColor>
#include <QDataStream>
#include <QMimeData>

#include <algorithm>

namespace {

// A private format, so canDropMimeData accepts only drags that come from this model.
const QString kRowsMime = QStringLiteral("application/x-quenbypc-area-rows");

// Light yellow of an area that is shown on the main window.
const QColor kShownAreaColor(255, 255, 128);

} // namespace

// Resetting the model makes views discard all their indexes before the rows are replaced.
void AreaListModel::setAreas(const QList<ServiceArea> &areas) {
    beginResetModel();
    rows_.clear();
    for (const ServiceArea &a : areas)
        rows_.append({a, a.datatype != QLatin1String("0")});
    endResetModel();
}

QList<AreaChoice> AreaListModel::choices() const {
    QList<AreaChoice> out;
    for (const Row &r : rows_)
        out.append({r.area.code, r.shown});
    return out;
}

int AreaListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AreaListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AreaListModel::data(const QModelIndex &index, int role) const {
    // Out-of-range rows give an empty variant instead of reading past rows_.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &r = rows_.at(index.row());
    switch (index.column()) {
    case Position:
        if (role == Qt::DisplayRole)
            return index.row() + 1;
        break;
    case Shown:
        if (role == Qt::CheckStateRole)
            return r.shown ? Qt::Checked : Qt::Unchecked;
        break;
    case Code:
        if (role == Qt::DisplayRole)
            return r.area.code;
        break;
    case Addr:
        if (role == Qt::DisplayRole)
            return r.area.addr;
        // The colour follows the stored datatype, not the tick, so unticking a row does not change
        // its colour.
        if (role == Qt::BackgroundRole && r.area.datatype == QLatin1String("1"))
            return kShownAreaColor;
        break;
    case DataType:
        if (role == Qt::DisplayRole)
            return r.area.datatype;
        break;
    default:
        break;
    }
    return {};
}

bool AreaListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Only the check state of the Shown column is editable; every other edit is refused.
    if (!index.isValid() || index.column() != Shown || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked ticks the row; a partially checked value counts as unticked.
    rows_[index.row()].shown = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant AreaListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Position:
        return QString();
    case Shown:
        return QStringLiteral("체크");
    case Code:
        return QStringLiteral("주소코드");
    case Addr:
        return QStringLiteral("서 비 스 지 역");
    case DataType:
        return QStringLiteral("구분코드(기본:1-보여짐, 0-숨김)");
    default:
        return {};
    }
}

Qt::ItemFlags AreaListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled; // drops land between rows, never on one
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == Shown)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool AreaListModel::moveRows(const QModelIndex &sourceParent, int sourceRow, int count,
                             const QModelIndex &destinationParent, int destinationChild) {
    // Destinations inside the moved block, or just after it, would leave the order unchanged and
    // are refused. For example, row 2 with count 1 cannot go to destination 2 or 3.
    if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
        sourceRow + count > rows_.size() || destinationChild < 0 || destinationChild > rows_.size() ||
        (destinationChild >= sourceRow && destinationChild <= sourceRow + count))
        return false;
    if (!beginMoveRows({}, sourceRow, sourceRow + count - 1, {}, destinationChild))
        return false;
    const QList<Row> moved = rows_.mid(sourceRow, count);
    rows_.remove(sourceRow, count);
    // destinationChild counts in the old numbering, and removing the block shifts the later rows
    // down by count. For example, in five rows, row 1 sent to destination 4 is removed and
    // reinserted at 3, which puts it just before the row that was at 4.
    const int at = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i)
        rows_.insert(at + i, moved.at(i));
    endMoveRows();
    // The positions of every row between the two places changed.
    emit dataChanged(index(0, Position), index(static_cast<int>(rows_.size()) - 1, Position), {Qt::DisplayRole});
    return true;
}

QStringList AreaListModel::mimeTypes() const {
    return {kRowsMime};
}

QMimeData *AreaListModel::mimeData(const QModelIndexList &indexes) const {
    QList<int> rows;
    for (const QModelIndex &i : indexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows.append(i.row());
    // The index list has one entry per selected cell, so a row selected across several columns
    // appears once; sorting gives a stable order.
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << rows;
    auto *data = new QMimeData;
    data->setData(kRowsMime, bytes);
    return data;
}

bool AreaListModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int, int, const QModelIndex &) const {
    return data && action == Qt::MoveAction && data->hasFormat(kRowsMime);
}

bool AreaListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                 const QModelIndex &parent) {
    if (!canDropMimeData(data, action, row, 0, parent))
        return false;
    QList<int> rows;
    QDataStream in(data->data(kRowsMime));
    in >> rows;
    // The list is dragged one row at a time. A drop on a row goes before it; one below
    // the last row goes to the end.
    const int dest = row >= 0 ? row : (parent.isValid() ? parent.row() : static_cast<int>(rows_.size()));
    // Only a payload of exactly one row is moved; moveRows itself refuses a drop on the row's own
    // place or just below it.
    if (rows.size() == 1)
        moveRows({}, rows.first(), 1, {}, dest);
    // The rows are in place already; telling the view "not done" keeps it from removing
    // the source rows after the drag.
    return false;
}
