// The program's start against agency-sim: the main window opens the real login window,
// staff type the demo store's ID and password and press Enter, and the store is logged
// in online, announced on the dispatch link and its centre information loaded.

#include "app/loginu.h"
#include "app/mainu.h"
#include "dispatch/dispatch_controller.h"
#include "platform/fake_credential_store.h"
#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "sim_harness.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/dmu.h"
#include "store/fake_message_box.h"
#include "support/temp_home.h"
#include "web/web_client.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QList<QJsonObject> journalOf(const SimProcess &sim, const QString &action) {
    QList<QJsonObject> out;
    for (const QJsonObject &o : sim.journal())
        if (o.value(QStringLiteral("action")).toString() == action)
            out.append(o);
    return out;
}

QString item(const QJsonObject &entry, const QString &name) {
    for (const QJsonValue &v : entry.value(QStringLiteral("items")).toArray()) {
        const QJsonArray pair = v.toArray();
        if (pair.at(0).toString() == name)
            return pair.at(1).toString();
    }
    return QStringLiteral("<missing>");
}

TEST(LoginEndToEnd, DemoStoreLogsInThroughTheLoginWindow) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.readyLine.toStdString();
    TempHome home;
    FakeMessageBoxPresenter boxes;
    const Config config = Config::load(sim.configFile);
    Clock clock;
    Tdmf dm;
    web::WebClient web(config, clock);
    FakeCredentialStore credentials(false);
    FakeSystemClockSetter clockSetter;
    bool held = false;
    FakeSingleInstance instance(&held);
    AppContext ctx{clock, config, dm, web, credentials, clockSetter, instance, QString()};

    Tmainf w(ctx);
    QSignalSpy started(&w, &Tmainf::startupFinished);
    w.show();

    // The login window comes with the first tick of the login timer; its opening checks
    // reach the order server's clock.
    Tloginf *login = nullptr;
    for (int i = 0; i < 100 && !login; ++i) {
        QTest::qWait(100);
        login = w.findChild<Tloginf *>();
    }
    ASSERT_NE(login, nullptr);
    for (int i = 0; i < 100 && login->isBusy(); ++i)
        QTest::qWait(100);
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
    EXPECT_EQ(w.session().loginstate, QStringLiteral("T")) << w.cycleTrace().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(w.session().storeid, QStringLiteral("demo"));
    EXPECT_TRUE(boxes.calls().isEmpty());

    // The login and the centre information, with their items in order and the day's key.
    const auto logins = journalOf(sim, QStringLiteral("companyload"));
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins.first().value(QStringLiteral("port")).toString(), QStringLiteral("tls"));
    EXPECT_EQ(item(logins.first(), QStringLiteral("key2")), todayKey());
    EXPECT_EQ(item(logins.first(), QStringLiteral("param1")), QStringLiteral("demo"));
    const auto centers = journalOf(sim, QStringLiteral("centerinfo"));
    ASSERT_EQ(centers.size(), 1);
    EXPECT_EQ(item(centers.first(), QStringLiteral("param1")), QStringLiteral("demo"));
    EXPECT_EQ(item(centers.first(), QStringLiteral("param4")), w.session().centerid);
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

    w.close();
    QCoro::waitFor(w.waitForEndNotice());
    EXPECT_EQ(journalOf(sim, QStringLiteral("endcompanyedit")).size(), 1);
    EXPECT_TRUE(sim.stop());
}

} // namespace
