// Every control a store works with has a name a screen reader can say: the main window's
// own regions, the open-request list, the status bar, the login window, the address import
// window, the column-layout window and the alert window. The panels placed into the order
// entry, address book and road-search regions are named by their own tests.

#include "addresses/jusoreceiveu.h"
#include "app/loginu.h"
#include "app/mainu.h"
#include "messaging/alert_window.h"
#include "platform/fake_credential_store.h"
#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "settings/gridviewu.h"
#include "store/clock.h"
#include "store/dmu.h"
#include "store/logs.h"
#include "support/temp_home.h"
#include "web/web_client.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

namespace {

bool isControl(const QWidget *w) {
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           (qobject_cast<const QAbstractItemView *>(w) && !qobject_cast<const QHeaderView *>(w)) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTabWidget *>(w) || qobject_cast<const QSplitter *>(w) ||
           qobject_cast<const QStatusBar *>(w);
}

QString accessibleName(QWidget *w) {
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// The controls under root without a name, skipping the subtrees named in `others`, and
// the scroll bars and corner buttons item views make for themselves.
QStringList unnamedControls(QWidget *root, const QStringList &others = {}) {
    QStringList unnamed;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!isControl(w))
            continue;
        bool skipped = false;
        for (QWidget *p = w->parentWidget(); p && p != root && !skipped; p = p->parentWidget())
            skipped = others.contains(p->objectName()) || qobject_cast<QAbstractItemView *>(p) ||
                      qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p);
        if (skipped)
            continue;
        if (accessibleName(w).isEmpty())
            unnamed.append(QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className())));
    }
    return unnamed;
}

class AccessibleNamesTest : public ::testing::Test {
protected:
    AccessibleNamesTest() : clock(QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC)) {
        setLogClock(&clock);
        dm = std::make_unique<Tdmf>();
        webClient = std::make_unique<web::WebClient>(config, clock);
        ctx = std::make_unique<AppContext>(AppContext{clock, config, *dm, *webClient, credentials,
                                                      clockSetter, instance, QString()});
    }
    ~AccessibleNamesTest() override { setLogClock(nullptr); }

    TempHome home;
    ManualClock clock;
    Config config;
    std::unique_ptr<Tdmf> dm;
    std::unique_ptr<web::WebClient> webClient;
    FakeCredentialStore credentials;
    FakeSystemClockSetter clockSetter;
    bool held = false;
    FakeSingleInstance instance{&held};
    std::unique_ptr<AppContext> ctx;
};

TEST_F(AccessibleNamesTest, MainWindowRegionsListStatusBarAndColumnLayoutWindow) {
    Tmainf w(*ctx);
    // The order entry, the address book and the road search are other panels' own.
    const QStringList others{QStringLiteral("pnl_order"), QStringLiteral("pnl_address"), QStringLiteral("pnl_juso")};
    EXPECT_EQ(unnamedControls(&w, others), QStringList());
    for (const char *name : {"grd_delivery_temp", "btn_orderdetail", "lbl_delivery_money", "StatusBar1",
                             "Splitter1", "pnl_order_area", "scr_order", "scr_address", "pnl_delivery_list",
                             "pnl_order", "pnl_address", "pnl_calllist", "pnl_map"}) {
        auto *widget = w.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(accessibleName(widget).isEmpty()) << name;
    }
    EXPECT_EQ(accessibleName(w.findChild<QWidget *>(QStringLiteral("grd_delivery_temp"))), QStringLiteral("배달요청 목록"));
    EXPECT_EQ(accessibleName(w.findChild<QWidget *>(QStringLiteral("btn_orderdetail"))), QStringLiteral("자세히보기"));
    EXPECT_EQ(accessibleName(w.findChild<QWidget *>(QStringLiteral("lbl_delivery_money"))), QStringLiteral("예치금잔액"));

    // The column-layout window the list's header opens.
    w.resize(1366, 728);
    w.show();
    QCoreApplication::processEvents();
    w.Timer1->stop();
    QHeaderView *header = w.findChild<QTableView *>(QStringLiteral("grd_delivery_temp"))->horizontalHeader();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 5), header->viewport()->mapToGlobal(QPoint(10, 5)));
    QCoreApplication::sendEvent(header->viewport(), &click);
    auto *layouts = w.findChild<Tgridviewf *>();
    ASSERT_NE(layouts, nullptr);
    EXPECT_EQ(unnamedControls(layouts), QStringList());
    layouts->reject();
    w.hide();
}

TEST_F(AccessibleNamesTest, LoginImportAndAlertWindows) {
    StoreSession session;
    Tloginf login(LoginServices{clock, *webClient, dm->database(), credentials, clockSetter, instance, QString()},
                  session);
    EXPECT_EQ(unnamedControls(&login), QStringList());
    EXPECT_EQ(accessibleName(login.findChild<QWidget *>(QStringLiteral("txt_id"))), QStringLiteral("아이디"));
    EXPECT_EQ(accessibleName(login.findChild<QWidget *>(QStringLiteral("txt_pass"))), QStringLiteral("비밀번호"));

    Tjusoreceivef import(*webClient, dm->database(), QStringLiteral("gn01"));
    EXPECT_EQ(unnamedControls(&import), QStringList());

    EventAlertWindow alert(QStringLiteral("AdvAlertWindow1"));
    EXPECT_FALSE(accessibleName(&alert).isEmpty());
    EXPECT_EQ(unnamedControls(&alert), QStringList());
}

} // namespace
