#pragma once
// Column layouts of the two lists whose column widths the store chooses: the main
// window's open requests (layout key "delivery_temp") and the history window's
// completed deliveries (layout key "deliverymaster", which can also hide columns).
//
// A layout is one settings row per adjustable column: key2 the column name "col_NN",
// value1 its title, int1 "1" shown / "0" hidden (history only; always 1 for the main
// list), int2 its width in pixels. A main-list width of 0 hides the column.
//
// Stored values are read the program's way: int1 with DigitsOrDefault(.., "1"), int2
// with DigitsOrDefault(.., default width) and then as a number (TryToInt). A failed
// statement is logged with its tag and the routine goes on with the next column; a
// stored width too large for a number is logged and leaves that column as it is.

#include <QList>
#include <QPair>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

class QTableView;

struct LayoutColumnDefault {
    QString column;   // "col_NN"
    QString title;    // value1
    int widthCreated; // int2 of a row created by ApplyMainLayout / CreateHistoryLayout
    int widthReset;   // int2 written by the reset, and used for a missing or unreadable width
};

// The rows of each layout in the order in which they are created and applied.
const QList<LayoutColumnDefault> &MainLayoutDefaults();    // 12 rows
const QList<LayoutColumnDefault> &HistoryLayoutDefaults(); // 16 rows

// A list on screen whose adjustable columns are named "col_NN".
class LayoutTarget {
public:
    virtual ~LayoutTarget() = default;
    // Unknown names are ignored.
    virtual void setColumnWidth(const QString &column, int width) = 0;
    // A hidden column takes no room and can be shown again.
    virtual void setColumnShown(const QString &column, bool shown) = 0;
    // Every named column of the list with its current width, in column order.
    virtual QList<QPair<QString, int>> columnWidths() const = 0;
};

// A LayoutTarget over a QTableView: "col_NN" is column NN of the view's model, for the
// columns listed in `NamedColumns`; other columns are never touched nor reported.
// A width of 0 or less hides the column (setColumnHidden), a positive width shows it
// with that width; a hidden column reports width 0.
class TableViewLayoutTarget : public LayoutTarget {
public:
    TableViewLayoutTarget(QTableView *view, QList<int> namedColumns);

    void setColumnWidth(const QString &column, int width) override;
    void setColumnShown(const QString &column, bool shown) override;
    QList<QPair<QString, int>> columnWidths() const override;

private:
    // The view column of a name, or -1 when the name is not one of the list's.
    int columnOf(const QString &column) const;

    QPointer<QTableView> view_;
    QList<int> named_; // ascending
};

// Creates the missing main-list rows with their defaults, then sets every main-list
// column's width from its row.
void ApplyMainLayout(const QSqlDatabase &db, LayoutTarget &mainList);
// Creates the missing history rows (shown, with the width of a created row); applies nothing.
void CreateHistoryLayout(const QSqlDatabase &db);
// Sets every history-list column from its row: shown with the stored width, or hidden
// when int1 is "0". A missing row counts as shown with the reset width.
void ApplyHistoryLayout(const QSqlDatabase &db, LayoutTarget &historyList);
// Writes the reset width into every main row (history: also int1 1), creating missing rows.
void ResetMainLayout(const QSqlDatabase &db);
void ResetHistoryLayout(const QSqlDatabase &db);

// A width as typed in the layout window or stored in int2: TryToInt of
// DigitsOrDefault(text, fallback); nothing when it does not fit.
std::optional<int> LayoutWidth(const QString &text, const QString &fallback);

// Stores only int2 of a layout row (the main layout's int1 is left as it is).
bool UpdateLayoutWidth(const QSqlDatabase &db, const QString &layoutKey, const QString &column,
                       int width, const QString &tag);
