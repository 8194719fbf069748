#pragma once
// The program as a store runs it, against agency-sim: the main window with every real
// service (web client, tables, dispatch link), a fresh working folder and message boxes
// answered by the test. `login()` drives the real login window.

#include "app/mainu.h"
#include "platform/fake_credential_store.h"
#include "platform/single_instance.h"
#include "platform/system_clock_setter.h"
#include "sim_harness.h"
#include "store/clock.h"
#include "store/config.h"
#include "store/dmu.h"
#include "store/fake_message_box.h"
#include "support/temp_home.h"
#include "support/wait_until.h"
#include "web/web_client.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <memory>

class Tloginf;

class QTableView;

// Clicks the cell of a grid that shows exactly this text; false when none does.
bool clickCell(QTableView *grid, const QString &text);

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
QList<QJsonObject> journalOf(const SimProcess &sim, const QString &action);
// An item of a journalled web request; "<missing>" when it has none.
QString journalItem(const QJsonObject &entry, const QString &name);
// The dispatch lines the store sent that start with this code, split into fields.
QList<QStringList> linesIn(const SimProcess &sim, const QString &code);
// All violations agency-sim noted in its journal.
QStringList journalViolations(const SimProcess &sim);

class MainSession {
public:
    explicit MainSession(const SimProcess &sim);
    ~MainSession();

    Tmainf &window() { return *window_; }
    FakeMessageBoxPresenter &boxes() { return boxes_; }
    MachineClock &clock() { return clock_; }
    // The store's tables, as the program keeps them in its working folder.
    Tdmf &tables() { return dm_; }

    // Shows the main window and waits for the login window of the login timer.
    Tloginf *waitForLoginWindow();
    // The whole login with the demo store's ID and password, through the login window;
    // true when the start finished and the dispatch link is up.
    bool login();
    // Closes the main window and waits for its closing notice.
    void close();

private:
    TempHome home_;
    FakeMessageBoxPresenter boxes_;
    Config config_;
    MachineClock clock_;
    Tdmf dm_;
    web::WebClient web_;
    FakeCredentialStore credentials_{false};
    FakeSystemClockSetter clockSetter_;
    bool held_ = false;
    FakeSingleInstance instance_{&held_};
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<Tmainf> window_;
    bool closed_ = false;
};
