/*
 * Serves a page-read list of grid rows to a Qt table view. load swaps in a page source and reads
 * the first 100 rows, and then the view's canFetchMore/fetchMore pull 500 more at a time, each
 * read starting after the last row held. Check marks are kept in a set of row keys rather than in
 * the rows, so reading further pages leaves them alone, while load clears them. Column 0 is a
 * check box for customers and a running number for calls.
 */
#include "customers/customer_list_model.h"

CustomerListModel::CustomerListModel(Kind kind, QObject *parent)
    : QAbstractTableModel(parent), kind_(kind), headers_(headers(kind)) {}

QStringList CustomerListModel::headers(Kind kind) {
    QStringList h{kind == Kind::Customers ? QStringLiteral("선택") : QStringLiteral("순번"),
                  QStringLiteral("번호"),
                  QStringLiteral("전화번호"),
                  QStringLiteral("전화번호2"),
                  QStringLiteral("전화번호3"),
                  QStringLiteral("전화번호4"),
                  QStringLiteral("전화번호5"),
                  QStringLiteral("주 소"),
                  QStringLiteral("번지"),
                  QStringLiteral("상세주소"),
                  QStringLiteral("도로명주소1"),
                  QStringLiteral("도로명주소2"),
                  QStringLiteral("KTM_X"),
                  QStringLiteral("KTM_Y"),
                  QStringLiteral("메모"),
                  kind == Kind::Customers ? QStringLiteral("등록일자") : QStringLiteral("일 자")};
    return h;
}

bool CustomerListModel::load(PageSource source) {
    // The reset brackets the swap of source, rows and marks, so an attached view never sees a
    // half-replaced list.
    beginResetModel();
    source_ = std::move(source);
    rows_.clear();
    checked_.clear();
    more_ = false;
    bool ok = true;
    if (source_) {
        bool readOk = false;
        rows_ = source_(nullptr, kFirstPage, &readOk);
        ok = readOk;
        // A full first page is taken to mean more may follow: 100 rows sets more_, 99 rows clears
        // it, and a failed read clears it as well.
        more_ = readOk && rows_.size() == kFirstPage;
    }
    endResetModel();
    return ok;
}

void CustomerListModel::clear() {
    load(PageSource());
}

bool CustomerListModel::readPage(int limit) {
    bool ok = false;
    // The last row held is where the next page starts; with no rows held, the source reads from
    // the start.
    const QList<CustomerGridRow> page = source_(rows_.isEmpty() ? nullptr : &rows_.last(), limit, &ok);
    more_ = ok && page.size() == limit;
    if (page.isEmpty())
        return ok;
    // Rows are announced before they are appended. For example, with 100 rows held and a page of
    // 500, rows 100 to 599 are inserted.
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size() + page.size() - 1));
    rows_.append(page);
    endInsertRows();
    return ok;
}

QString CustomerListModel::cell(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= CustomerColumn::Count)
        return QString();
    if (column == CustomerColumn::Check)
        return kind_ == Kind::Calls ? QString::number(row + 1) : QString();
    return rows_.at(row).cells.value(column);
}

QList<qlonglong> CustomerListModel::checkedCustomers() const {
    QList<qlonglong> numbers;
    if (checked_.isEmpty())
        return numbers;
    numbers.reserve(checked_.size());
    // Walking rows_ rather than the set is what puts the numbers in list order.
    for (const CustomerGridRow &row : rows_) {
        if (checked_.contains(row.key))
            numbers << row.key;
    }
    return numbers;
}

int CustomerListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int CustomerListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : CustomerColumn::Count;
}

QVariant CustomerListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const bool checkColumn = kind_ == Kind::Customers && index.column() == CustomerColumn::Check;
    if (role == Qt::CheckStateRole && checkColumn)
        return checked_.contains(rows_.at(index.row()).key) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    return {};
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return headers_.value(section);
    // The vertical header shows row numbers counted from 1.
    return section + 1;
}

Qt::ItemFlags CustomerListModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (kind_ == Kind::Customers && index.column() == CustomerColumn::Check)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool CustomerListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || index.row() >= rows_.size() || role != Qt::CheckStateRole || kind_ != Kind::Customers ||
        index.column() != CustomerColumn::Check)
        return false;
    const qlonglong key = rows_.at(index.row()).key;
    // Only keys of loaded rows ever reach the set, so checkedCount matches the rows
    // checkedCustomers returns.
    if (value.toInt() == Qt::Checked)
        checked_.insert(key);
    else
        checked_.remove(key);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

bool CustomerListModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && more_ && source_;
}

void CustomerListModel::fetchMore(const QModelIndex &parent) {
    if (canFetchMore(parent))
        readPage(kPage);
}
