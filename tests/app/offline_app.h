#pragma once
// The program's services for a main window that never reaches a server: a fresh working
// folder, a hand-set clock, local tables, a web client aimed nowhere and fakes for the
// platform. For tests of the assembled window's shape that need no login.

#include "app/app_context.h"
#include "app/main_window.h"
#include "support/fake_credential_store.h"
#include "support/map_module_file.h"
#include "platform/single_instance.h"
#include "support/fake_platform.h"
#include "platform/system_clock_setter.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "support/temp_home.h"
#include "web/web_client.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSize>
#include <qcoro/qcorosignal.h>

#include <memory>

struct OfflineApp {
    OfflineApp() : clock(QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC)) {
        setLogClock(&clock);
        dm = std::make_unique<LocalTables>();
        webClient = std::make_unique<web::WebClient>(config, clock);
        ctx = std::make_unique<AppContext>(
            AppContext{clock, config, *dm, *webClient, credentials, clockSetter, instance, QString(),
                       BuiltMapModuleFile()});
    }
    ~OfflineApp() { setLogClock(nullptr); }
    OfflineApp(const OfflineApp &) = delete;
    OfflineApp &operator=(const OfflineApp &) = delete;

    TempHome home;
    ManualClock clock;
    Config config;
    std::unique_ptr<LocalTables> dm;
    std::unique_ptr<web::WebClient> webClient;
    FakeCredentialStore credentials;
    FakeSystemClockSetter clockSetter;
    bool held = false;
    FakeSingleInstance instance{&held};
    std::unique_ptr<AppContext> ctx;
    QObject loginGate;
    int released = 0;

    // A window whose login waits until the test lets it go (and is then cancelled), so
    // the window stays as it was built.
    std::unique_ptr<MainWindow> makeWindow(QSize size) {
        auto w = std::make_unique<MainWindow>(*ctx);
        QObject *gate = &loginGate;
        w->setLoginRunner([gate](MainWindow &) -> QCoro::Task<LoginOutcome> {
            co_await qCoro(gate, &QObject::objectNameChanged);
            co_return LoginOutcome::Cancelled;
        });
        w->resize(size);
        w->show();
        settle(*w);
        return w;
    }

    static void settle(MainWindow &w) {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (w.centralWidget()->layout())
                w.centralWidget()->layout()->activate();
        }
    }

    // Closes a window built by makeWindow through the program's own close.
    void finish(std::unique_ptr<MainWindow> w) {
        loginGate.setObjectName(QStringLiteral("released%1").arg(++released));
        w->close();
        settle(*w);
        QCoro::waitFor(w->waitForEndNotice());
    }
};
