/*
 * Lays a flat list of entries out in rows of a fixed number of blocks, cell (row, column) holding
 * list item row × blocks + column. Both setters reset the whole model in one step. Cells past the
 * end of the list read as -1, show nothing and cannot be selected.
 */
#include "addresses/block_grid_model.h"

#include <algorithm>

BlockGridModel::BlockGridModel(LabelFn label, QObject *parent)
    : QAbstractTableModel(parent), label_(std::move(label)) {}

void BlockGridModel::setEntries(QVector<int> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void BlockGridModel::setBlocks(int blocks) {
    beginResetModel();
    // Clamped to at least 1 because rowCount and entryAt divide and multiply by it; 0 or a
    // negative count gives one block per row.
    blocks_ = std::max(1, blocks);
    endResetModel();
}

int BlockGridModel::entryAt(int row, int column) const {
    if (row < 0 || column < 0 || column >= blocks_)
        return -1;
    // For 3 blocks, cell (1, 2) reads item 1 × 3 + 2 = 5; with only 5 entries that index is past
    // the end and the cell is empty.
    const qsizetype i = static_cast<qsizetype>(row) * blocks_ + column;
    return i < entries_.size() ? entries_[i] : -1;
}

int BlockGridModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // Rounds up, so a partly filled last row still counts: 5 entries in 3 blocks give (5 + 2) / 3
    // = 2 rows, an empty list gives 0.
    return static_cast<int>((entries_.size() + blocks_ - 1) / blocks_);
}

int BlockGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : blocks_;
}

QVariant BlockGridModel::data(const QModelIndex &index, int role) const {
    const int entry = entryAt(index.row(), index.column());
    if (entry < 0)
        return {};
    if (role == Qt::DisplayRole)
        return label_(entry);
    if (role == EntryRole)
        return entry;
    return {};
}

Qt::ItemFlags BlockGridModel::flags(const QModelIndex &index) const {
    // An empty cell can be clicked (an area click on it still clears the order form's
    // address) but not selected.
    if (entryAt(index.row(), index.column()) < 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
