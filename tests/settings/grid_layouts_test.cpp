/*
 * Tests the two stored grid layouts, the main list's 12 columns and the history list's 16, kept as
 * rows in the local tables through the LayoutStore fixture. Creating writes each default row once.
 * Applying reads caption, shown flag and width by fixed rules and hands them to a layout target:
 * either a FakeLayoutTarget that records them or a TableViewLayoutTarget over a real QTableView.
 * Resetting rewrites widths and recreates missing rows. When the table is gone, applying still
 * gives default widths and logs each failed statement under its tag.
 */
#include "layout_fixture.h"

#include "core/paths.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTableView>

namespace {

struct Expected {
    const char *column;
    const char *title;
    int width;
};

// The stored rows of a fresh store, in key2 order.
const Expected kMainRows[] = {
    {"col_02", "상태", 54},      {"col_05", "결제", 35},     {"col_06", "도착시간", 55},
    {"col_07", "대행금액", 58},  {"col_08", "고객전화", 90}, {"col_09", "고객주소", 105},
    {"col_10", "번지", 60},      {"col_11", "상세주소", 160}, {"col_15", "직원전화", 85},
    {"col_16", "이름", 50},      {"col_17", "거리", 45},     {"col_25", "요청시간", 90},
};

const Expected kHistoryRows[] = {
    {"col_01", "전표번호", 100},        {"col_02", "요청일자", 130},  {"col_03", "주문금액", 80},
    {"col_04", "기본액", 70},           {"col_05", "할증액", 70},     {"col_06", "대행료", 80},
    {"col_07", "구분", 40},             {"col_08", "결제", 40},       {"col_09", "승인번호", 90},
    {"col_10", "승인일자", 80},         {"col_11", "금액/건/카드사명", 120},
    {"col_12", "고객 주소", 160},       {"col_13", "번지", 80},       {"col_14", "상세주소", 160},
    {"col_28", "처리직원", 160},        {"col_34", "건당관리비", 75},
};

// Compares rows in order, so the stored order must match the table; a fresh row is shown ("1") and
// its width is stored as text, e.g. 54 as "54".
template <size_t N>
void ExpectRows(const QList<GridColumnRow> &rows, const Expected (&expected)[N]) {
    ASSERT_EQ(rows.size(), qsizetype(N));
    for (size_t i = 0; i < N; ++i) {
        const GridColumnRow &r = rows.at(qsizetype(i));
        EXPECT_EQ(r.column, U(expected[i].column));
        EXPECT_EQ(r.caption, U(expected[i].title)) << expected[i].column;
        EXPECT_EQ(r.shown, U("1")) << expected[i].column;
        EXPECT_EQ(r.width, QString::number(expected[i].width)) << expected[i].column;
    }
}

// A log that cannot be opened gives an empty string, so the contains checks fail instead of the
// test stopping.
QString InfoLog() {
    QFile f(Paths::InfoLogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// On a fresh store both layouts get their default rows, and the main list gets all 12 default
// widths.
TEST_F(LayoutStore, FirstStartCreatesBothLayoutsWithTheirDefaultsOnce) {
    FakeLayoutTarget mainList;
    ApplyMainLayout(db(), mainList);
    CreateHistoryLayout(db());

    ExpectRows(ReadGridColumns(db(), kMainLayoutKey), kMainRows);
    ExpectRows(ReadGridColumns(db(), kHistoryLayoutKey), kHistoryRows);
    ASSERT_EQ(mainList.widths.size(), 12);
    for (const Expected &e : kMainRows)
        EXPECT_EQ(mainList.widths.value(U(e.column)), e.width) << e.column;

    // A second start keeps what the store changed and adds nothing.
    UpdateGridColumn(db(), kHistoryLayoutKey, U("col_01"), 0, 200);
    UpdateGridColumn(db(), kMainLayoutKey, U("col_02"), 1, 70);
    ApplyMainLayout(db(), mainList);
    CreateHistoryLayout(db());
    EXPECT_EQ(ReadGridColumns(db(), kMainLayoutKey).size(), 12);
    EXPECT_EQ(ReadGridColumns(db(), kHistoryLayoutKey).size(), 16);
    EXPECT_EQ(row(kHistoryLayoutKey, U("col_01")).width, U("200"));
    EXPECT_EQ(row(kHistoryLayoutKey, U("col_01")).shown, U("0"));
    EXPECT_EQ(mainList.widths.value(U("col_02")), 70);
}

// Width rule for main col_09: text without digits and null fall back to the default 105, 12.9 is
// cut to 12, 0 hides the column, and 300 is taken as is.
TEST_F(LayoutStore, MainWidthsAreReadByTheReadingRuleAndZeroHidesTheColumn) {
    createLayouts();
    QStandardItemModel model(1, 27);
    QTableView view;
    view.setModel(&model);
    // The target maps view column N to the name col_NN, so column 9 is col_09.
    TableViewLayoutTarget target(&view, {2, 3, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 24, 25});

    const struct {
        QVariant stored; // int2 of col_09, whose default width is 105
        int applied;
        bool hidden;
    } cases[] = {
        {QVariant(U("abc")), 105, false},
        {QVariant(), 105, false},
        {QVariant(12.9), 12, false},
        {QVariant(0), 0, true},
        {QVariant(300), 300, false},
    };
    for (const auto &c : cases) {
        store(kMainLayoutKey, U("col_09"), "int2", c.stored);
        FakeLayoutTarget fake;
        ApplyMainLayout(db(), fake);
        // The fake gives -1 when it got no width for col_09.
        EXPECT_EQ(fake.widths.value(U("col_09"), -1), c.applied) << c.stored.toString().toStdString();

        ApplyMainLayout(db(), target);
        EXPECT_EQ(view.isColumnHidden(9), c.hidden) << c.stored.toString().toStdString();
        // Only shown columns are compared, since a hidden view column reports width 0.
        if (!c.hidden) {
            EXPECT_EQ(view.columnWidth(9), c.applied);
        }
    }
    // col_02, untouched by the loop, keeps its default 54 on the real view.
    EXPECT_EQ(view.columnWidth(2), 54);
}

TEST_F(LayoutStore, HistoryColumnsAreShownOrHiddenByTheirRows) {
    createLayouts();
    store(kHistoryLayoutKey, U("col_03"), "int1", 0);
    store(kHistoryLayoutKey, U("col_05"), "int1", U("x"));   // no digits: shown
    store(kHistoryLayoutKey, U("col_12"), "int2", U("wide")); // no digits: default width
    remove(kHistoryLayoutKey, U("col_28"));                   // missing: shown, reset width

    FakeLayoutTarget fake;
    ApplyHistoryLayout(db(), fake);
    // All 16 columns get a shown flag, the removed col_28 included.
    EXPECT_EQ(fake.shown.size(), 16);
    EXPECT_FALSE(fake.shown.value(U("col_03"), true));
    // A hidden column gets no width at all.
    EXPECT_FALSE(fake.widths.contains(U("col_03")));
    EXPECT_TRUE(fake.shown.value(U("col_05"), false));
    EXPECT_EQ(fake.widths.value(U("col_05")), 70);
    EXPECT_EQ(fake.widths.value(U("col_12")), 160);
    EXPECT_EQ(fake.widths.value(U("col_28")), 120);
    EXPECT_EQ(ReadGridColumns(db(), kHistoryLayoutKey).size(), 15); // applying creates nothing

    // On a real list the hidden column takes no room and comes back when shown again.
    QStandardItemModel model(1, 41);
    QTableView view;
    view.setModel(&model);
    TableViewLayoutTarget target(&view, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 28, 34});
    ApplyHistoryLayout(db(), target);
    EXPECT_TRUE(view.isColumnHidden(3));
    // Hidden, the column reports width 0; shown again, it gets 80, the stored width of col_03.
    EXPECT_EQ(view.columnWidth(3), 0);
    store(kHistoryLayoutKey, U("col_03"), "int1", 1);
    ApplyHistoryLayout(db(), target);
    EXPECT_FALSE(view.isColumnHidden(3));
    EXPECT_EQ(view.columnWidth(3), 80);
}

// Reset rewrites widths to their reset values, shows hidden history columns again and recreates
// removed rows with their captions, without adding duplicates, so the counts stay 12 and 16.
TEST_F(LayoutStore, ResetWritesTheResetWidthsAndRecreatesMissingRows) {
    createLayouts();
    store(kMainLayoutKey, U("col_02"), "int2", 200);
    remove(kMainLayoutKey, U("col_25"));
    store(kHistoryLayoutKey, U("col_04"), "int1", 0);
    store(kHistoryLayoutKey, U("col_04"), "int2", 5);
    remove(kHistoryLayoutKey, U("col_34"));

    ResetMainLayout(db());
    ResetHistoryLayout(db());

    EXPECT_EQ(row(kMainLayoutKey, U("col_02")).width, U("54"));
    EXPECT_EQ(row(kMainLayoutKey, U("col_25")).width, U("90"));
    EXPECT_EQ(row(kMainLayoutKey, U("col_25")).caption, U("요청시간"));
    EXPECT_EQ(row(kHistoryLayoutKey, U("col_04")).shown, U("1"));
    EXPECT_EQ(row(kHistoryLayoutKey, U("col_04")).width, U("70"));
    EXPECT_EQ(row(kHistoryLayoutKey, U("col_34")).width, U("75"));
    EXPECT_EQ(row(kHistoryLayoutKey, U("col_28")).width, U("120")); // created at 160
    EXPECT_EQ(ReadGridColumns(db(), kMainLayoutKey).size(), 12);
    EXPECT_EQ(ReadGridColumns(db(), kHistoryLayoutKey).size(), 16);
}

// Dropping the Setup table makes the layout statements fail.
TEST_F(LayoutStore, FailedStatementsAreLoggedWithTheirTagsAndTheRestStillRuns) {
    QSqlQuery q = dmf_.query();
    ASSERT_TRUE(ExecLocalQuery(q, U("DROP TABLE Setup"), U("Test: ")));

    FakeLayoutTarget mainList;
    ApplyMainLayout(db(), mainList);
    EXPECT_EQ(mainList.widths.size(), 12); // every column gets its default width
    EXPECT_EQ(mainList.widths.value(U("col_11")), 160);
    FakeLayoutTarget history;
    ApplyHistoryLayout(db(), history);
    // The history list falls back to 120 for col_28, its reset width.
    EXPECT_EQ(history.widths.value(U("col_28")), 120);

    const QString log = InfoLog();
    // Each failure is logged as tag, colon and statement, e.g. "mainSetGridView-02: INSERT", so
    // the insert was still tried after the select failed.
    EXPECT_TRUE(log.contains(U("mainSetGridView-01: SELECT")));
    EXPECT_TRUE(log.contains(U("mainSetGridView-02: INSERT")));
    EXPECT_TRUE(log.contains(U("logGetGridView-01: SELECT")));
}

// Here the named columns are 28, 2 and 5; column 40 lies outside the 30-column model, and col_03
// and "bogus" are not named, so none of them reach the view or the report.
TEST(TableViewLayoutTarget, TouchesAndReportsOnlyItsNamedColumns) {
    QStandardItemModel model(1, 30);
    QTableView view;
    view.setModel(&model);
    const int plainWidth = view.columnWidth(3);
    TableViewLayoutTarget target(&view, {28, 2, 5, 40}); // column 40 is not in the model

    target.setColumnWidth(U("col_02"), 70);
    target.setColumnWidth(U("col_03"), 0); // not a named column
    target.setColumnWidth(U("col_05"), 33);
    // Hiding col_05 after setting 33 keeps that width for when the column is shown again.
    target.setColumnShown(U("col_05"), false);
    // Width 0 hides the column.
    target.setColumnWidth(U("col_28"), 0);
    target.setColumnWidth(U("bogus"), 5);

    EXPECT_EQ(view.columnWidth(2), 70);
    EXPECT_FALSE(view.isColumnHidden(3));
    EXPECT_EQ(view.columnWidth(3), plainWidth);
    EXPECT_TRUE(view.isColumnHidden(28));
    const QList<QPair<QString, int>> expected{{U("col_02"), 70}, {U("col_05"), 0}, {U("col_28"), 0}};
    // The report lists named columns in column order, not in the order given, with hidden ones at
    // 0.
    EXPECT_EQ(target.columnWidths(), expected);

    target.setColumnShown(U("col_05"), true);
    EXPECT_EQ(view.columnWidth(5), 33);
    // A non-zero width shows a hidden column again.
    target.setColumnWidth(U("col_28"), 90);
    EXPECT_FALSE(view.isColumnHidden(28));
    EXPECT_EQ(view.columnWidth(28), 90);
}
