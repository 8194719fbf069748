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
    void SetUp() override { createLayouts(); }

    std::unique_ptr<GridLayoutDialog> open(bool fromHistory) {
        return std::make_unique<GridLayoutDialog>(db(), &mainList_, &historyList_, fromHistory);
    }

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
    void expectBox(const char *caption, const char *text) {
        ASSERT_EQ(boxes_.calls().size(), 1);
        EXPECT_EQ(boxes_.last().caption, u(caption));
        EXPECT_EQ(boxes_.last().kind, BoxKind::Info);
        EXPECT_EQ(boxes_.last().text, u(text));
        boxes_.clear();
    }

    FakeMessageBoxPresenter boxes_;
    FakeLayoutTarget mainList_;
    FakeLayoutTarget historyList_;
};

} // namespace

TEST_F(LayoutWindow, OpensOnThePageOfTheListItWasOpenedFrom) {
    InsertGridColumn(db(), kHistoryLayoutKey, u("col_39"), u("소요(분)"), 1, 60);
    store(kHistoryLayoutKey, u("col_03"), "int1", 0);
    for (bool fromHistory : {false, true}) {
        auto w = open(fromHistory);
        EXPECT_EQ(w->windowTitle(), u(" >> 항목 보기  설정"));
        auto *pages = w->findChild<QTabWidget *>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->currentIndex(), fromHistory ? 1 : 0);
        EXPECT_EQ(pages->tabText(0), u("배달대행처리화면"));
        EXPECT_EQ(pages->tabText(1), u("배달대행완료화면"));
        EXPECT_EQ(w->findChild<QPushButton *>(u("btn_get2"))->isHidden(), !fromHistory);
        EXPECT_FALSE(w->findChild<QPushButton *>(u("btn_get1"))->isHidden());

        QTableWidget *history = grid(*w, "grd_history");
        EXPECT_EQ(grid(*w, "grd_main")->rowCount(), 12);
        EXPECT_EQ(history->rowCount(), 16);
        EXPECT_EQ(rowOf(history, GridLayoutDialog::HistoryName, "col_39"), -1);
        EXPECT_TRUE(history->isColumnHidden(GridLayoutDialog::HistoryName));
        EXPECT_EQ(historyCell(*w, "col_03", GridLayoutDialog::HistoryShown)->checkState(), Qt::Unchecked);
        EXPECT_EQ(historyCell(*w, "col_04", GridLayoutDialog::HistoryShown)->checkState(), Qt::Checked);
        EXPECT_EQ(historyCell(*w, "col_28", GridLayoutDialog::HistoryTitle)->text(), u("처리직원"));
    }
}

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
        mainWidth(*w, c.column)->setText(u(c.typed));

    click(*w, "btn_save1");

    for (const auto &c : cases)
        EXPECT_EQ(row(kMainLayoutKey, u(c.column)).width, u(c.stored)) << c.column;
    EXPECT_EQ(mainList_.widths.value(u("col_05")), 11); // the main list got the new layout
    EXPECT_EQ(mainList_.widths.value(u("col_02")), 54);
    expectBox("배달대행처리화면", "화면 설정이 완료되었습니다.");
}

TEST_F(LayoutWindow, SavingTheHistoryPageStoresTicksOnlyOnRowsWiderThanTen) {
    for (bool fromHistory : {true, false}) {
        ResetHistoryLayout(db());
        historyList_ = FakeLayoutTarget{};
        auto w = open(fromHistory);
        // Unticked but with no usable width: the row is skipped and stays shown.
        historyCell(*w, "col_03", GridLayoutDialog::HistoryWidth)->setText(u("0"));
        historyCell(*w, "col_03", GridLayoutDialog::HistoryShown)->setCheckState(Qt::Unchecked);
        historyCell(*w, "col_04", GridLayoutDialog::HistoryShown)->setCheckState(Qt::Unchecked);
        historyCell(*w, "col_05", GridLayoutDialog::HistoryWidth)->setText(u("11"));

        click(*w, "btn_save2");

        EXPECT_EQ(row(kHistoryLayoutKey, u("col_03")).shown, u("1"));
        EXPECT_EQ(row(kHistoryLayoutKey, u("col_03")).width, u("80"));
        EXPECT_EQ(row(kHistoryLayoutKey, u("col_04")).shown, u("0"));
        EXPECT_EQ(row(kHistoryLayoutKey, u("col_04")).width, u("70"));
        EXPECT_EQ(row(kHistoryLayoutKey, u("col_05")).width, u("11"));
        if (fromHistory) {
            EXPECT_FALSE(historyList_.shown.value(u("col_04"), true));
            EXPECT_TRUE(historyList_.shown.value(u("col_03"), false));
        } else {
            EXPECT_TRUE(historyList_.untouched()); // the history list is not on screen
        }
        expectBox("배달대행완료화면", "화면 설정이 완료되었습니다.");
    }
}

TEST_F(LayoutWindow, ResetRefillsThePageAndAppliesOnlyToTheListItWasOpenedFrom) {
    for (bool fromHistory : {false, true}) {
        store(kMainLayoutKey, u("col_02"), "int2", 200);
        store(kHistoryLayoutKey, u("col_28"), "int2", 160);
        mainList_ = FakeLayoutTarget{};
        historyList_ = FakeLayoutTarget{};
        auto w = open(fromHistory);
        ASSERT_EQ(mainWidth(*w, "col_02")->text(), u("200"));

        click(*w, "btn_reset1");
        EXPECT_EQ(mainWidth(*w, "col_02")->text(), u("54"));
        EXPECT_EQ(row(kMainLayoutKey, u("col_02")).width, u("54"));
        EXPECT_EQ(mainList_.widths.value(u("col_02"), -1), fromHistory ? -1 : 54);
        expectBox("배달대행처리화면", "화면 설정이 초기화되었습니다.");

        click(*w, "btn_reset2");
        EXPECT_EQ(historyCell(*w, "col_28", GridLayoutDialog::HistoryWidth)->text(), u("120"));
        EXPECT_EQ(row(kHistoryLayoutKey, u("col_28")).width, u("120"));
        EXPECT_EQ(historyList_.widths.value(u("col_28"), -1), fromHistory ? 120 : -1);
        expectBox("배달대행완료화면", "화면 설정이 초기화되었습니다.");
    }
}

TEST_F(LayoutWindow, TakingTheWidthsFromTheListFillsThePageOnly) {
    mainList_.screen = {{u("col_02"), 77}, {u("col_5"), 99}, {u("col_03"), 66}, {u("col_05"), 3}};
    auto w = open(false);
    click(*w, "btn_get1");
    EXPECT_EQ(mainWidth(*w, "col_02")->text(), u("77"));
    EXPECT_EQ(mainWidth(*w, "col_05")->text(), u("3"));
    EXPECT_EQ(mainWidth(*w, "col_06")->text(), u("55"));
    EXPECT_EQ(row(kMainLayoutKey, u("col_02")).width, u("54")); // stored only by "입 력"
    EXPECT_TRUE(boxes_.calls().isEmpty());

    // The history list on screen: a widened column and a hidden one.
    QStandardItemModel model(1, 41);
    QTableView view;
    view.setModel(&model);
    TableViewLayoutTarget history(&view, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 28, 34});
    ApplyHistoryLayout(db(), history);
    view.setColumnWidth(28, 140);
    view.setColumnHidden(3, true);
    GridLayoutDialog fromHistory(db(), nullptr, &history, true);
    click(fromHistory, "btn_get2");
    EXPECT_EQ(historyCell(fromHistory, "col_28", GridLayoutDialog::HistoryWidth)->text(), u("140"));
    EXPECT_EQ(historyCell(fromHistory, "col_03", GridLayoutDialog::HistoryWidth)->text(), u("0"));
    EXPECT_EQ(historyCell(fromHistory, "col_01", GridLayoutDialog::HistoryWidth)->text(), u("100"));
}
