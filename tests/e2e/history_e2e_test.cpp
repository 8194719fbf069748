// The history window after a real delivery: the store sends a request through the main
// window, agency-sim delivers it, and the history window finds it with its fee and totals,
// exports it, and shows its charge on the deposit page.

#include "history/completed_list_model.h"
#include "history/delivery_history_dialog.h"
#include "history/deposit_list_model.h"
#include "core/export_target.h"
#include "support/fake_save_file_chooser.h"
#include "support/workbook_reader.h"
#include "order_form_fixture.h"

#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace history;

// Clicks the field first so it takes focus as it would under a person's hand, then sends each
// character as its own key event, so the form's focus and edit handling run as they do for typed
// input.
void TypeInto(QLineEdit *field, const QString &text) {
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, text);
}

} // namespace

TEST_F(OrderFormEndToEnd, ADeliveredRequestInTheHistoryWindow) {
    // Each rider step is set to about a second so the whole delivery fits inside the 40-second
    // wait below.
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/riders"),
                            {{"assign_ms", "1000"}, {"start_ms", "1000"}, {"deliver_ms", "1000"}, {"ack_ms", "8000"},
                             {"extras", "0"}, {"door_payment", "same"}}));
    ASSERT_TRUE(sim.control(QStringLiteral("/_sim/history"), {{"days", "0"}})); // only what really happened

    TypeInto(find("txt_tel1"), QStringLiteral("010-2222-3333"));
    TypeInto(find("txt_price1"), QStringLiteral("23000"));
    pickBuildingAndWaitForTheFee();
    QTest::mouseClick(find<QPushButton>("btn_ordersend"), Qt::LeftButton);
    // The first "deliverysave" web request carries the sale number in its param3; every later
    // check of the history, the exports and the deposit page matches against it.
    ASSERT_TRUE(WaitUntil([&] { return !JournalOf(sim, QStringLiteral("deliverysave")).isEmpty(); }, 20000));
    const QString saleno = JournalItem(JournalOf(sim, QStringLiteral("deliverysave")).first(), QStringLiteral("param3"));
    // The test treats the journal line acknowledging TD3071 for this sale number as the end of the
    // delivery; the history search is only opened after it, so the finished request is there to be
    // found.
    ASSERT_TRUE(WaitUntil([&] {
        for (const QJsonObject &o : sim.journal())
            if (o.value(QStringLiteral("text")).toString() == QStringLiteral("TD3071 for %1 acknowledged").arg(saleno))
                return true;
        return false;
    }, 40000));

    // The chooser is moved into the window, so the test keeps a plain reference to set the answer
    // before each export; it stays usable while the window owns the chooser.
    auto chooser = std::make_unique<FakeSaveFileChooser>();
    FakeSaveFileChooser &files = *chooser;
    w().setSaveFileChooser(std::move(chooser));
    QTemporaryDir folder;
    QTest::mouseClick(find<QPushButton>("btn_delivery_log"), Qt::LeftButton);
    QPointer<DeliveryHistoryDialog> opened;
    ASSERT_TRUE(WaitUntil([&] { return (opened = w().findChild<DeliveryHistoryDialog *>()) && opened->isVisible(); },
                          5000));
    DeliveryHistoryDialog &dialog = *opened;
    // The completed search runs when the dialog opens; reading the model before it ends would see
    // a partly filled list.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.completedSearchRunning(); }, 15000));

    const CompletedListModel &list = dialog.completedModel();
    // The data rows are followed by a totals row, so the model's last row holds the totals rather
    // than the request.
    ASSERT_EQ(list.dataRowCount(), 1);
    const QStringList row = list.rowTexts(0);
    EXPECT_EQ(row[ColSaleNo], saleno);
    EXPECT_EQ(row[ColAmount], "23000");
    EXPECT_EQ(CellNumber(row[ColBaseFee]), 3000);
    EXPECT_EQ(row[ColStatus], "1");
    const QStringList totals = list.rowTexts(list.rowCount() - 1);
    EXPECT_EQ(totals[ColRequested], "1건");
    // With a single request in the list, the totals' agency fee must equal that row's fee.
    EXPECT_EQ(CellNumber(totals[ColAgencyFee]), CellNumber(row[ColAgencyFee]));
    EXPECT_EQ(totals[ColApprovalSummary], "현금:23,000");

    // The answer has no extension; the export adds ".csv" here and ".xlsx" once the workbook
    // filter is chosen below.
    files.answer = folder.filePath(QStringLiteral("완료현황"));
    dialog.findChild<QPushButton *>(QStringLiteral("btn_excel1"))->click();
    // The CSV is opened as "utf-8-sig" so a leading byte-order mark does not end up in the first
    // header. It prints the sale number and amount of the request row, the label of the totals
    // row, the last header and the request's last cell.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                                 "print(rows[1][1]);print(rows[1][3]);print(rows[2][1]);print(rows[0][-1]);print(rows[1][-1])"),
                  files.answer + QStringLiteral(".csv")});
    ASSERT_TRUE(python.waitForFinished(20000));
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Each print ends with a newline, so five values split into at least five parts.
    ASSERT_GE(out.size(), 5) << python.readAllStandardError().toStdString();
    EXPECT_EQ(out[0], saleno);
    EXPECT_EQ(out[1], "23000");
    EXPECT_EQ(out[2], "합계:");
    EXPECT_EQ(out[3], "처리구분");
    EXPECT_EQ(out[4], "완료");

    // The same list as a workbook: the sale number as text, the amount as a number.
    files.answer = folder.filePath(QStringLiteral("완료현황"));
    files.answerFilter = WorkbookFileFilter();
    dialog.findChild<QPushButton *>(QStringLiteral("btn_excel1"))->click();
    const QJsonObject book = ReadWorkbook(files.answer + QStringLiteral(".xlsx"));
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book[QStringLiteral("error")].toString().toStdString();
    const QJsonArray sheetRows = book[QStringLiteral("rows")].toArray();
    // A header row, the request's row and the totals row.
    ASSERT_EQ(sheetRows.size(), 3);
    const QJsonArray first = sheetRows[1].toArray();
    EXPECT_EQ(first[1].toObject()[QStringLiteral("t")].toString(), "s");
    EXPECT_EQ(first[1].toObject()[QStringLiteral("v")].toString(), saleno);
    EXPECT_EQ(first[3].toObject()[QStringLiteral("t")].toString(), "n");
    EXPECT_EQ(first[3].toObject()[QStringLiteral("v")].toString(), "23000");
    EXPECT_EQ(first.last().toObject()[QStringLiteral("v")].toString(), "완료");
    EXPECT_TRUE(sheetRows[2].toArray()[3].toObject()[QStringLiteral("b")].toBool()); // the totals row

    dialog.findChild<QPushButton *>(QStringLiteral("btn_search2"))->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.depositSearchRunning(); }, 15000));
    // The request's charge shows as a paid-in amount equal to the negated agency fee; a fee of
    // 3300, for example, must appear as -3300 on the same sale number.
    bool charged = false;
    for (const QStringList &m : dialog.depositModel().rows())
        charged |= m[DepSaleNo] == saleno && CellNumber(m[DepPaidIn]) == -CellNumber(row[ColAgencyFee]);
    EXPECT_TRUE(charged);
}
