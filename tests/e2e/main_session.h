#pragma once
// The program as a store runs it, against agency-sim: the main window with every real
// service (web client, tables, dispatch link), a fresh working folder and message boxes
// answered by the test. `login()` drives the real login window.

#include "app/main_window.h"
#include "support/fake_app_context.h"
#include "support/sim_harness.h"
#include "core/clock.h"
#include "core/config.h"
#include "support/fake_message_box.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

class LoginDialog;

class QTableView;

// Clicks the cell of a grid that shows exactly this text; false when none does.
bool ClickCell(QTableView *grid, const QString &text);

// The machine's clock, which a test may set off by some time (a PC whose date is wrong).
class MachineClock : public Clock {
public:
    void setShiftSecs(qint64 secs) { shiftSecs_ = secs; }

protected:
    QDateTime systemNow() const override { return Clock::systemNow().addSecs(shiftSecs_); }

private:
    qint64 shiftSecs_ = 0;
};

// The journal records of one web action, in order.
QList<QJsonObject> JournalOf(const SimProcess &sim, const QString &action);
// An item of a journalled web request; "<missing>" when it has none.
QString JournalItem(const QJsonObject &entry, const QString &name);
// The dispatch lines the store sent that start with this code, split into fields.
QList<QStringList> LinesIn(const SimProcess &sim, const QString &code);
// All violations agency-sim noted in its journal.
QStringList JournalViolations(const SimProcess &sim);

class MainSession {
public:
    // `adjust` changes the configuration agency-sim wrote before the window reads it.
    explicit MainSession(const SimProcess &sim, const std::function<void(Config &)> &adjust = {});
    ~MainSession();

    MainWindow &window() { return *window_; }
    FakeMessageBoxPresenter &boxes() { return boxes_; }
    MachineClock &clock() { return clock_; }
    // The store's tables, as the program keeps them in its working folder.
    LocalTables &tables() { return dm_; }

    // Shows the main window and waits for the login window of the login timer.
    LoginDialog *waitForLoginWindow();
    // The whole login with the demo store's ID and password, through the login window;
    // true when the start finished and the dispatch link is up.
    bool login();
    // Closes the main window and waits for its closing notice.
    void close();
    // The window goes without any of its closing steps, as when the program is killed, and
    // a new one is made on the same working folder and tables (not shown until login()).
    void abandonWindow();

private:
    TempHome home_;
    FakeMessageBoxPresenter boxes_;
    Config config_;
    MachineClock clock_;
    FakeAppServices services_;
    LocalTables &dm_ = services_.tables;
    std::unique_ptr<MainWindow> window_;
    bool closed_ = false;
};
