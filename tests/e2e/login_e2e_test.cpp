// The program's start against agency-sim: the main window opens the real login window,
// staff type the demo store's ID and password and press Enter, and the store is logged
// in online, announced on the dispatch link and its centre information loaded.

#include "app/login_dialog.h"
#include "app/main_window.h"
#include "dispatch/dispatch_controller.h"
#include "main_session.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(LoginEndToEnd, DemoStoreLogsInThroughTheLoginWindow) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    MainSession session(sim);
    MainWindow &w = session.window();
    FakeMessageBoxPresenter &boxes = session.boxes();
    QSignalSpy started(&w, &MainWindow::startupFinished);

    // The login window comes with the first tick of the login timer; its opening checks
    // reach the order server's clock.
    LoginDialog *login = session.waitForLoginWindow();
    ASSERT_NE(login, nullptr);
    auto *id = login->findChild<QLineEdit *>(QStringLiteral("txt_id"));
    auto *pass = login->findChild<QLineEdit *>(QStringLiteral("txt_pass"));
    ASSERT_TRUE(id && pass);
    id->clear();
    QTest::keyClicks(id, QStringLiteral("Demo "));
    QTest::keyClick(id, Qt::Key_Return);
    EXPECT_TRUE(pass->hasFocus() || QApplication::focusWidget() == pass);
    QTest::keyClicks(pass, QStringLiteral("demo1234!"));
    QTest::keyClick(pass, Qt::Key_Return);

    ASSERT_TRUE(started.wait(20000));
    EXPECT_TRUE(started.first().first().toBool());
    EXPECT_EQ(w.session().outcome, LoginOutcome::Accepted) << w.cycleTrace().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(w.session().identity.storeid, QStringLiteral("demo"));
    EXPECT_TRUE(boxes.calls().isEmpty());

    // The login and the centre information, with their items in order and the day's key.
    const auto logins = JournalOf(sim, QStringLiteral("companyload"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins.first().value(QStringLiteral("port")).toString(), QStringLiteral("tls"));
    EXPECT_EQ(JournalItem(logins.first(), QStringLiteral("key2")), TodayKey());
    EXPECT_EQ(JournalItem(logins.first(), QStringLiteral("param1")), QStringLiteral("demo"));
    const auto centers = JournalOf(sim, QStringLiteral("centerinfo"));
    ASSERT_EQ(centers.size(), 1);
    EXPECT_EQ(JournalItem(centers.first(), QStringLiteral("param1")), QStringLiteral("demo"));
    EXPECT_EQ(JournalItem(centers.first(), QStringLiteral("param4")), w.session().identity.centerid);
    EXPECT_FALSE(w.session().logserver.isEmpty());

    // The dispatch link is up and the deposit balance arrived.
    for (int i = 0; i < 50 && !w.dispatch().isUp(); ++i)
        QTest::qWait(100);
    EXPECT_TRUE(w.dispatch().isUp());
    bool announced = false;
    for (int i = 0; i < 50 && !announced; ++i) {
        for (const QJsonObject &o : sim.journal())
            announced = announced || o.value(QStringLiteral("line")).toString().startsWith(QStringLiteral("CONN|demo|"));
        if (!announced)
            QTest::qWait(100);
    }
    EXPECT_TRUE(announced);
    int violations = 0;
    for (const QJsonObject &o : sim.journal())
        violations += o.value(QStringLiteral("violations")).toArray().size();
    EXPECT_EQ(violations, 0);

    session.close();
    EXPECT_EQ(JournalOf(sim, QStringLiteral("endcompanyedit")).size(), 1);
    EXPECT_TRUE(sim.stop());
}

} // namespace
