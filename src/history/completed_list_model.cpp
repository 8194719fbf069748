/*
 * Holds one decoded page of completed deliveries and serves it to a table view. Row layout: the
 * page's rows, or a single blank filler row when the page has none, then a totals row that is
 * always the last row. setPage and clear reset the model and rebuild the totals texts. data()
 * first decides whether a row is the totals row, a data row or the filler, then answers each role
 * from that. Number columns stay raw text: NumberText formats them for display and CellNumber
 * turns them into values for sorting.
 */
#include "history/completed_list_model.h"

#include <QBrush>
#include <QColor>

using namespace history;

namespace {

// Background colours for data-row cells: card and prepaid for the two payment columns, the two
// cancel colours for the sale-number cell, chosen by the row's status.
const QColor kCardColour(226, 95, 151);
const QColor kPrepaidColour(0, 255, 0);
const QColor kStoreCancelColour(0, 128, 192);
const QColor kAgencyCancelColour(255, 128, 64);

} // namespace

CompletedListModel::CompletedListModel(QObject *parent) : QAbstractTableModel(parent) {
    // totals_ always holds CompletedColumnCount strings, so data() can call totals_.at(col) even
    // before any page arrives.
    totals_ = QStringList(CompletedColumnCount);
}

void CompletedListModel::setPage(CompletedPage page, bool detailView1) {
    beginResetModel();
    page_ = std::move(page);
    // A page with no rows gets a blank totals row rather than totals texts, so an empty search
    // shows no figures under the filler row.
    totals_ = page_.rows.isEmpty() ? QStringList(CompletedColumnCount) : TotalsRowTexts(page_.totals, detailView1);
    endResetModel();
}

void CompletedListModel::clear() {
    beginResetModel();
    page_ = {};
    totals_ = QStringList(CompletedColumnCount);
    endResetModel();
}

int CompletedListModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid())
        return 0;
    // The filler row keeps the totals row from being row 0. For example, 3 data rows give 4 rows
    // with the totals at row 3, and 0 data rows give 2 rows with the totals at row 1.
    return std::max(1, dataRowCount()) + 1;
}

int CompletedListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : CompletedColumnCount;
}

QStringList CompletedListModel::rowTexts(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    // The totals check comes before the data check because, on an empty page, the totals row and
    // the filler row are the only two rows.
    if (isTotalsRow(row))
        return totals_;
    if (row < dataRowCount())
        return page_.rows.at(row);
    // Only reached for the filler row, which exists only when the page is empty.
    return QStringList(CompletedColumnCount);
}

QVariant CompletedListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= CompletedColumnCount)
        return {};
    const int row = index.row(), col = index.column();
    const bool totals = isTotalsRow(row);
    const bool dataRow = !totals && row < dataRowCount();
    // TotalsRowRole is answered for every row, the filler row included, before the filler row
    // returns early.
    if (role == TotalsRowRole)
        return totals;
    if (!totals && !dataRow)
        return role == Qt::DisplayRole || role == RawTextRole ? QVariant(QString()) : QVariant();
    const QString &text = totals ? totals_.at(col) : page_.rows.at(row).at(col);
    const bool number = IsCompletedNumberColumn(col);
    switch (role) {
    case Qt::DisplayRole:
        // Data-row number cells are always formatted. In the totals row, an empty cell stays
        // blank, so columns with no total show nothing.
        if (number && (dataRow || !text.isEmpty()))
            return NumberText(text);
        return text;
    case RawTextRole:
        return text;
    case SortRole:
        // Number, row-number and elapsed columns sort by numeric value, so "900" sorts before
        // "1000" instead of after it as text would.
        if (number || col == ColNumber || col == ColElapsed)
            return CellNumber(text);
        return text;
    case Qt::TextAlignmentRole:
        if (number || col == ColNumber || col == ColElapsed)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        if (!dataRow)
            return {};
        if (col == ColPaymentAsked || col == ColPaymentUsed) {
            if (text == PaymentText(Payment::Card))
                return QBrush(kCardColour);
            if (text == PaymentText(Payment::Prepaid))
                return QBrush(kPrepaidColour);
        } else if (col == ColSaleNo) {
            // Status is read from this row's ColStatus cell as a number: 4 picks the store-cancel
            // colour and 6 the agency-cancel colour.
            const int status = static_cast<int>(CellNumber(page_.rows.at(row).at(ColStatus)));
            if (status == 4)
                return QBrush(kStoreCancelColour);
            if (status == 6)
                return QBrush(kAgencyCancelColour);
        }
        return {};
    case Qt::ForegroundRole:
        // White text is used exactly where BackgroundRole paints a cancel colour on the
        // sale-number cell.
        if (dataRow && col == ColSaleNo) {
            const int status = static_cast<int>(CellNumber(page_.rows.at(row).at(ColStatus)));
            if (status == 4 || status == 6)
                return QBrush(Qt::white);
        }
        return {};
    default:
        return {};
    }
}

QVariant CompletedListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < CompletedColumnCount)
        return CompletedHeaders().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
