#include "app/program.h"

#include "app/main_window.h"
#include "platform/credential_store.h"
#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "core/paths.h"
#include "web/web_client.h"

#include <QApplication>

int RunProgram(QApplication &app) {
    // A second copy started while one runs ends at once, showing nothing.
    FileLockSingleInstance instance;
    if (instance.isHeld())
        return 0;

    Paths::ensureDir(Paths::workDir());
    const Config config = Config::loadDefault();
    Clock clock;
    setLogClock(&clock);
    KeychainCredentialStore credentials;
    RealSystemClockSetter clockSetter;
    web::WebClient web(config, clock);
    int rc = 0;
    {
        LocalTables dm;
        AppContext ctx{clock, config, dm, web, credentials, clockSetter, instance, QString()};
        MainWindow mainf(ctx);
        app.setQuitOnLastWindowClosed(false);
        QObject::connect(&mainf, &MainWindow::closed, &app, [&mainf, &app] {
            mainf.hide();
            [](MainWindow &m, QApplication &a) -> QCoro::Task<> {
                co_await m.waitForEndNotice();
                a.quit();
            }(mainf, app);
        });
        mainf.show();
        rc = app.exec();
        // The data module saves the tables as it goes out of scope, after the main window.
    }
    setLogClock(nullptr);
    return rc;
}
