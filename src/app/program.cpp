#include "app/program.h"

#include "app/developer_driver.h"
#include "app/first_start_config.h"
#include "app/first_start_dialog.h"
#include "app/main_window.h"
#include "app/stall_meter.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "core/paths.h"
#include "core/store_errors.h"
#include "platform/credential_store.h"
#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "ui_common/message_box.h"
#include "update/program_launcher.h"
#include "web/web_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {

const QString kStoreCaption = QStringLiteral("자료 파일");
// How long a copy started by an update waits for the updating copy to end.
constexpr qint64 kAfterUpdateWaitMs = 30000;

// The copy that installed an update starts this one and then closes (saving its tables);
// the lock is free once it has ended.
void WaitForUpdatingCopy(SingleInstance &instance) {
    QElapsedTimer waited;
    waited.start();
    while (instance.isHeld() && waited.elapsed() < kAfterUpdateWaitMs)
        QThread::msleep(100);
}

} // namespace

int RunProgram(QApplication &app) {
    // The working folder holds customer data and keys: everything the program creates
    // is the owner's alone, and what an older copy left open is closed at start.
    Paths::UseOwnerOnlyFiles();
    // A second copy started while one runs ends at once, showing nothing.
    FileLockSingleInstance instance;
    if (app.arguments().contains(update::kAfterUpdateArgument))
        WaitForUpdatingCopy(instance);
    if (instance.isHeld())
        return 0;

    Paths::EnsureDir(Paths::WorkDir());
    Paths::TightenWorkDir();
    Config loaded = Config::loadDefault();
    if (!HasAgencyServers(loaded)) {
        // A first start: the agency's servers are asked for before anything talks to them.
        FirstStartDialog first;
        if (first.exec() != QDialog::Accepted)
            return 0;
        loaded = first.config();
    }
    const Config config = loaded;
    Clock clock;
    SetLogClock(&clock);
    KeychainCredentialStore credentials;
    RealSystemClockSetter clockSetter;
    web::WebClient web(config, clock);
    int rc = 0;
    {
        LocalTables dm;
        if (IsStoreStopError(dm.loadError())) {
            // Locked, out of reach or out of space: say so and end, every file left as it is.
            messagebox::Error(kStoreCaption, dm.loadErrorText());
            SetLogClock(nullptr);
            return 1;
        }
        // A write refused for lack of space is shown once, after the work that met it.
        SetStoreFullHandler([&app](const QString &text) {
            QTimer::singleShot(0, &app, [text] { messagebox::Error(kStoreCaption, text); });
        });
        AppContext ctx{clock, config, dm, web, credentials, clockSetter, instance, QString(), QString(), QString(), QString()};
        MainWindow mainf(ctx);
        // Developer switches for long-run checks; both are off unless their variable is set.
        StallMeter *stallMeter = StallMeter::fromEnvironment(&mainf);
        const std::unique_ptr<DeveloperDriver> driver = DeveloperDriver::fromEnvironment(mainf, stallMeter);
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
    SetStoreFullHandler(nullptr);
    SetLogClock(nullptr);
    return rc;
}
