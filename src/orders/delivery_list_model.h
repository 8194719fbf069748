#pragma once
// The open requests of the store as a table model: one row per request, the 27 list
// columns as text. It is also the program's in-memory table of open orders: the dispatch
// link, the write-backs and the cancellation find an order by its sale number (column 0).
// An empty list keeps one empty row, which is not an order.
//
// Display role: the cell as the list shows it (amounts grouped by thousands); edit role:
// the stored text. Background and foreground roles carry the status colours.

#include "dispatch/dispatch_rules.h"
#include "orders/delivery_list_rules.h"
#include "orders/order_submission.h"
#include "orders/request_rows.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>

class DeliveryListModel : public QAbstractTableModel, public RequestRows, public OpenRequestSource {
    Q_OBJECT
public:
    explicit DeliveryListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Replaces every row; an empty list leaves one empty row.
    void replaceRows(QList<DeliveryList::Row> rows);
    void clear() { replaceRows({}); }
    const QList<DeliveryList::Row> &rows() const { return rows_; }

    // Column 24 of every row from its arrival (column 6) and the wall-clock minute now;
    // empty where the arrival cannot be read. Nothing happens while the first row holds
    // no order.
    void updateElapsed(qint64 nowMinutes);

    // RequestRows
    int rowOf(const QString &saleno) const override;
    QString cell(int row, int column) const override;
    void setCell(int row, int column, const QString &value) override;

    // OpenRequestSource: every row as the dispatch link reads it (its rules skip rows
    // without a sale number).
    QList<OpenRequestRow> openRequests() const override;
    // Column 22 of the order with this sale number; "0" when there is none or it is empty.
    QString customerNumber(const QString &saleno) const;

    // The requests saved but not dispatched: their rows get their own colour, "미전송"
    // as status text and a tooltip that says so.
    void setUndispatched(QSet<QString> salenos);
    bool isUndispatched(int row) const;

private:
    QList<DeliveryList::Row> rows_;
    QSet<QString> undispatched_;
};
