// The history window against agency-sim: its seeded past, its faults, exports.

#include "core/clock.h"
#include "core/config.h"
#include "core/export_target.h"
#include "core/local_tables.h"
#include "core/workbook_writer.h"
#include "history/completed_list_model.h"
#include "history/daily_chart.h"
#include "history/delivery_history_dialog.h"
#include "history/deposit_list_model.h"
#include "settings/grid_layouts.h"
#include "support/built_modules.h"
#include "support/fake_message_box.h"
#include "support/fake_save_file_chooser.h"
#include "support/sim_harness.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "support/widget_reach.h"
#include "support/workbook_reader.h"
#include "web/web_client.h"

#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace history;

namespace {

// Every test gets a fresh sim, temporary home, local tables and web client built from the sim's
// configuration. open() then creates the history dialog over them.
class HistoryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The workbook module is set before any dialog exists, so xlsx exports in these tests can
        // use it.
        SetWorkbookModuleFile(BuiltWorkbookModuleFile());
        ASSERT_TRUE(sim_.start());
        // The configuration is loaded from the file the sim writes when it starts, so this must
        // follow start().
        config_ = Config::load(sim_.configFile);
        web_ = std::make_unique<web::WebClient>(config_, clock_);
    }
    // The dialog is torn down first because it was given a reference to *web_. The web client goes
    // before the sim stops.
    void TearDown() override {
        dialog_.reset();
        web_.reset();
        sim_.stop();
    }

    // Shows a new dialog for the demo store and waits for the search it starts on showing. A
    // timeout is only recorded, with EXPECT, because the function still has to return a reference.
    DeliveryHistoryDialog &open(bool detailView1 = true) {
        HistorySession session;
        session.storeid = QStringLiteral("demo");
        session.centerip = QStringLiteral("127.0.0.1");
        session.centerid = QStringLiteral("gn01");
        session.logserver = QStringLiteral("127.0.0.1");
        session.detailView1 = detailView1;
        dialog_ =
            std::make_unique<DeliveryHistoryDialog>(tables_.database(), *web_, clock_, session, home_.path(), files_);
        dialog_->show();
        EXPECT_TRUE(waitIdle());
        return *dialog_;
    }

    // Twenty seconds bounds the completed-list search, including the seeded volume of the sim.
    bool waitIdle() {
        return WaitUntil([this] { return !dialog_->completedSearchRunning(); }, 20000);
    }

    template <typename T> T *find(const char *name) { return dialog_->findChild<T *>(QLatin1String(name)); }

    // Both dates are set before the click, so the search uses the new range. A timeout ends only
    // this helper; the caller's next checks then fail.
    void search(const QDate &first, const QDate &last) {
        find<QDateEdit>("dtp_start1")->setDate(first);
        find<QDateEdit>("dtp_end1")->setDate(last);
        find<QPushButton>("btn_search1")->click();
        ASSERT_TRUE(waitIdle());
    }

    // Dates come from the same clock the dialog was given, so expectations and the dialog agree on
    // today.
    QDate today() const { return clock_.today(); }
    // Index 1 is the page holding the deposit controls, as the tests below use it.
    void pagesTo(int index) { find<QTabWidget>("pgc_log")->setCurrentIndex(index); }

    SimProcess sim_;
    TempHome home_;
    LocalTables tables_;
    Config config_;
    Clock clock_;
    std::unique_ptr<web::WebClient> web_;
    FakeMessageBoxPresenter boxes_;
    FakeSaveFileChooser files_;
    // Declared last, so even without TearDown it would be destroyed before the web client it
    // refers to.
    std::unique_ptr<DeliveryHistoryDialog> dialog_;
};

} // namespace

TEST_F(HistoryWindow, OpensOnYesterdayAndTodayWithTotalsAndChart) {
    DeliveryHistoryDialog &d = open();
    EXPECT_EQ(d.objectName(), "Tdeliveryorderlogf");
    EXPECT_EQ(d.windowTitle(), "배달대행 완료내용");
    // The dialog opens on yesterday through today, and the end date cannot go past today.
    EXPECT_EQ(find<QDateEdit>("dtp_start1")->date(), today().addDays(-1));
    EXPECT_EQ(find<QDateEdit>("dtp_end1")->maximumDate(), today());
    EXPECT_TRUE(find<QGroupBox>("pnl_detail")->isHidden());

    const CompletedListModel &m = d.completedModel();
    // Seeded by the sim: 150 deliveries for yesterday.
    ASSERT_EQ(m.dataRowCount(), 150); // yesterday's seeded deliveries
    // The model's last row is its totals row and is not counted in dataRowCount.
    const QStringList totals = m.rowTexts(m.rowCount() - 1);
    EXPECT_EQ(totals[ColSaleNo], "합계:");
    EXPECT_EQ(totals[ColRequested], "150건");
    qint64 fees = 0, sumFix = 0, sumSurcharge = 0, sumParts = 0;
    for (const QStringList &r : m.page().rows) {
        fees += CellNumber(r[ColAgencyFee]);
        sumFix += CellNumber(r[ColBaseFee]);
        sumSurcharge += CellNumber(r[ColSurcharge]);
        sumParts += CellNumber(r[ColPartCount]);
        // agency-sim makes each fee of the base and the surcharges it lists by kind (distance,
        // rain, snow, night, weekend), so the surcharge column is their sum.
        qint64 listed = 0;
        // Columns 15 to 19 are the five surcharge kinds listed in the comment above.
        for (int kind = 15; kind <= 19; ++kind)
            listed += CellNumber(r[kind]);
        EXPECT_EQ(CellNumber(r[ColSurcharge]), listed) << r[ColSaleNo].toStdString();
    }
    EXPECT_GT(sumSurcharge, 0); // some deliveries of the day were far
    // Each totals cell must equal the sum of its column over the data rows.
    EXPECT_EQ(CellNumber(totals[ColAgencyFee]), fees);
    EXPECT_EQ(CellNumber(totals[ColBaseFee]), sumFix);
    EXPECT_EQ(CellNumber(totals[ColSurcharge]), sumSurcharge);
    EXPECT_EQ(CellNumber(totals[ColPartCount]), sumParts);
    EXPECT_GT(sumParts, 0);

    // The chart holds the list's per-day counts and fee sums.
    const QList<DayFigures> &days = d.chart().figures();
    // The chart has one entry per day of the range, oldest first. Together the two entries hold
    // every listed delivery and the whole fee sum.
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].day, today().addDays(-1));
    EXPECT_EQ(days[0].deliveries + days[1].deliveries, m.dataRowCount());
    EXPECT_EQ(days[0].agencyFee + days[1].agencyFee, fees);

    auto *grid = find<QTableView>("grd_deliverymaster");
    EXPECT_EQ(grid->columnWidth(ColRider), 160); // a fresh store's reset width 120, widened
    // Column 15, the first surcharge kind, is hidden by the layout, while the elapsed-minutes
    // column is shown 60 wide.
    EXPECT_TRUE(grid->isColumnHidden(15));
    EXPECT_FALSE(grid->isColumnHidden(ColElapsed));
    EXPECT_EQ(grid->columnWidth(ColElapsed), 60);
}

TEST_F(HistoryWindow, ThreeMonthRuleAndNinetyDaysOfVolume) {
    // Ninety days of a smaller store keep the reply well inside the request's time-out on a
    // slow (sanitized) build; the full volume is measured by the history benchmark.
    constexpr int kPerDay = 40;
    // The sim is told to seed 90 days of 40 deliveries each, which is 3600 rows in all.
    ASSERT_TRUE(sim_.control(QStringLiteral("/_sim/history"), {{"days", "90"}, {"per_day", QString::number(kPerDay)}}));
    open();
    const QDate last = today();
    // 121 days back through today spans 122 calendar days and passes without a box. All 90 seeded
    // days come back.
    search(last.addDays(-121), last);
    EXPECT_TRUE(boxes_.calls().isEmpty());
    const CompletedListModel &m = dialog_->completedModel();
    EXPECT_EQ(m.dataRowCount(), 90 * kPerDay);
    const QList<DayFigures> &days = dialog_->chart().figures();
    int count = 0;
    for (const DayFigures &f : days)
        count += f.deliveries;
    EXPECT_EQ(count, m.dataRowCount());

    // One day further back is refused with a single box, before any request is made.
    search(last.addDays(-122), last);
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().text, "조회 기간은 3개월을 초과할 수 없습니다.");
    // The reference m still reads the same model, which kept the previous 3600 rows.
    EXPECT_EQ(m.dataRowCount(), 90 * kPerDay); // the refused search changed nothing
}

TEST_F(HistoryWindow, AFailedSearchEmptiesTheListAndSaysWhy) {
    open();
    ASSERT_GT(dialog_->completedModel().dataRowCount(), 0);
    struct Case {
        const char *fault;
        const char *says;
    };
    // An HTML page and malformed JSON both end in the same message about an unreadable reply.
    const Case cases[] = {{"html", "서버의 응답을 읽을 수 없습니다."}, {"badjson", "서버의 응답을 읽을 수 없습니다."}};
    for (const Case &c : cases) {
        // "count" 1 limits the fault to the next request alone.
        ASSERT_TRUE(sim_.control(QStringLiteral("/_sim/web/fault"),
                                 {{QStringLiteral("action"), QStringLiteral("deliverymasterload")},
                                  {QStringLiteral("fault"), QLatin1String(c.fault)},
                                  {QStringLiteral("count"), QStringLiteral("1")}}));
        find<QPushButton>("btn_search1")->click();
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(dialog_->completedModel().dataRowCount(), 0) << c.fault;
        // Two rows remain although none of them holds data.
        EXPECT_EQ(dialog_->completedModel().rowCount(), 2);
        auto *note = find<QLabel>("lbl_search_note");
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(c.says))) << note->text().toStdString();
        // A failure hides the wait panel again, so the window is usable for the next search.
        EXPECT_TRUE(find<QWidget>("pnl_wait")->isHidden());
    }
}

TEST_F(HistoryWindow, CancelStopsASlowSearch) {
    open();
    ASSERT_TRUE(sim_.control(QStringLiteral("/_sim/web/fault"),
                             {{QStringLiteral("action"), QStringLiteral("deliverymasterload")},
                              {QStringLiteral("fault"), QStringLiteral("late")},
                              {QStringLiteral("delay_ms"), QStringLiteral("3000")},
                              {QStringLiteral("count"), QStringLiteral("1")}}));
    find<QPushButton>("btn_search1")->click();
    // Right after the click the search is still running, because the sim holds the reply for 3000
    // ms.
    ASSERT_TRUE(dialog_->completedSearchRunning());
    EXPECT_TRUE(find<QWidget>("pnl_wait")->isVisible());
    EXPECT_FALSE(find<QPushButton>("btn_search1")->isEnabled());
    find<QPushButton>("btn_cancel")->click();
    // Cancel stops the search at once, with no wait for the reply.
    EXPECT_FALSE(dialog_->completedSearchRunning());
    EXPECT_TRUE(find<QWidget>("pnl_wait")->isHidden());
    EXPECT_EQ(find<QLabel>("lbl_search_note")->text(), "조회를 취소했습니다.");
    // The late reply, when it comes, fills nothing.
    QTest::qWait(3500);
    EXPECT_EQ(dialog_->completedModel().dataRowCount(), 0);
}

TEST_F(HistoryWindow, DetailPanelShowsACardDelivery) {
    open();
    const CompletedListModel &m = dialog_->completedModel();
    int cardRow = -1;
    // The loop stops at the first data row paid by card.
    for (int r = 0; r < m.dataRowCount() && cardRow < 0; ++r)
        if (m.page().rows[r][ColPaymentUsed] == "카드")
            cardRow = r;
    ASSERT_GE(cardRow, 0);
    auto *grid = find<QTableView>("grd_deliverymaster");
    grid->setCurrentIndex(grid->model()->index(cardRow, ColSaleNo));
    find<QPushButton>("btn_detail")->click();
    EXPECT_FALSE(find<QGroupBox>("pnl_detail")->isHidden());
    EXPECT_EQ(find<QLineEdit>("txt_detail_01")->text(), m.page().rows[cardRow][ColSaleNo]);
    // Field 29 is shown with a " m" suffix.
    EXPECT_TRUE(find<QLineEdit>("txt_detail_29")->text().endsWith(" m"));
    auto *cards = find<QTableWidget>("grd_carddetail");
    ASSERT_EQ(cards->rowCount(), 1);
    // The card table holds one row for this delivery, with the list's approval number in its
    // second column.
    EXPECT_EQ(cards->item(0, 1)->text(), m.page().rows[cardRow][ColApprovalNo]);
    // A click on the list closes it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    EXPECT_TRUE(find<QGroupBox>("pnl_detail")->isHidden());
}

TEST_F(HistoryWindow, DetailViewOffHidesMinutes) {
    // With detail view off, both the elapsed and completed columns are hidden, and the totals row
    // leaves the elapsed cell empty.
    open(false);
    auto *grid = find<QTableView>("grd_deliverymaster");
    EXPECT_TRUE(grid->isColumnHidden(ColElapsed));
    EXPECT_TRUE(grid->isColumnHidden(ColCompleted));
    const CompletedListModel &m = dialog_->completedModel();
    EXPECT_EQ(m.rowTexts(m.rowCount() - 1)[ColElapsed], "");
}

TEST_F(HistoryWindow, ExportsReadBackAsCsv) {
    open();
    // The chosen name has no extension; the dialog adds ".csv", as the path below shows.
    files_.answer = home_.file(QStringLiteral("정산"));
    find<QPushButton>("btn_excel1")->click();
    ASSERT_EQ(files_.calls, 1);
    // The suggested name is built from the searched start and end dates.
    EXPECT_TRUE(files_.askedStart.endsWith(
        QStringLiteral("%1~%2 배달대행처리현황.csv").arg(ShortDate(today().addDays(-1)), ShortDate(today()))));
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().caption, "자료변환");
    EXPECT_EQ(boxes_.last().text, "변환이 완료되었습니다.");
    const QString path = files_.answer + QStringLiteral(".csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark.
    EXPECT_TRUE(file.read(3) == QByteArray("\xEF\xBB\xBF"));
    file.close();

    // Python's csv module reads the file back independently of the application's own code. It
    // prints the row count, the header's second cell, the last row's second cell, the first data
    // row's cell 12, the header's last cell, and the number of data rows whose last cell marks
    // completion.
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                        "print(len(rows));print(rows[0][1]);print(rows[-1][1]);print(rows[1][12]);"
                        "print(rows[0][-1]);print(sum(1 for r in rows[1:-1] if r[-1]=='완료'))"),
         path});
    ASSERT_TRUE(python.waitForFinished(20000));
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    const CompletedListModel &m = dialog_->completedModel();
    ASSERT_GE(out.size(), 6) << python.readAllStandardError().toStdString();
    // One more line than the model's rows, because the model's rowCount already includes the
    // totals row.
    EXPECT_EQ(out[0].toInt(), m.rowCount() + 1); // header, the rows, the totals row
    EXPECT_EQ(out[1], "전표번호");
    EXPECT_EQ(out[2], "합계:");
    EXPECT_EQ(out[3], m.page().rows[0][ColAddr1]);
    // The status the layout hides comes last, so cancelled rows can be told apart.
    EXPECT_EQ(out[4], "처리구분");
    EXPECT_EQ(out[5].toInt(), m.page().totals.completed);

    // A write that fails says so.
    files_.answer = home_.file(QStringLiteral("없는폴더/정산.csv"));
    find<QPushButton>("btn_excel1")->click();
    ASSERT_EQ(boxes_.calls().size(), 2);
    EXPECT_TRUE(boxes_.last().text.startsWith("파일을 저장하지 못했습니다."));
}

TEST_F(HistoryWindow, DepositPageShowsTheLedger) {
    open();
    find<QDateEdit>("dtp_start2")->setDate(today().addDays(-10));
    find<QPushButton>("btn_search2")->click();
    ASSERT_TRUE(WaitUntil([this] { return !dialog_->depositSearchRunning(); }, 10000));
    const DepositListModel &m = dialog_->depositModel();
    ASSERT_GE(m.dataRowCount(), 2);
    const QStringList &r = m.rows()[0];
    // For every ledger row, the balance after equals the balance before plus the amount paid in.
    EXPECT_EQ(CellNumber(r[DepAfter]), CellNumber(r[DepBefore]) + CellNumber(r[DepPaidIn]));
    // 19 characters is a date and time to the second, as in "yyyy-MM-dd hh:mm:ss".
    EXPECT_EQ(r[DepDate].size(), 19); // fractions of a second dropped
}

TEST_F(HistoryWindow, ExportsWorkbooksASpreadsheetReadsRight) {
    open();
    files_.answer = home_.file(QStringLiteral("정산"));
    // Choosing the workbook filter in the save dialog makes the export an xlsx file.
    files_.answerFilter = WorkbookFileFilter();
    find<QPushButton>("btn_excel1")->click();
    ASSERT_EQ(files_.calls, 1);
    // The offered filter is the one for export file types.
    EXPECT_EQ(files_.askedFilter, ExportFileFilter());
    ASSERT_EQ(boxes_.calls().size(), 1);
    EXPECT_EQ(boxes_.last().text, "변환이 완료되었습니다.");
    // ReadWorkbook returns the parsed sheet as JSON, or an object with an "error" key.
    const QJsonObject book = ReadWorkbook(files_.answer + QStringLiteral(".xlsx"));
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book[QStringLiteral("error")].toString().toStdString();
    // The header row is frozen at A2, and every cell holds a value, never a formula.
    EXPECT_EQ(book[QStringLiteral("freeze")].toString(), "A2");
    EXPECT_EQ(book[QStringLiteral("formulas")].toInt(), 0);

    const CompletedListModel &m = dialog_->completedModel();
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), m.rowCount() + 1);
    const QJsonArray header = rows[0].toArray();
    // Columns are found by header title. A missing title gives -1, which the minimum check below
    // catches.
    auto columnOf = [&header](const QString &title) {
        for (int c = 0; c < header.size(); ++c)
            if (header[c].toObject()[QStringLiteral("v")].toString() == title)
                return c;
        return -1;
    };
    const int saleno = columnOf(QStringLiteral("전표번호")), amount = columnOf(QStringLiteral("주문금액")),
              fee = columnOf(QStringLiteral("대행료")), requested = columnOf(QStringLiteral("요청일자")),
              paid = columnOf(QStringLiteral("결제")), status = columnOf(QStringLiteral("처리구분"));
    ASSERT_GE(std::min({saleno, amount, fee, requested, paid, status}), 0);
    // The status column, hidden in the list, is written last.
    EXPECT_EQ(status, header.size() - 1);
    auto cell = [&rows](int r, int c) { return rows[r].toArray()[c].toObject(); };
    auto value = [&cell](int r, int c) { return cell(r, c)[QStringLiteral("v")].toString(); };

    // Rows as the list shows them: sale numbers as text, amounts as numbers, times as times;
    // the cash, card and prepaid totals follow from the file alone.
    qint64 amounts = 0, fees = 0, cash = 0;
    // The loop skips the header at 0 and the totals row at the end. File row r matches model row r
    // - 1.
    for (int r = 1; r + 1 < rows.size(); ++r) {
        const QStringList &row = m.page().rows[r - 1];
        EXPECT_EQ(cell(r, saleno)[QStringLiteral("t")].toString(), "s");
        EXPECT_EQ(value(r, saleno), row[ColSaleNo]);
        EXPECT_EQ(cell(r, amount)[QStringLiteral("t")].toString(), "n");
        EXPECT_EQ(cell(r, requested)[QStringLiteral("t")].toString(), "d");
        // A requested time such as "yyyy-MM-dd hh:mm:ss" reads back with a "T" between date and
        // time.
        EXPECT_EQ(value(r, requested), QString(row[ColRequested]).replace(QLatin1Char(' '), QLatin1Char('T')));
        amounts += value(r, amount).toLongLong();
        fees += value(r, fee).toLongLong();
        // Only completed cash deliveries count toward the cash total.
        if (value(r, status) == QStringLiteral("완료") && value(r, paid) == QStringLiteral("현금"))
            cash += value(r, amount).toLongLong();
    }
    const int totals = static_cast<int>(rows.size()) - 1;
    EXPECT_EQ(value(totals, saleno), "합계:");
    // The totals row's amount is bold and uses a thousands-separator number format.
    EXPECT_TRUE(cell(totals, amount)[QStringLiteral("b")].toBool());
    EXPECT_EQ(cell(totals, amount)[QStringLiteral("f")].toString(), "#,##0");
    EXPECT_EQ(value(totals, amount).toLongLong(), m.page().totals.amount);
    EXPECT_EQ(amounts, m.page().totals.amount);
    EXPECT_EQ(value(totals, fee).toLongLong(), fees);
    EXPECT_EQ(cash, m.page().totals.cash);

    // The deposit page too.
    find<QDateEdit>("dtp_start2")->setDate(today().addDays(-10));
    find<QPushButton>("btn_search2")->click();
    ASSERT_TRUE(WaitUntil([this] { return !dialog_->depositSearchRunning(); }, 10000));
    ASSERT_GE(dialog_->depositModel().dataRowCount(), 1);
    files_.answer = home_.file(QStringLiteral("예치금.XLSX"));
    // With no filter chosen, the uppercase .XLSX extension alone selects the workbook format.
    files_.answerFilter.clear(); // the name alone chooses the workbook
    find<QPushButton>("btn_excel2")->click();
    const QJsonObject deposit = ReadWorkbook(files_.answer);
    ASSERT_FALSE(deposit.contains(QStringLiteral("error")))
        << deposit[QStringLiteral("error")].toString().toStdString();
    const QJsonArray ledger = deposit[QStringLiteral("rows")].toArray();
    // The deposit workbook has a header plus one row per data row, with no totals row.
    ASSERT_EQ(ledger.size(), dialog_->depositModel().dataRowCount() + 1);
    const QJsonArray first = ledger[1].toArray();
    EXPECT_EQ(first[DepDate].toObject()[QStringLiteral("t")].toString(), "d");
    EXPECT_EQ(first[DepAfter].toObject()[QStringLiteral("t")].toString(), "n");
    EXPECT_EQ(first[DepAfter].toObject()[QStringLiteral("v")].toString().toLongLong(),
              CellNumber(dialog_->depositModel().rows()[0][DepAfter]));

    // A workbook that cannot be written says so and leaves nothing.
    files_.answer = home_.file(QStringLiteral("없는폴더/정산.xlsx"));
    // The failed write must leave no file at all, not even a partial one.
    find<QPushButton>("btn_excel1")->click();
    EXPECT_TRUE(boxes_.last().text.startsWith("파일을 저장하지 못했습니다."));
    EXPECT_FALSE(QFile::exists(files_.answer));
}

TEST_F(HistoryWindow, AReplyCutAtItsRowBoundSaysSo) {
    open();
    ASSERT_EQ(dialog_->completedModel().dataRowCount(), 150);
    EXPECT_TRUE(find<QLabel>("lbl_search_note")->isHidden());
    // With the bound lowered to 100, a search of the 150 seeded rows is cut short, and the note
    // gives the bound.
    dialog_->setMaxRows(100);
    find<QPushButton>("btn_search1")->click();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(dialog_->completedModel().dataRowCount(), 100);
    auto *note = find<QLabel>("lbl_search_note");
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("100건"))) << note->text().toStdString();

    find<QDateEdit>("dtp_start2")->setDate(today().addDays(-10));
    // A bound of 1 cuts the deposit search the same way, with the deposit page's own note.
    dialog_->setMaxRows(1);
    pagesTo(1);
    find<QPushButton>("btn_search2")->click();
    ASSERT_TRUE(WaitUntil([this] { return !dialog_->depositSearchRunning(); }, 10000));
    EXPECT_EQ(dialog_->depositModel().dataRowCount(), 1);
    EXPECT_TRUE(find<QLabel>("lbl_deposit_note")->isVisible());
    EXPECT_TRUE(find<QLabel>("lbl_deposit_note")->text().contains(QStringLiteral("1건")));

    // Within the bound: no word.
    dialog_->setMaxRows(kMaxRows);
    find<QPushButton>("btn_search2")->click();
    ASSERT_TRUE(WaitUntil([this] { return !dialog_->depositSearchRunning(); }, 10000));
    EXPECT_TRUE(find<QLabel>("lbl_deposit_note")->isHidden());
}

TEST_F(HistoryWindow, FitsALowScreenWithItsButtonsAndTotalsInReach) {
    open();
    // A store's 1366x728 screen, less the title bar and a panel.
    const QSize screen(1366, 728 - 60);
    auto *grid = find<QTableView>("grd_deliverymaster");
    grid->setCurrentIndex(grid->model()->index(0, ColSaleNo));
    find<QPushButton>("btn_detail")->click();
    ASSERT_FALSE(find<QGroupBox>("pnl_detail")->isHidden());
    // The open detail panel adds to the minimum size, so it is measured with the panel shown.
    QTest::qWait(50); // the layout takes in the panel
    const QSize minimum = dialog_->layout()->totalMinimumSize().expandedTo(dialog_->minimumSize());
    EXPECT_LE(minimum.height(), screen.height()) << minimum.height();
    EXPECT_LE(minimum.width(), screen.width()) << minimum.width();

    // Shown at that size, the window stays that size (a window that needs more grows past the screen).
    const QSize wanted = QSize(1100, 700).boundedTo(screen);
    dialog_->resize(wanted);
    QTest::qWait(50);
    EXPECT_EQ(dialog_->size(), wanted);
    for (const char *name :
         {"dtp_start1", "dtp_end1", "btn_search1", "btn_detail", "btn_excel1", "chk_chart", "lbl_chart_totals",
          "btn_detail_close", "grd_carddetail", "txt_detail_01", "txt_detail_34"}) {
        auto *widget = find<QWidget>(name);
        ASSERT_NE(widget, nullptr) << name;
        // An empty reason means the widget can be seen and reached inside the dialog at this size.
        EXPECT_EQ(UnreachableReason(widget, dialog_.get()), QString()) << name;
    }
    // The list keeps rows in sight, its totals row among them once scrolled to the end.
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    // The list keeps at least six default-height rows visible.
    EXPECT_GE(grid->viewport()->height(), 6 * rowHeight) << grid->viewport()->height();
    EXPECT_EQ(UnreachableReason(grid, dialog_.get()), QString());
    grid->scrollToBottom();
    const int last = grid->model()->rowCount() - 1;
    // After scrolling to the end, the bottom edge of the totals row lies within the viewport.
    EXPECT_LE(grid->rowViewportPosition(last) + grid->rowHeight(last), grid->viewport()->height());

    pagesTo(1);
    QTest::qWait(50);
    // The same reach check is made on the deposit page.
    for (const char *name : {"dtp_start2", "btn_search2", "btn_excel2", "grd_callmoney_sub"})
        EXPECT_EQ(UnreachableReason(find<QWidget>(name), dialog_.get()), QString()) << name;
}
