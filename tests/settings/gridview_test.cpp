/*
 * Tests GridLayoutDialog, which shows the main and history layouts on two pages of a tab widget
 * and edits their stored rows. Each page has a save, a reset and a get button. Save writes the
 * typed values, reset writes the reset widths and refills the page, and get copies the widths the
 * list reports into the page without storing them. The fixture opens the dialog over the layout
 * store with two FakeLayoutTargets, and a fake presenter records the message boxes.
 */
#include "layout_fixture.h"

#include "settings/grid_layout_dialog.h"
#include "support/fake_message_box.h"

#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

#include <memory>

namespace {

// The layout window over a store whose layouts the first start created.
class LayoutWindow : public LayoutStore {
protected:
    // The first start's rows must exist before any dialog opens.
    void SetUp() override { createLayouts(); }

    // fromHistory picks the starting page and decides which list a save or reset is applied to.
    std::unique_ptr<GridLayoutDialog> open(bool fromHistory) {
        return std::make_unique<GridLayoutDialog>(db(), &mainList_, &historyList_, fromHistory);
    }

    // Returns null after a failed EXPECT rather than using ASSERT, since gtest's ASSERT macros
    // work only in functions returning void.
    static QTableWidget *grid(GridLayoutDialog &w, const char *name) {
        auto *g = w.findChild<QTableWidget *>(QString::fromLatin1(name));
        EXPECT_NE(g, nullptr) << name;
        return g;
    }
    static void click(GridLayoutDialog &w, const char *name) {
        auto *b = w.findChild<QPushButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // The row of the page that holds the column name, or -1.
    static int rowOf(QTableWidget *g, int nameColumn, const char *column) {
        for (int r = 0; r < g->rowCount(); ++r) {
            if (g->item(r, nameColumn)->text() == QString::fromLatin1(column))
                return r;
        }
        return -1;
    }
    // Finds the row by name first, so a missing column fails an expectation and yields null.
    static QTableWidgetItem *cell(QTableWidget *g, int nameColumn, const char *column, int cellColumn) {
        const int r = rowOf(g, nameColumn, column);
        EXPECT_GE(r, 0) << column;
        return r < 0 ? nullptr : g->item(r, cellColumn);
    }
    QTableWidgetItem *mainWidth(GridLayoutDialog &w, const char *column) {
        return cell(grid(w, "grd_main"), GridLayoutDialog::MainName, column, GridLayoutDialog::MainWidth);
    }
    QTableWidgetItem *historyCell(GridLayoutDialog &w, const char *column, int cellColumn) {
        return cell(grid(w, "grd_history"), GridLayoutDialog::HistoryName, column, cellColumn);
    }
    // Exactly one Info box must have been shown since the last check; clearing lets the next check
    // in a loop start from zero.
    void expectBox(const char *caption, const char *text) {
        ASSERT_EQ(boxes_.calls().size(), 1);
        EXPECT_EQ(boxes_.last().caption, U(caption));
        EXPECT_EQ(boxes_.last().kind, BoxKind::Info);
        EXPECT_EQ(boxes_.last().text, U(text));
        boxes_.clear();
    }

    FakeMessageBoxPresenter boxes_;
    FakeLayoutTarget mainList_;
    FakeLayoutTarget historyList_;
};

} // namespace

TEST_F(LayoutWindow, OpensOnThePageOfTheListItWasOpenedFrom) {
    // col_39 is stored and shown but is not one of the page's rows, so the history page still has
    // 16.
    InsertGridColumn(db(), kHistoryLayoutKey, U("col_39"), U("소요(분)"), 1, 60);
    store(kHistoryLayoutKey, U("col_03"), "int1", 0);
    for (bool fromHistory : {false, true}) {
        auto w = open(fromHistory);
        EXPECT_EQ(w->windowTitle(), U(" >> 항목 보기  설정"));
        auto *pages = w->findChild<QTabWidget *>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->currentIndex(), fromHistory ? 1 : 0);
        EXPECT_EQ(pages->tabText(0), U("배달대행처리화면"));
        EXPECT_EQ(pages->tabText(1), U("배달대행완료화면"));
        // The history get button is shown only when the dialog is opened from the history list;
        // the main one is always shown.
        EXPECT_EQ(w->findChild<QPushButton *>(U("btn_get2"))->isHidden(), !fromHistory);
        EXPECT_FALSE(w->findChild<QPushButton *>(U("btn_get1"))->isHidden());

        QTableWidget *history = grid(*w, "grd_history");
        EXPECT_EQ(grid(*w, "grd_main")->rowCount(), 12);
        EXPECT_EQ(history->rowCount(), 16);
        EXPECT_EQ(rowOf(history, GridLayoutDialog::HistoryName, "col_39"), -1);
        // The history page hides its name column, so rows are found through a hidden cell.
        EXPECT_TRUE(history->isColumnHidden(GridLayoutDialog::HistoryName));
        EXPECT_EQ(historyCell(*w, "col_03", GridLayoutDialog::HistoryShown)->checkState(), Qt::Unchecked);
        EXPECT_EQ(historyCell(*w, "col_04", GridLayoutDialog::HistoryShown)->checkState(), Qt::Checked);
        EXPECT_EQ(historyCell(*w, "col_28", GridLayoutDialog::HistoryTitle)->text(), U("처리직원"));
    }
}

// Typed widths above 10 are stored; others keep the stored width: "5" and "10" keep 54 and 55,
// empty keeps 90 and "-200" keeps 105, while "7a0" is taken as 70.
TEST_F(LayoutWindow, SavingTheMainPageStoresOnlyWidthsAboveTen) {
    auto w = open(false);
    const struct {
        const char *column;
        const char *typed;
        const char *stored;
    } cases[] = {
        {"col_02", "5", "54"},  {"col_05", "11", "11"}, {"col_06", "10", "55"},
        {"col_07", "7a0", "70"}, {"col_08", "", "90"},  {"col_09", "-200", "105"},
    };
    for (const auto &c : cases)
        mainWidth(*w, c.column)->setText(U(c.typed));

    click(*w, "btn_save1");

    for (const auto &c : cases)
        EXPECT_EQ(row(kMainLayoutKey, U(c.column)).width, U(c.stored)) << c.column;
    EXPECT_EQ(mainList_.widths.value(U("col_05")), 11); // the main list got the new layout
    EXPECT_EQ(mainList_.widths.value(U("col_02")), 54);
    expectBox("배달대행처리화면", "화면 설정이 완료되었습니다.");
}

TEST_F(LayoutWindow, SavingTheHistoryPageStoresTicksOnlyOnRowsWiderThanTen) {
    // Each round resets the stored layout and the fake list, so a round does not see the other's
    // save.
    for (bool fromHistory : {true, false}) {
        ResetHistoryLayout(db());
        historyList_ = FakeLayoutTarget{};
        auto w = open(fromHistory);
        // Unticked but with no usable width: the row is skipped and stays shown.
        historyCell(*w, "col_03", GridLayoutDialog::HistoryWidth)->setText(U("0"));
        historyCell(*w, "col_03", GridLayoutDialog::HistoryShown)->setCheckState(Qt::Unchecked);
        // col_04 keeps its width of 70, which is above ten, so its cleared tick is stored as
        // hidden.
        historyCell(*w, "col_04", GridLayoutDialog::HistoryShown)->setCheckState(Qt::Unchecked);
        historyCell(*w, "col_05", GridLayoutDialog::HistoryWidth)->setText(U("11"));

        click(*w, "btn_save2");

        EXPECT_EQ(row(kHistoryLayoutKey, U("col_03")).shown, U("1"));
        EXPECT_EQ(row(kHistoryLayoutKey, U("col_03")).width, U("80"));
        EXPECT_EQ(row(kHistoryLayoutKey, U("col_04")).shown, U("0"));
        EXPECT_EQ(row(kHistoryLayoutKey, U("col_04")).width, U("70"));
        EXPECT_EQ(row(kHistoryLayoutKey, U("col_05")).width, U("11"));
        if (fromHistory) {
            EXPECT_FALSE(historyList_.shown.value(U("col_04"), true));
            EXPECT_TRUE(historyList_.shown.value(U("col_03"), false));
        } else {
            EXPECT_TRUE(historyList_.untouched()); // the history list is not on screen
        }
        expectBox("배달대행완료화면", "화면 설정이 완료되었습니다.");
    }
}

// Each round stores changed widths again before opening, so both resets have something to undo.
TEST_F(LayoutWindow, ResetRefillsThePageAndAppliesOnlyToTheListItWasOpenedFrom) {
    for (bool fromHistory : {false, true}) {
        store(kMainLayoutKey, U("col_02"), "int2", 200);
        store(kHistoryLayoutKey, U("col_28"), "int2", 160);
        mainList_ = FakeLayoutTarget{};
        historyList_ = FakeLayoutTarget{};
        auto w = open(fromHistory);
        ASSERT_EQ(mainWidth(*w, "col_02")->text(), U("200"));

        click(*w, "btn_reset1");
        EXPECT_EQ(mainWidth(*w, "col_02")->text(), U("54"));
        EXPECT_EQ(row(kMainLayoutKey, U("col_02")).width, U("54"));
        // -1 means the fake list got no width, the expected result when the dialog was opened from
        // the other list.
        EXPECT_EQ(mainList_.widths.value(U("col_02"), -1), fromHistory ? -1 : 54);
        expectBox("배달대행처리화면", "화면 설정이 초기화되었습니다.");

        click(*w, "btn_reset2");
        EXPECT_EQ(historyCell(*w, "col_28", GridLayoutDialog::HistoryWidth)->text(), U("120"));
        EXPECT_EQ(row(kHistoryLayoutKey, U("col_28")).width, U("120"));
        EXPECT_EQ(historyList_.widths.value(U("col_28"), -1), fromHistory ? 120 : -1);
        expectBox("배달대행완료화면", "화면 설정이 초기화되었습니다.");
    }
}

// screen is what the fake reports as the list's widths: the unknown names col_5 and col_03 are
// ignored, and 3 is taken even though saving would not store it.
TEST_F(LayoutWindow, TakingTheWidthsFromTheListFillsThePageOnly) {
    mainList_.screen = {{U("col_02"), 77}, {U("col_5"), 99}, {U("col_03"), 66}, {U("col_05"), 3}};
    auto w = open(false);
    click(*w, "btn_get1");
    EXPECT_EQ(mainWidth(*w, "col_02")->text(), U("77"));
    EXPECT_EQ(mainWidth(*w, "col_05")->text(), U("3"));
    // A column the list did not report keeps its stored width.
    EXPECT_EQ(mainWidth(*w, "col_06")->text(), U("55"));
    EXPECT_EQ(row(kMainLayoutKey, U("col_02")).width, U("54")); // stored only by "입 력"
    EXPECT_TRUE(boxes_.calls().isEmpty());

    // The history list on screen: a widened column and a hidden one.
    QStandardItemModel model(1, 41);
    QTableView view;
    view.setModel(&model);
    TableViewLayoutTarget history(&view, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 28, 34});
    ApplyHistoryLayout(db(), history);
    view.setColumnWidth(28, 140);
    view.setColumnHidden(3, true);
    // No main list is given; only the history page's get button is used.
    GridLayoutDialog fromHistory(db(), nullptr, &history, true);
    click(fromHistory, "btn_get2");
    EXPECT_EQ(historyCell(fromHistory, "col_28", GridLayoutDialog::HistoryWidth)->text(), U("140"));
    // The hidden column is read as 0, and an untouched one keeps its 100.
    EXPECT_EQ(historyCell(fromHistory, "col_03", GridLayoutDialog::HistoryWidth)->text(), U("0"));
    EXPECT_EQ(historyCell(fromHistory, "col_01", GridLayoutDialog::HistoryWidth)->text(), U("100"));
}
