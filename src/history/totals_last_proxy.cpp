#include "history/totals_last_proxy.h"

TotalsLastProxy::TotalsLastProxy(int totalsRole, int sortRole, QObject *parent)
    : QSortFilterProxyModel(parent), totalsRole_(totalsRole) {
    setSortRole(sortRole);
    setDynamicSortFilter(false);
}

bool TotalsLastProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const bool leftTotals = left.data(totalsRole_).toBool();
    const bool rightTotals = right.data(totalsRole_).toBool();
    // Ascending puts the greatest last, descending the least: the totals row is made
    // the greatest or the least accordingly.
    if (leftTotals != rightTotals)
        return leftTotals ? sortOrder() == Qt::DescendingOrder : sortOrder() == Qt::AscendingOrder;
    return QSortFilterProxyModel::lessThan(left, right);
}
