#pragma once
// A grid that lays a list of entries out left to right in blocks, a new row starting
// when a row's blocks are full: the area grid and the detail grid of the address book.
// Each cell is one block; its text is the entry's label and EntryRole gives the
// entry's index in the list the grid shows. Setting new entries resets the model once,
// so a filter redraws the grid in one pass.

#include <QAbstractTableModel>
#include <QVector>

#include <functional>

class BlockGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int EntryRole = Qt::UserRole + 1;
    using LabelFn = std::function<QString(int entry)>;

    explicit BlockGridModel(LabelFn label, QObject *parent = nullptr);

    // The entries shown, in order, and the blocks per row (at least 1).
    void setEntries(QVector<int> entries);
    void setBlocks(int blocks);
    void clear() { setEntries({}); }

    int blocks() const { return blocks_; }
    const QVector<int> &entries() const { return entries_; }
    // The entry in the cell, or -1 for an empty cell.
    int entryAt(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    LabelFn label_;
    QVector<int> entries_;
    int blocks_ = 1;
};
