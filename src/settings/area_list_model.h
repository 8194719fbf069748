#pragma once
// The settings window's service-area list: one row per area, in display order. Rows are
// moved by dragging them (or by moveRows); the first column is always the row's position,
// so the list is renumbered by every move.
//
// Columns: 0 position, 1 "체크" (shown), 2 "주소코드" (code), 3 "서 비 스 지 역" (addr,
// light yellow when the stored datatype is "1"), 4 "구분코드(기본:1-보여짐, 0-숨김)".

#include "settings/setup_rules.h"

#include <QAbstractTableModel>
#include <QList>

class AreaListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Position, Shown, Code, Addr, DataType, ColumnCount };

    explicit AreaListModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setAreas(const QList<ServiceArea> &areas);
    // Each area's code and tick, in the list's order.
    QList<AreaChoice> choices() const;
    const ServiceArea &area(int row) const { return rows_.at(row).area; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

    // Dragging: the rows travel as their positions; the drop moves them itself (and so
    // reports no move back to the view, which would otherwise remove the source rows).
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    struct Row {
        ServiceArea area;
        bool shown = false;
    };
    QList<Row> rows_;
};
