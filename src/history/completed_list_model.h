#pragma once
// The completed-deliveries list (grd_deliverymaster) as a table model: one row per
// delivery of the searched period, or one empty row when there is none, and the totals
// row always last. Number columns are kept as texts and shown "#,##0"; the payment and
// status colours come as role data, so the view needs no widget per cell.

#include "history/history_rules.h"

#include <QAbstractTableModel>

class CompletedListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Raw cell text (what the reply held) and whether a row is the totals row.
    enum Role { RawTextRole = Qt::UserRole + 1, SortRole, TotalsRowRole };

    explicit CompletedListModel(QObject *parent = nullptr);

    // Shows a decoded page; the totals row follows from its totals.
    void setPage(history::CompletedPage page, bool detailView1);
    // One empty row and an empty totals row.
    void clear();

    const history::CompletedPage &page() const { return page_; }
    // The data rows (without the empty row and the totals row).
    int dataRowCount() const { return static_cast<int>(page_.rows.size()); }
    bool isTotalsRow(int row) const { return row == rowCount() - 1; }
    // The cell texts of a row of the model (totals row included); empty for a bad row.
    QStringList rowTexts(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    history::CompletedPage page_;
    QStringList totals_;
};
