/*
 * A modal window for the column layouts of two lists, the request list and the history list, each
 * on its own tab. Each tab holds a grid of caption, typed width and hidden column name, and the
 * history tab adds a shown tick. Both grids are filled from the stored layout rows at
 * construction. The take buttons copy the current widths from the live list, and the save buttons
 * check every typed width before storing the wider ones and reapplying the layout. The reset
 * buttons restore the stored layout, refill the grid and reapply it. fromHistory picks the opening
 * tab and decides which list a reset or history save reapplies to.
 */
#include "settings/grid_layout_dialog.h"

#include "settings/grid_layouts.h"
#include "core/numbers.h"
#include "ui_common/controls.h"
#include "ui_common/grid_items.h"
#include "core/logs.h"
#include "ui_common/message_box.h"
#include "core/settings_rows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString kMainPageCaption = QStringLiteral("배달대행처리화면");
const QString kHistoryPageCaption = QStringLiteral("배달대행완료화면");
const QString kSavedText = QStringLiteral("화면 설정이 완료되었습니다.");
const QString kResetText = QStringLiteral("화면 설정이 초기화되었습니다.");
// Log tags placed in front of the messages written while reading and saving layouts.
const QString kFillTag = QStringLiteral("FormShow: ");
const QString kSaveMainTag = QStringLiteral("btn_save1Click:");
const QString kSaveHistoryTag = QStringLiteral("btn_save2Click:");

// Only typed widths above this are stored; narrower ones leave the row as it is.
constexpr int kNarrowestStoredWidth = 10;

// Caption and column-name cells are selectable but not editable, so only the width and tick cells
// take input.
QTableWidgetItem *FixedItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A cell with no item reads as an empty string.
QString CellText(const QTableWidget *grid, int row, int column) {
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

QTableWidget *MakeGrid(const QString &name, const QString &accessibleName, const QStringList &headers,
                       QWidget *parent) {
    auto *grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setAccessibleName(accessibleName);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing a digit start editing a width cell directly.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

} // namespace

GridLayoutDialog::GridLayoutDialog(QSqlDatabase db, LayoutTarget *mainList, LayoutTarget *historyList,
                       bool fromHistory, QWidget *parent)
    : QDialog(parent), db_(std::move(db)), mainList_(mainList), historyList_(historyList),
      fromHistory_(fromHistory) {
    setObjectName(QStringLiteral("gridviewf"));
    setWindowTitle(QStringLiteral(" >> 항목 보기  설정"));
    setModal(true);
    buildUi();
    // Both pages are filled from the database before the opening tab is chosen.
    FillMainPage();
    FillHistoryPage();
    pages_->setCurrentIndex(fromHistory_ ? PageHistory : PageMain);
}

void GridLayoutDialog::buildUi() {
    auto *layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pgc_layouts"));
    pages_->setAccessibleName(QStringLiteral("항목 보기 설정"));
    layout->addWidget(pages_);

    grd_main = MakeGrid(QStringLiteral("grd_main"), QStringLiteral("배달요청 목록 항목"),
                        {QStringLiteral("명칭"), QStringLiteral("넓이"), QStringLiteral("컬럼명")}, this);
    // The column name stays hidden but is the key that ties a grid row to the stored layout and to
    // the live list's columns.
    grd_main->setColumnHidden(MainName, true);
    grd_main->setColumnWidth(MainTitle, 140);
    QWidget *mainPage = buildPage(grd_main, MakeButton(this, QStringLiteral("btn_reset1"), QStringLiteral("초기화")),
                                  MakeButton(this, QStringLiteral("btn_get1"), QStringLiteral("화면설정 가져오기")),
                                  MakeButton(this, QStringLiteral("btn_save1"), QStringLiteral("입 력")),
                                  MakeButton(this, QStringLiteral("btn_close1"), QStringLiteral("닫 기")));
    mainPage->setObjectName(QStringLiteral("tab_main"));
    pages_->addTab(mainPage, kMainPageCaption);

    grd_history = MakeGrid(QStringLiteral("grd_history"), QStringLiteral("배달내역 목록 항목"),
                           {QStringLiteral("명칭"), QStringLiteral("넓이"), QStringLiteral("보이기"),
                            QStringLiteral("컬럼명")},
                           this);
    grd_history->setColumnHidden(HistoryName, true);
    grd_history->setColumnWidth(HistoryTitle, 140);
    auto *get2 = MakeButton(this, QStringLiteral("btn_get2"), QStringLiteral("화면설정 가져오기"));
    QWidget *historyPage =
        buildPage(grd_history, MakeButton(this, QStringLiteral("btn_reset2"), QStringLiteral("초기화")), get2,
                  MakeButton(this, QStringLiteral("btn_save2"), QStringLiteral("입 력")),
                  MakeButton(this, QStringLiteral("btn_close2"), QStringLiteral("닫 기")));
    historyPage->setObjectName(QStringLiteral("tab_history"));
    pages_->addTab(historyPage, kHistoryPageCaption);
    // The history list's widths can be taken only from the history window itself.
    get2->setVisible(fromHistory_);
    // Enter in a width cell never presses a button of the window.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Buttons are looked up by object name, so each name here must match one given to MakeButton
    // above; a name with no button leaves that click unconnected.
    auto connectButton = [this](const char *name, void (GridLayoutDialog::*slot)()) {
        connect(findChild<QPushButton *>(QString::fromLatin1(name)), &QPushButton::clicked, this, slot);
    };
    connectButton("btn_reset1", &GridLayoutDialog::btn_reset1Click);
    connectButton("btn_get1", &GridLayoutDialog::btn_get1Click);
    connectButton("btn_save1", &GridLayoutDialog::btn_save1Click);
    connectButton("btn_close1", &GridLayoutDialog::reject);
    connectButton("btn_reset2", &GridLayoutDialog::btn_reset2Click);
    connectButton("btn_get2", &GridLayoutDialog::btn_get2Click);
    connectButton("btn_save2", &GridLayoutDialog::btn_save2Click);
    connectButton("btn_close2", &GridLayoutDialog::reject);

    resize(380, 560);
}

QWidget *GridLayoutDialog::buildPage(QTableWidget *grid, QPushButton *reset, QPushButton *get,
                               QPushButton *save, QPushButton *close) {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // Reparenting moves the grid and buttons under the page. findChildren still reaches them,
    // because it searches all descendants.
    grid->setParent(page);
    layout->addWidget(grid);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {reset, get}) {
        button->setParent(page);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    for (QPushButton *button : {save, close}) {
        button->setParent(page);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    return page;
}

void GridLayoutDialog::FillMainPage() {
    // Rows appear in the order ReadGridColumns gives them. Setting the row count to 0 first clears
    // the old items when a reset refills the grid.
    const QList<GridColumnRow> rows = ReadGridColumns(db_, kMainLayoutKey, kFillTag);
    grd_main->setRowCount(0);
    grd_main->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const GridColumnRow &row = rows.at(r);
        grd_main->setItem(r, MainTitle, FixedItem(row.caption));
        grd_main->setItem(r, MainWidth, GridTextItem(row.width, true));
        grd_main->setItem(r, MainName, FixedItem(row.column));
    }
}

void GridLayoutDialog::FillHistoryPage() {
    QList<GridColumnRow> rows = ReadGridColumns(db_, kHistoryLayoutKey, kFillTag);
    // The elapsed-minutes column follows the store's display switch, not the layout.
    rows.removeIf([](const GridColumnRow &row) { return row.column == QStringLiteral("col_39"); });
    grd_history->setRowCount(0);
    grd_history->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const GridColumnRow &row = rows.at(r);
        grd_history->setItem(r, HistoryTitle, FixedItem(row.caption));
        grd_history->setItem(r, HistoryWidth, GridTextItem(row.width, true));
        grd_history->setItem(r, HistoryShown,
                             GridCheckItem(DigitsOrDefault(row.shown, QStringLiteral("1")) == QStringLiteral("1")));
        grd_history->setItem(r, HistoryName, FixedItem(row.column));
    }
}

// Copies each live column width into the grid row whose hidden name matches it. A live name that
// is not six characters long, or that has no matching row, changes nothing, and only the first
// matching row is updated. For example, ("col_05", 80) sets the width cell of the row named col_05
// to "80". A null list leaves the grid as it is.
void GridLayoutDialog::takeWidths(const LayoutTarget *list, QTableWidget *grid, int widthColumn, int nameColumn) {
    if (!list)
        return;
    const QList<QPair<QString, int>> widths = list->columnWidths();
    for (const auto &[name, width] : widths) {
        if (name.size() != 6)
            continue;
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (CellText(grid, r, nameColumn) == name) {
                grid->setItem(r, widthColumn, GridTextItem(QString::number(width), true));
                break;
            }
        }
    }
}

void GridLayoutDialog::btn_get1Click() { takeWidths(mainList_, grd_main, MainWidth, MainName); }

void GridLayoutDialog::btn_get2Click() { takeWidths(historyList_, grd_history, HistoryWidth, HistoryName); }

void GridLayoutDialog::btn_save1Click() {
    // Every width is read before anything is stored, so a width too large for a number
    // stores nothing.
    QList<QPair<QString, int>> widths;
    for (int r = 0; r < grd_main->rowCount(); ++r) {
        const QString typed = CellText(grd_main, r, MainWidth);
        // A width that LayoutWidth cannot give ends the save after one log line; no row is stored.
        const std::optional<int> width = LayoutWidth(typed, QStringLiteral("0"));
        if (!width) {
            WriteInfoLog(kSaveMainTag + OutOfRangeText(DigitsOrDefault(typed, QStringLiteral("0"))));
            return;
        }
        widths.append({CellText(grd_main, r, MainName), *width});
    }
    for (const auto &[column, width] : widths) {
        // A width of 10 or less leaves that column's stored width as it was; for example, 10 is
        // skipped and 11 is stored.
        if (width <= kNarrowestStoredWidth)
            continue;
        UpdateLayoutWidth(db_, kMainLayoutKey, column, width, kSaveMainTag);
    }
    // The main layout is reapplied whenever there is a main list, whichever window opened the
    // dialog.
    if (mainList_)
        ApplyMainLayout(db_, *mainList_);
    messagebox::Info(kMainPageCaption, kSavedText);
}

void GridLayoutDialog::btn_save2Click() {
    struct Entry {
        QString column;
        int width;
        bool shown;
    };
    QList<Entry> entries;
    for (int r = 0; r < grd_history->rowCount(); ++r) {
        // A row with no item in the tick cell counts as unticked.
        const QTableWidgetItem *tick = grd_history->item(r, HistoryShown);
        const QString typed = CellText(grd_history, r, HistoryWidth);
        const std::optional<int> width = LayoutWidth(typed, QStringLiteral("0"));
        if (!width) {
            WriteInfoLog(kSaveHistoryTag + OutOfRangeText(DigitsOrDefault(typed, QStringLiteral("0"))));
            return;
        }
        entries.append({CellText(grd_history, r, HistoryName), *width, tick && tick->checkState() == Qt::Checked});
    }
    for (const Entry &e : entries) {
        // The tick is written only together with a width above 10, so a row with a narrower width
        // keeps both its stored width and its stored tick.
        if (e.width > kNarrowestStoredWidth)
            UpdateGridColumn(db_, kHistoryLayoutKey, e.column, e.shown ? 1 : 0, e.width, kSaveHistoryTag);
    }
    // The history list is reapplied only when the dialog was opened from the history window.
    if (fromHistory_ && historyList_)
        ApplyHistoryLayout(db_, *historyList_);
    messagebox::Info(kHistoryPageCaption, kSavedText);
}

void GridLayoutDialog::btn_reset1Click() {
    // The grid is refilled so it shows the restored layout. The main list is reapplied only when
    // the dialog was not opened from the history window.
    ResetMainLayout(db_);
    FillMainPage();
    if (!fromHistory_ && mainList_)
        ApplyMainLayout(db_, *mainList_);
    messagebox::Info(kMainPageCaption, kResetText);
}

void GridLayoutDialog::btn_reset2Click() {
    // Mirrors the main reset: refill, then reapply to the history list only when it is the window
    // that opened the dialog.
    ResetHistoryLayout(db_);
    FillHistoryPage();
    if (fromHistory_ && historyList_)
        ApplyHistoryLayout(db_, *historyList_);
    messagebox::Info(kHistoryPageCaption, kResetText);
}
