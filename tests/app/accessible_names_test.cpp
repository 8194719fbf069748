// Every control a store works with has a name a screen reader can say (the text fields of
// editable combo boxes included): the main window's own regions, the open-request list,
// the status bar, the order detail window (made on first use), the login
// window, the address import window, the column-layout window and the alert window.

#include "addresses/address_import_dialog.h"
#include "app/login_dialog.h"
#include "app/main_window.h"
#include "ui_common/alert_window.h"
#include "offline_app.h"
#include "settings/grid_layout_dialog.h"
#include "support/unnamed_controls.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

class AccessibleNamesTest : public ::testing::Test, protected OfflineApp {};

TEST_F(AccessibleNamesTest, MainWindowRegionsListStatusBarAndColumnLayoutWindow) {
    std::unique_ptr<MainWindow> held = makeWindow(QSize(1366, 728));
    MainWindow &w = *held;
    // The order detail window is made on first use (by the start after the login).
    w.orderDetail();
    // Every control of the assembled window, the panels placed into it included.
    EXPECT_EQ(UnnamedControls(&w), QStringList());
    // The text field of each editable combo box (the memo and the message selectors, the
    // order detail window's too) says its box's name.
    int editable = 0;
    for (QComboBox *combo : w.findChildren<QComboBox *>()) {
        if (!combo->isEditable())
            continue;
        ++editable;
        EXPECT_FALSE(AccessibleNameOf(combo).isEmpty()) << combo->objectName().toStdString();
        EXPECT_EQ(AccessibleNameOf(combo->lineEdit()), AccessibleNameOf(combo)) << combo->objectName().toStdString();
    }
    EXPECT_GE(editable, 4);
    for (const char *name : {"grd_delivery_temp", "btn_orderdetail", "lbl_delivery_money", "StatusBar1",
                             "Splitter1", "pnl_order_area", "scr_order", "scr_address", "pnl_delivery_list",
                             "pnl_order", "pnl_address", "pnl_calllist", "pnl_map", "Tdeliverydetailf"}) {
        auto *widget = w.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(AccessibleNameOf(widget).isEmpty()) << name;
    }
    EXPECT_EQ(AccessibleNameOf(w.findChild<QWidget *>(QStringLiteral("grd_delivery_temp"))), QStringLiteral("배달요청 목록"));
    EXPECT_EQ(AccessibleNameOf(w.findChild<QWidget *>(QStringLiteral("btn_orderdetail"))), QStringLiteral("자세히보기"));
    EXPECT_EQ(AccessibleNameOf(w.findChild<QWidget *>(QStringLiteral("lbl_delivery_money"))), QStringLiteral("예치금잔액"));

    // The column-layout window the list's header opens.
    QHeaderView *header = w.findChild<QTableView *>(QStringLiteral("grd_delivery_temp"))->horizontalHeader();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 5), header->viewport()->mapToGlobal(QPoint(10, 5)));
    QCoreApplication::sendEvent(header->viewport(), &click);
    auto *layouts = w.findChild<GridLayoutDialog *>();
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(UnnamedControls(layouts), QStringList());
    layouts->reject();
    finish(std::move(held));
}

TEST_F(AccessibleNamesTest, LoginImportAndAlertWindows) {
    StoreSession session;
    LoginDialog login(LoginServices{clock, *webClient, dm->database(), credentials, clockSetter, instance, QString()},
                  session);
    EXPECT_EQ(UnnamedControls(&login), QStringList());
    EXPECT_EQ(AccessibleNameOf(login.findChild<QWidget *>(QStringLiteral("txt_id"))), QStringLiteral("아이디"));
    EXPECT_EQ(AccessibleNameOf(login.findChild<QWidget *>(QStringLiteral("txt_pass"))), QStringLiteral("비밀번호"));

    AddressImportDialog import(*webClient, dm->database(), QStringLiteral("gn01"));
    EXPECT_EQ(UnnamedControls(&import), QStringList());

    EventAlertWindow alert(QStringLiteral("AdvAlertWindow1"));
    EXPECT_FALSE(AccessibleNameOf(&alert).isEmpty());
    EXPECT_EQ(UnnamedControls(&alert), QStringList());
}

} // namespace
