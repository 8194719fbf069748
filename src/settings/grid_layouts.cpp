/*
 * Keeps the stored column layouts of the main list and the history list in step with the lists on
 * screen, and implements the TableViewLayoutTarget adapter. Each routine walks a fixed defaults
 * table in order and reads or writes one settings row per entry. ApplyMainLayout both creates
 * missing rows and applies widths, while the history side splits these steps into
 * CreateHistoryLayout and ApplyHistoryLayout. The reset routines only write rows, so a caller
 * applies the layout afterwards to see the result. The defaults tables are the only source of
 * which columns a layout has.
 */
#include "settings/grid_layouts.h"

#include "core/local_query.h"
#include "core/logs.h"
#include "core/numbers.h"
#include "core/settings_rows.h"

#include <QHash>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Log tags of the layout statements.
const QString kMainReadTag = QStringLiteral("mainSetGridView-01: ");
const QString kMainInsertTag = QStringLiteral("mainSetGridView-02: ");
const QString kHistoryCreateReadTag = QStringLiteral("mainCreateGridView-01: ");
const QString kHistoryCreateInsertTag = QStringLiteral("mainCreateGridView-02: ");
const QString kHistoryReadTag = QStringLiteral("logGetGridView-01: ");
const QString kMainResetTag = QStringLiteral("btn_reset1Click:");
const QString kHistoryResetTag = QStringLiteral("btn_reset2Click:");

// Both widths are equal, so for such a column a created row and a reset row store the same width.
LayoutColumnDefault Fixed(const char *column, const char *title, int width) {
    return {QString::fromUtf8(column), QString::fromUtf8(title), width, width};
}

// The width of a stored row, or nothing (logged) when it does not fit a number.
std::optional<int> StoredWidth(const GridColumnRow &row, int fallback, const QString &tag) {
    // The fallback is passed as text so that a row with no digits reads as the default. For
    // example, width "" with fallback 54 gives "54", which then becomes 54.
    const QString text = DigitsOrDefault(row.width, QString::number(fallback));
    // Digits that do not fit an int yield nothing here rather than a clipped number.
    const std::optional<int> width = TryToInt(text);
    if (!width)
        WriteInfoLog(tag + row.column + QStringLiteral(" ") + OutOfRangeText(text));
    return width;
}

// A layout's stored rows by column name, read with one statement (the start reads two
// layouts of some fifty columns; a statement a column cost more than the rest of their work).
QHash<QString, GridColumnRow> StoredColumns(const QSqlDatabase &db, const QString &layoutKey, const QString &tag) {
    // QHash::insert replaces an existing key, so if two rows share a column name, the one read
    // later wins.
    QHash<QString, GridColumnRow> out;
    for (GridColumnRow &row : ReadGridColumns(db, layoutKey, tag))
        out.insert(row.column, std::move(row));
    return out;
}

} // namespace

// A function-local static is built on the first call and then shared, so every caller sees the
// same order and content.
const QList<LayoutColumnDefault> &MainLayoutDefaults() {
    static const QList<LayoutColumnDefault> rows{
        Fixed("col_02", "상태", 54),     Fixed("col_05", "결제", 35),      Fixed("col_06", "도착시간", 55),
        Fixed("col_07", "대행금액", 58), Fixed("col_08", "고객전화", 90),  Fixed("col_09", "고객주소", 105),
        Fixed("col_10", "번지", 60),     Fixed("col_11", "상세주소", 160), Fixed("col_15", "직원전화", 85),
        Fixed("col_16", "이름", 50),     Fixed("col_17", "거리", 45),      Fixed("col_25", "요청시간", 90),
    };
    return rows;
}

const QList<LayoutColumnDefault> &HistoryLayoutDefaults() {
    static const QList<LayoutColumnDefault> rows{
        Fixed("col_01", "전표번호", 100),
        Fixed("col_02", "요청일자", 130),
        Fixed("col_03", "주문금액", 80),
        Fixed("col_04", "기본액", 70),
        Fixed("col_05", "할증액", 70),
        Fixed("col_06", "대행료", 80),
        Fixed("col_07", "구분", 40),
        Fixed("col_08", "결제", 40),
        Fixed("col_09", "승인번호", 90),
        Fixed("col_10", "승인일자", 80),
        Fixed("col_11", "금액/건/카드사명", 120),
        Fixed("col_12", "고객 주소", 160),
        Fixed("col_13", "번지", 80),
        Fixed("col_14", "상세주소", 160),
        // Created wide, reset narrow: the history window widens exactly 120 to 160.
        {QStringLiteral("col_28"), QString::fromUtf8("처리직원"), 160, 120},
        Fixed("col_34", "건당관리비", 75),
    };
    return rows;
}

// For example, with fallback "100", text "abc" gives 100, and text "" also gives 100.
std::optional<int> LayoutWidth(const QString &text, const QString &fallback) {
    return TryToInt(DigitsOrDefault(text, fallback));
}

bool UpdateLayoutWidth(const QSqlDatabase &db, const QString &layoutKey, const QString &column, int width,
                       const QString &tag) {
    QSqlQuery query(db);
    // The bound values follow the placeholders: width goes into int2, layoutKey matches key1,
    // column matches key2. A failed statement is reported through the returned bool and the tag.
    return ExecLocalQuery(query, QStringLiteral("UPDATE Setup SET int2 = ? WHERE key1 = ? AND key2 = ?"), tag,
                          {width, layoutKey, column});
}

// --- a QTableView as the list on screen ------------------------------------------------

TableViewLayoutTarget::TableViewLayoutTarget(QTableView *view, QList<int> namedColumns)
    : view_(view), named_(std::move(namedColumns)) {
    // Sorting and dropping duplicates makes columnOf return the lowest matching column and lets
    // columnWidths report each column once, in view order.
    std::sort(named_.begin(), named_.end());
    named_.erase(std::unique(named_.begin(), named_.end()), named_.end());
}

int TableViewLayoutTarget::columnOf(const QString &column) const {
    if (!view_)
        return -1;
    // A linear search over the named columns. The lists hold a few dozen entries, and this runs
    // once per layout column.
    for (int c : named_) {
        if (GridColumnName(c) == column)
            return c;
    }
    return -1;
}

void TableViewLayoutTarget::setColumnWidth(const QString &column, int width) {
    const int c = columnOf(column);
    if (c < 0)
        return;
    // A width of 0 or less hides the column and leaves its previous width alone.
    if (width <= 0) {
        view_->setColumnHidden(c, true);
        return;
    }
    // The header would round a narrow width up to its minimum; a stored width is kept.
    QHeaderView *header = view_->horizontalHeader();
    // The minimum belongs to the whole header, so a small stored width lowers the minimum for
    // every column of the view, and it is never raised again here.
    if (width < header->minimumSectionSize())
        header->setMinimumSectionSize(width);
    // The column is unhidden before it is sized, so a column hidden by an earlier width of 0 comes
    // back with the new width.
    view_->setColumnHidden(c, false);
    view_->setColumnWidth(c, width);
}

void TableViewLayoutTarget::setColumnShown(const QString &column, bool shown) {
    const int c = columnOf(column);
    if (c >= 0)
        view_->setColumnHidden(c, !shown);
}

QList<QPair<QString, int>> TableViewLayoutTarget::columnWidths() const {
    QList<QPair<QString, int>> out;
    if (!view_ || !view_->model())
        return out;
    // Named columns at or beyond the model's column count are left out. For example, with named
    // {2, 5, 40} and a 30-column model, only 2 and 5 are reported.
    const int count = view_->model()->columnCount();
    for (int c : named_) {
        if (c < count) // a hidden column's section size is 0
            out.append({GridColumnName(c), view_->columnWidth(c)});
    }
    return out;
}

// --- the layout routines ----------------------------------------------------------------

void ApplyMainLayout(const QSqlDatabase &db, LayoutTarget &mainList) {
    // One read serves all twelve main columns. Each column then takes its stored width, or the
    // created width when its row is missing and gets inserted.
    const QHash<QString, GridColumnRow> rows = StoredColumns(db, kMainLayoutKey, kMainReadTag);
    for (const LayoutColumnDefault &d : MainLayoutDefaults()) {
        int width = d.widthCreated;
        if (const auto row = rows.constFind(d.column); row != rows.cend()) {
            const std::optional<int> stored = StoredWidth(*row, d.widthReset, kMainReadTag);
            // A stored width that does not fit a number leaves the column on screen unchanged. The
            // row is not rewritten either.
            if (!stored)
                continue;
            width = *stored;
        } else {
            // The new row is marked shown (int1 1). The list gets the same width that was just
            // stored.
            InsertGridColumn(db, kMainLayoutKey, d.column, d.title, 1, d.widthCreated, kMainInsertTag);
        }
        mainList.setColumnWidth(d.column, width);
    }
}

void CreateHistoryLayout(const QSqlDatabase &db) {
    const QHash<QString, GridColumnRow> rows = StoredColumns(db, kHistoryLayoutKey, kHistoryCreateReadTag);
    for (const LayoutColumnDefault &d : HistoryLayoutDefaults()) {
        // Existing rows are left untouched, so widths the user chose survive. Only absent columns
        // are added, for example a column added to the defaults later.
        if (!rows.contains(d.column))
            InsertGridColumn(db, kHistoryLayoutKey, d.column, d.title, 1, d.widthCreated, kHistoryCreateInsertTag);
    }
}

void ApplyHistoryLayout(const QSqlDatabase &db, LayoutTarget &historyList) {
    for (const LayoutColumnDefault &d : HistoryLayoutDefaults()) {
        QString shown = QStringLiteral("1");
        int width = d.widthReset;
        // Each column's row is read with its own statement. When the row is missing, the column is
        // shown with the reset width, which is 120 rather than the created 160 for col_28.
        if (const std::optional<GridColumnRow> row = ReadGridColumn(db, kHistoryLayoutKey, d.column, kHistoryReadTag)) {
            shown = DigitsOrDefault(row->shown, QStringLiteral("1"));
            const std::optional<int> stored = StoredWidth(*row, d.widthReset, kHistoryReadTag);
            if (!stored)
                continue;
            width = *stored;
        }
        // Only an exact "0" hides. Any other digits, such as "2", count as shown. A hidden column
        // keeps whatever width the list had.
        if (shown != QStringLiteral("0")) {
            historyList.setColumnShown(d.column, true);
            historyList.setColumnWidth(d.column, width);
        } else {
            historyList.setColumnShown(d.column, false);
        }
    }
}

void ResetMainLayout(const QSqlDatabase &db) {
    for (const LayoutColumnDefault &d : MainLayoutDefaults()) {
        if (ReadGridColumn(db, kMainLayoutKey, d.column, kMainResetTag))
            UpdateLayoutWidth(db, kMainLayoutKey, d.column, d.widthReset, kMainResetTag);
        else
            InsertGridColumn(db, kMainLayoutKey, d.column, d.title, 1, d.widthReset, kMainResetTag);
    }
}

void ResetHistoryLayout(const QSqlDatabase &db) {
    for (const LayoutColumnDefault &d : HistoryLayoutDefaults()) {
        if (ReadGridColumn(db, kHistoryLayoutKey, d.column, kHistoryResetTag))
            UpdateGridColumn(db, kHistoryLayoutKey, d.column, 1, d.widthReset, kHistoryResetTag);
        else
            InsertGridColumn(db, kHistoryLayoutKey, d.column, d.title, 1, d.widthReset, kHistoryResetTag);
    }
}
