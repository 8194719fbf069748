#pragma once
// Sorting for a list whose last row is a totals row: the other rows sort by the
// model's SortRole, and the totals row stays at the bottom in either order.

#include <QSortFilterProxyModel>

class TotalsLastProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // totalsRole: a role that is true for the totals row.
    TotalsLastProxy(int totalsRole, int sortRole, QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int totalsRole_;
};
