/*
 * Holds the rows handed to setRows and shows them to views as a fixed-width table of
 * DepositColumnCount columns, always with at least one row. Number columns are read through
 * NumberText and right-aligned, as is the row number, while other cells show their stored text
 * unchanged.
 */
#include "history/deposit_list_model.h"

using namespace history;

DepositListModel::DepositListModel(QObject *parent) : QAbstractTableModel(parent) {}

// Replaces the whole list at once, so attached views drop and rebuild every row.
void DepositListModel::setRows(QList<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int DepositListModel::rowCount(const QModelIndex &parent) const {
    // An empty list still reports one row, so the grid shows a blank line instead of nothing.
    return parent.isValid() ? 0 : std::max(1, dataRowCount());
}

int DepositListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : DepositColumnCount;
}

QVariant DepositListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.column() >= DepositColumnCount)
        return {};
    // That padding row answers only the display role, with an empty text.
    if (index.row() >= dataRowCount())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const QString &text = rows_.at(index.row()).at(index.column());
    const bool number = IsDepositNumberColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return number ? NumberText(text) : text;
    case Qt::TextAlignmentRole:
        if (number || index.column() == DepNumber)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DepositListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < DepositColumnCount)
        return DepositHeaders().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
