// The history lists beyond their everyday size and as they leave the program: sums past
// 2,147,483,647 won, a reply cut at its row bound, and the exported list (CSV and workbook)
// with its status column and totals row.

#include "history/completed_list_model.h"
#include "history/history_export.h"
#include "history/history_rules.h"
#include "history/totals_last_proxy.h"
#include "history_replies.h"
#include "support/built_modules.h"
#include "support/workbook_reader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace history;

namespace {

// Compact JSON bytes, the form both readers take as a server body.
QByteArray ReplyOf(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Takes the row by value, so the caller's object stays as it was and several changes can be
// chained onto one base row.
QJsonObject With(QJsonObject row, const char *key, const QString &value) {
    row.insert(QLatin1String(key), value);
    return row;
}

// A completed store row, a cancelled one and a completed card row, all of large amounts.
CompletedPage BigPage() {
    // Each amount is 1,500,000,000, so any two together pass 2,147,483,647 and the three sum to
    // 4,500,000,000.
    const QString big = QStringLiteral("1500000000");
    QJsonObject cash = With(CompletedRow(QStringLiteral("2026121500017")), "amount", big);
    // The second argument sets status "4", a cancelled row: its amount still counts in the amount
    // total but adds to no payment sum.
    QJsonObject cancelled = With(CompletedRow(QStringLiteral("2026121500018"), QStringLiteral("4")), "amount", big);
    QJsonObject card = With(CompletedRow(QStringLiteral("2026121500019")), "amount", big);
    // card_sign "C" moves this row's amount out of the cash sum and into the card sum.
    card = With(card, "card_sign", QStringLiteral("C"));
    // An agency fee of exactly 2,147,483,647 fits 32 bits alone, but the fee total 3,500 + 3,500 +
    // 2,147,483,647 = 2,147,490,647 does not.
    card = With(card, "divided", QStringLiteral("2147483647"));
    CompletedPage page;
    // A failed read is reported through EXPECT and the page is returned anyway, so the calling
    // test goes on and shows its own failures too.
    EXPECT_EQ(ReadCompletedReply(ReplyOf(CompletedReply({cash, cancelled, card})), true, page), ReadError::None);
    return page;
}

} // namespace

TEST(HistoryLargeSums, TotalsPastThirtyTwoBitsShowAndExportWhole) {
    // CellNumber reads thousands separators and a leading minus sign into a 64-bit value.
    EXPECT_EQ(CellNumber(QStringLiteral("3,000,000,000")), 3000000000LL);
    EXPECT_EQ(CellNumber(QStringLiteral("-4500000000")), -4500000000LL);
    EXPECT_EQ(CellNumber(QStringLiteral("99999999999999999999")), 0); // past 64 bits

    CompletedListModel model;
    // Cash and card each hold 1,500,000,000, which shows the cancelled row left out of payments
    // while its amount still counts in the amount total.
    model.setPage(BigPage(), true);
    const CompletedTotals &t = model.page().totals;
    EXPECT_EQ(t.amount, 4500000000LL);
    EXPECT_EQ(t.cash, 1500000000LL);
    EXPECT_EQ(t.card, 1500000000LL);
    EXPECT_EQ(t.agencyFee, 3500LL * 2 + 2147483647LL);
    // The totals row is the model's last row, after the three data rows.
    const int totals = model.rowCount() - 1;
    // The model shows totals with thousands separators.
    EXPECT_EQ(model.index(totals, ColAmount).data().toString(), "4,500,000,000");
    EXPECT_EQ(model.index(totals, ColAgencyFee).data().toString(), "2,147,490,647");
    // Surcharge is agency fee less base fee: the card row gives 2,147,483,647 − 3,000 =
    // 2,147,480,647, and the totals add 500 for each of the other two rows, 2,147,481,647.
    EXPECT_EQ(model.index(totals, ColSurcharge).data().toString(), "2,147,481,647");
    EXPECT_EQ(model.index(2, ColSurcharge).data().toString(), "2,147,480,647");

    // Only three layout columns are asked for; the totals row follows the three data rows, and
    // exported numbers drop the separators the model shows.
    const ExportSheet sheet = ExportedList(ExportPage::Completed, model, {ColSaleNo, ColAmount, ColAgencyFee});
    ASSERT_EQ(sheet.totalsRow, 3);
    EXPECT_EQ(sheet.rows[3][1], "4500000000");
    EXPECT_EQ(sheet.rows[3][2], "2147490647");
}

TEST(HistoryRowBound, AReplyPastTheBoundIsCutAndSaysSo) {
    QJsonArray rows;
    // Sale numbers 202612150000 to 202612150002.
    for (int i = 0; i < 3; ++i)
        rows.append(CompletedRow(QStringLiteral("20261215000%1").arg(i)));
    QJsonArray cards;
    for (int i = 0; i < 3; ++i)
        cards.append(QJsonObject{{"provaldate", "2026-12-15 10:29"},
                                 {"provalnum", QStringLiteral("1111222%1").arg(i)},
                                 {"provalprice", "15000"},
                                 {"provalcompany", "국민카드"},
                                 {"canceldate", ""},
                                 {"saleno", "202612150000"}});
    struct Case {
        int bound;
        qsizetype rows;
        bool cut;
    };
    // A bound below the row count keeps the first rows and sets cut; a bound equal to the count,
    // or kMaxRows, keeps all three without cut.
    for (const Case c : {Case{2, 2, true}, Case{3, 3, false}, Case{kMaxRows, 3, false}}) {
        CompletedPage page;
        ASSERT_EQ(ReadCompletedReply(ReplyOf(CompletedReply(rows)), true, page, c.bound), ReadError::None);
        EXPECT_EQ(page.rows.size(), c.rows) << c.bound;
        // Totals count only the rows kept, so totals.rows matches the cut page.
        EXPECT_EQ(page.totals.rows, c.rows) << c.bound;
        EXPECT_EQ(page.cut, c.cut) << c.bound;
    }
    // More card approvals than the bound cut the page too.
    CompletedPage page;
    // One row but three card approvals, with bound 2: the card list is cut to two and the page is
    // marked cut.
    ASSERT_EQ(ReadCompletedReply(ReplyOf(CompletedReply({rows[0]}, cards)), true, page, 2), ReadError::None);
    EXPECT_EQ(page.cards.size(), 2);
    EXPECT_TRUE(page.cut);

    // "records" beyond the bound with the rows to match: cut, not unreadable.
    QJsonObject many = CompletedReply(rows);
    // A records count that agrees with the three rows sent; a records count above the rows
    // actually sent reads as unreadable instead.
    many.insert(QStringLiteral("records"), QStringLiteral("3"));
    ASSERT_EQ(ReadCompletedReply(ReplyOf(many), true, page, 1), ReadError::None);
    EXPECT_EQ(page.rows.size(), 1);
    EXPECT_TRUE(page.cut);

    QJsonArray deposit;
    for (int i = 0; i < 3; ++i)
        deposit.append(QJsonObject{{"datetime1", "2026-12-15 09:12:33"},
                                   {"balance", "50000"},
                                   {"receipt_money", "-3500"},
                                   {"note1", "대행료"},
                                   {"user_note1", ""},
                                   {"saleno", "2026121500017"}});
    const QByteArray depositReply = ReplyOf(QJsonObject{{"results", "1"}, {"records", "3"}, {"rows", deposit}});
    QList<QStringList> out;
    bool cut = false;
    // out and cut are reused below; the second call giving three rows and cut false shows the
    // reader refills out and writes cut on each call.
    ASSERT_EQ(ReadDepositReply(depositReply, out, 2, &cut), ReadError::None);
    EXPECT_EQ(out.size(), 2);
    EXPECT_TRUE(cut);
    ASSERT_EQ(ReadDepositReply(depositReply, out, 3, &cut), ReadError::None);
    EXPECT_EQ(out.size(), 3);
    EXPECT_FALSE(cut);
}

TEST(HistoryExport, TheCompletedListCarriesItsStatusInBothKinds) {
    // The workbook module path is shared across tests; this test points it at the built module and
    // sets it back at its end.
    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
    CompletedListModel model;
    model.setPage(BigPage(), true);
    // The proxy keeps the row marked by TotalsRowRole last and compares rows by their SortRole
    // values.
    TotalsLastProxy proxy(CompletedListModel::TotalsRowRole, CompletedListModel::SortRole);
    proxy.setSourceModel(&model);
    // Descending by sale number puts the ...19 row first, the cancelled ...18 second and ...17
    // third, with totals still last.
    proxy.sort(ColSaleNo, Qt::DescendingOrder);

    // The status column is added when the layout hides it, and kept in its place when shown.
    const ExportSheet sheet =
        ExportedList(ExportPage::Completed, proxy, {ColNumber, ColSaleNo, ColRequested, ColAmount, ColPaymentUsed});
    // Five layout columns plus the status column appended at the end give six.
    ASSERT_EQ(sheet.columns.size(), 6);
    EXPECT_EQ(sheet.columns.last().header, "처리구분");
    EXPECT_EQ(sheet.columns.last().type, CellType::Text);
    // Kept as text, the sale number keeps every digit as sent instead of becoming a number.
    EXPECT_EQ(sheet.columns[1].type, CellType::Text);     // sale number
    EXPECT_EQ(sheet.columns[2].type, CellType::DateTime); // request time
    EXPECT_EQ(sheet.columns[3].type, CellType::Number);   // amount
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_EQ(sheet.totalsRow, 3);
    // Exported rows follow the proxy's sorted order, not the model's.
    EXPECT_EQ(sheet.rows[0][1], "2026121500019"); // sorted as the screen shows it
    EXPECT_EQ(sheet.rows[0][5], "완료");
    EXPECT_EQ(sheet.rows[1][5], "업소취소");
    EXPECT_EQ(sheet.rows[3][1], "합계:");
    // The totals row has no status text.
    EXPECT_EQ(sheet.rows[3][5], "");
    // With ColStatus already in the layout, no second status column is added and it stays where
    // the layout put it.
    const ExportSheet shown = ExportedList(ExportPage::Completed, proxy, {ColStatus, ColSaleNo});
    ASSERT_EQ(shown.columns.size(), 2);
    EXPECT_EQ(shown.rows[1][0], "업소취소");
    EXPECT_EQ(StatusText(QStringLiteral("6")), "대행취소");
    // A status code with no text of its own is shown as the code itself.
    EXPECT_EQ(StatusText(QStringLiteral("9")), "9");

    QTemporaryDir dir;
    const ExportTarget csv{dir.filePath(QStringLiteral("a.csv")), ExportFormat::Csv};
    ASSERT_EQ(WriteExport(csv, ExportPage::Completed, sheet), QString());
    QFile file(csv.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in CRLF, so splitting on '\n' leaves '\r' at each end; header, three rows and
    // totals give at least five pieces.
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 5);
    // The header line begins with the UTF-8 byte order mark, then the headers joined by commas.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF" + QStringLiteral("번호,전표번호,요청일자,주문금액,결제,처리구분\r").toUtf8());
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",업소취소\r").toUtf8())) << lines[2].toStdString();
    // The totals line leaves the number column empty, writes the row count with its suffix, and
    // writes the amount without separators.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral(",합계:,3건,4500000000,").toUtf8())) << lines[4].toStdString();

    const ExportTarget xlsx{dir.filePath(QStringLiteral("a.xlsx")), ExportFormat::Workbook};
    ASSERT_EQ(WriteExport(xlsx, ExportPage::Completed, sheet), QString());
    // ReadWorkbook gives each cell as an object with its type in t, its value in v and bold in b,
    // or an error member when the file can't be read.
    const QJsonObject book = ReadWorkbook(xlsx.path);
    ASSERT_FALSE(book.contains(QStringLiteral("error"))) << book[QStringLiteral("error")].toString().toStdString();
    EXPECT_EQ(book[QStringLiteral("sheet")].toString(), "배달대행처리현황");
    const QJsonArray rows = book[QStringLiteral("rows")].toArray();
    // Header row, three data rows and the totals row.
    ASSERT_EQ(rows.size(), 5);
    auto cell = [&rows](int r, int c) { return rows[r].toArray()[c].toObject(); };
    EXPECT_EQ(cell(0, 5)[QStringLiteral("v")].toString(), "처리구분");
    EXPECT_EQ(cell(1, 1)[QStringLiteral("t")].toString(), "s");
    EXPECT_EQ(cell(1, 1)[QStringLiteral("v")].toString(), "2026121500019");
    EXPECT_EQ(cell(1, 2)[QStringLiteral("t")].toString(), "d");
    // The request time comes from servertime1 and is stored as a date cell in ISO form.
    EXPECT_EQ(cell(1, 2)[QStringLiteral("v")].toString(), "2027-03-02T10:05:59");
    EXPECT_EQ(cell(1, 3)[QStringLiteral("t")].toString(), "n");
    EXPECT_EQ(cell(2, 5)[QStringLiteral("v")].toString(), "업소취소");
    EXPECT_EQ(cell(4, 1)[QStringLiteral("v")].toString(), "합계:");
    EXPECT_EQ(cell(4, 2)[QStringLiteral("v")].toString(), "3건");
    EXPECT_EQ(cell(4, 3)[QStringLiteral("t")].toString(), "n");
    EXPECT_EQ(cell(4, 3)[QStringLiteral("v")].toString(), "4500000000");
    // Only the totals row is bold; the data row just above it is not.
    EXPECT_TRUE(cell(4, 3)[QStringLiteral("b")].toBool());
    EXPECT_FALSE(cell(3, 3)[QStringLiteral("b")].toBool());

    // A write that fails leaves nothing and says why.
    const ExportTarget nowhere{dir.filePath(QStringLiteral("없는폴더/a.xlsx")), ExportFormat::Workbook};
    // The folder doesn't exist, so the write fails with a message and leaves no file behind.
    EXPECT_FALSE(WriteExport(nowhere, ExportPage::Completed, sheet).isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere.path));

    // So does a workbook without the module that writes workbooks.
    SetWorkbookModuleFile(dir.filePath(QStringLiteral("없는폴더/quenbypc-workbook.so")));
    const ExportTarget unwritten{dir.filePath(QStringLiteral("b.xlsx")), ExportFormat::Workbook};
    EXPECT_TRUE(WriteExport(unwritten, ExportPage::Completed, sheet).contains(QStringLiteral("quenbypc-workbook.so")));
    EXPECT_FALSE(QFile::exists(unwritten.path));
    // Restores the built module for the tests that run after this one.
    SetWorkbookModuleFile(BuiltWorkbookModuleFile());
}
