#pragma once
// The rows of the customer grid (grid_member1) or the call grid (grid_tellist2) of the
// customer-management window, read a page at a time as the grid scrolls
// (canFetchMore/fetchMore), so a list of hundreds of thousands of customers shows its
// first screen at once and never holds more rows than were scrolled to.
//
// Customers: column 0 is a check box (unchecked when loaded), kept per customer number
// so it survives the reading of further pages. Calls: column 0 is the running number.
// No rows at all is an empty model; the window's count then reads "0".

#include "customers/customer_lists.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>

class CustomerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Customers, Calls };

    // Reads at most `limit` rows after `after` (nullptr: from the start); `ok` false on a
    // failed statement.
    using PageSource = std::function<QList<CustomerGridRow>(const CustomerGridRow *after, int limit, bool *ok)>;

    static constexpr int kFirstPage = 100;
    static constexpr int kPage = 500;

    explicit CustomerListModel(Kind kind, QObject *parent = nullptr);

    // The grid's column headers.
    static QStringList headers(Kind kind);

    // Replaces the rows by those of `source`, all unchecked, and reads the first page.
    // False when that read failed (the model is then empty).
    bool load(PageSource source);
    // No rows, nothing more to read.
    void clear();

    Kind kind() const { return kind_; }
    const CustomerGridRow &rowAt(int row) const { return rows_.at(row); }
    QString cell(int row, int column) const;

    // The customer numbers of the checked rows, in list order.
    QList<qlonglong> checkedCustomers() const;
    qsizetype checkedCount() const { return checked_.size(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    bool readPage(int limit);

    Kind kind_;
    QStringList headers_;
    PageSource source_;
    QList<CustomerGridRow> rows_;
    QSet<qlonglong> checked_;
    bool more_ = false;
};
