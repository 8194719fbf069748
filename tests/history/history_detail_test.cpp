// The history window's detail panel opens only for a sale number longer than 11 characters
// (trimmed): the list comes from a loopback stand-in of the history server, so that the
// sale numbers are the test's own.

#include "core/clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "history/completed_list_model.h"
#include "history/delivery_history_dialog.h"
#include "history_replies.h"
#include "support/fake_message_box.h"
#include "support/fake_save_file_chooser.h"
#include "support/loopback_http_server.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "web/web_client.h"

#include <QGroupBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace history;

TEST(HistoryDetail, OpensOnlyForSaleNumbersLongerThanElevenCharacters) {
    TempHome home;
    LocalTables tables;
    LoopbackHttpServer server;
    // Lengths are 11, 12 untrimmed but 10 trimmed, 12, and 13. The second value shows that
    // trimming comes before the length test: " 2612141802 " is 12 characters raw yet stays closed.
    const QStringList salenos{QStringLiteral("26121418023"), QStringLiteral(" 2612141802 "),
                              QStringLiteral("261214180231"), QStringLiteral("2612141802317")};
    QJsonArray rows;
    for (const QString &saleno : salenos)
        rows.append(CompletedRow(saleno));
    // Every request to this server gets the same reply, so the list holds exactly these four sale
    // numbers in this order.
    server.setReply(CannedReply{200, QJsonDocument(CompletedReply(rows)).toJson(QJsonDocument::Compact),
                                "application/json; charset=utf-8"});
    Config config;
    // The "history" endpoint is pointed at the loopback server's host and port, so the dialog's
    // search goes there.
    config.setEndpoint(QStringLiteral("history"), 80, server.hostPort());
    Clock clock;
    web::WebClient web(config, clock);
    FakeMessageBoxPresenter boxes;
    FakeSaveFileChooser files;
    HistorySession session;
    session.storeid = QStringLiteral("demo");
    session.centerip = QStringLiteral("127.0.0.1");
    session.centerid = QStringLiteral("gn01");
    session.logserver = QStringLiteral("127.0.0.1");
    // Detail view is switched on so that the detail columns and panel are in play.
    session.detailView1 = true;
    DeliveryHistoryDialog dialog(tables.database(), web, clock, session, home.path(), files);
    dialog.show();
    // show() starts a search of its own; the cases may only begin once it has filled the list.
    ASSERT_TRUE(WaitUntil([&] { return !dialog.completedSearchRunning(); }, 20000));
    ASSERT_EQ(dialog.completedModel().dataRowCount(), salenos.size());

    auto *grid = dialog.findChild<QTableView *>(QStringLiteral("grd_deliverymaster"));
    auto *detail = dialog.findChild<QGroupBox *>(QStringLiteral("pnl_detail"));
    auto *shownSaleNo = dialog.findChild<QLineEdit *>(QStringLiteral("txt_detail_01"));
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("btn_detail"));
    auto *close = dialog.findChild<QPushButton *>(QStringLiteral("btn_detail_close"));
    ASSERT_TRUE(grid && detail && shownSaleNo && button && close);
    struct Case {
        int row;
        bool opens;
    };
    // 11 characters, 10 with blanks around them, 12 and 13.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {0, false}};
    for (const Case &c : cases) {
        // The panel is closed and the shown sale number cleared before each case, so a closed case
        // cannot pass on what the previous case left.
        close->click();
        shownSaleNo->clear();
        grid->setCurrentIndex(grid->model()->index(c.row, ColSaleNo));
        button->click();
        EXPECT_EQ(!detail->isHidden(), c.opens) << c.row;
        // When the panel opens, it shows the sale number exactly as the list holds it, blanks and
        // all.
        EXPECT_EQ(shownSaleNo->text(), c.opens ? salenos.at(c.row) : QString()) << c.row;
    }
}
