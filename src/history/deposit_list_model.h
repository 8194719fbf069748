#pragma once
// The deposit list (grd_callmoney_sub) as a table model: one row per movement of the
// searched period, or one empty row when there is none. The amounts show "#,##0".

#include "history/history_rules.h"

#include <QAbstractTableModel>

class DepositListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DepositListModel(QObject *parent = nullptr);

    void setRows(QList<QStringList> rows);
    void clear() { setRows({}); }
    int dataRowCount() const { return static_cast<int>(rows_.size()); }
    const QList<QStringList> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<QStringList> rows_;
};
