/*
 * Builds the main window and runs its whole cycle: the constructor creates the timers, the layout,
 * the working parts and the start sequence, then wires the work buttons and the start's signals.
 * The first show prepares the session and the saved layouts and schedules an activation. The first
 * activation runs the update check, and a later one arms Timer1. Timer1 opens the login once, and
 * an accepted login hands over to StartSequence. A close event runs the close query and then the
 * close work, each only once, and the work buttons only act after an accepted login.
 */
#include "app/main_window.h"

#include "addresses/address_book_panel.h"
#include "addresses/address_import_launcher.h"
#include "addresses/address_requests.h"
#include "addresses/geo_conv.h"
#include "addresses/geocoding.h"
#include "addresses/map_panel.h"
#include "addresses/road_search_panel.h"
#include "app/login_dialog.h"
#include "app/minute_clock.h"
#include "app/password_verifier.h"
#include "app/startup_probe.h"
#include "app/startup_update.h"
#include "app/store_tools_bar.h"
#include "callerid/call_list_panel.h"
#include "core/backups.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "core/machine_info.h"
#include "core/paths.h"
#include "customers/customer_lists.h"
#include "customers/customer_management_dialog.h"
#include "history/delivery_history_dialog.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_panel.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "orders/submission_rules.h"
#include "platform/url_opener.h"
#include "settings/grid_layout_dialog.h"
#include "settings/grid_layouts.h"
#include "settings/setup_dialog.h"
#include "settings/store_info_dialog.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"
#include "update/launch_state.h"
#include "web/web_client.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QSysInfo>
#include <qcoro/qcorosignal.h>

namespace {

// The port number the constructor stores in dispatchPort_, which dispatchPort() returns.
const int kDispatchPort = 4040;

// Creates a named timer owned by the parent, with its interval set but not started, and returns it
// as a reference because the window holds references that live as long as the parent.
QTimer &MakeTimer(QObject *parent, const char *name, int intervalMs) {
    auto *t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setInterval(intervalMs);
    return *t;
}

// The minute clock is owned by the parent like the timers, so the window's reference stays valid
// for the window's lifetime.
MinuteClock &MakeMinuteClock(const Clock &clock, QObject *parent) {
    auto *c = new MinuteClock(clock, parent);
    c->setObjectName(QStringLiteral("VrClock1"));
    return *c;
}

} // namespace

// Members are built in header declaration order, not in list order: timers and minute clock, then
// session_ and mainSettings_, then layout_, then services_ (which keeps references to the session,
// layout and timers), then start_; moving services_ or start_ above what they take would hand them
// unbuilt parts.
MainWindow::MainWindow(AppContext &ctx, QWidget *parent)
    : QMainWindow(parent), ctx_(ctx), loginTimer_(MakeTimer(this, "Timer1", 1000)),
      // SendTimer1 drives the order submission, which connects its work to it.
      sendTimer_(MakeTimer(this, "SendTimer1", 1000)), minuteClock_(MakeMinuteClock(ctx.clock, this)), layout_(*this),
      services_(ctx, session_, layout_, *this, sendTimer_, minuteClock_),
      start_(ctx, session_, mainSettings_, layout_, services_, minuteClock_) {
    setObjectName(QStringLiteral("mainf"));
    baseCaption_ = QStringLiteral("퀸비 배달대행");
    setWindowTitle(baseCaption_);
    resize(1280, 760);
    // Timer1's timeout starts the login; Timer1Timer stops the timer, so it fires only once per
    // arming.
    connect(&loginTimer_, &QTimer::timeout, this, &MainWindow::Timer1Timer);

    // buildTools must come first: connectServices connects btn_messageshow, which is null until
    // buildTools creates it.
    buildTools();
    connectServices();
    connectStart();

    // Created: the dispatch port is fixed.
    dispatchPort_ = kDispatchPort;
    // "created" is the first entry of the cycle trace.
    step(QStringLiteral("created"));
}

MainWindow::~MainWindow() = default;

// Four of the seven timers belong to the working parts (three to the dispatch link, one to the
// deposit warning), so the struct holds references to them rather than copies.
MainWindow::CycleTimers MainWindow::timers() const {
    const DispatchController &link = services_.dispatch();
    return {loginTimer_,         sendTimer_,        link.socketConnTimer(),
            link.confirmTimer(), link.checkTimer(), services_.depositWarning().timer(),
            minuteClock_};
}

void MainWindow::buildTools() {
    // The store's work windows, in a row above the list; enabled once the login has been
    // accepted.
    QWidget *tools = &layout_.tools();
    // Each button starts disabled and is only enabled by workToolsReady; the returned pointer is
    // kept in the matching member.
    auto add = [this, tools](const QString &caption, const char *name, const QString &accessibleName) {
        auto *button = new QPushButton(caption, tools);
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(accessibleName);
        button->setEnabled(false);
        layout_.toolsRow().addWidget(button);
        return button;
    };
    btn_member = add(QStringLiteral("고객관리"), "btn_member", QStringLiteral("고객관리"));
    btn_delivery_log = add(QStringLiteral("완료현황"), "btn_delivery_log", QStringLiteral("완료현황"));
    btn_setup = add(QStringLiteral("설 정"), "btn_setup", QStringLiteral("설정"));
    btn_messageshow = add(QStringLiteral("메세지/공지"), "btn_messageshow", QStringLiteral("메세지/공지"));
    // The stretch after the four buttons keeps them packed at the left of the row.
    layout_.toolsRow().addStretch(1);
    // btn_messageshow is not connected here; connectServices links it to the message panel.
    connect(btn_setup, &QPushButton::clicked, this, &MainWindow::btn_setupClick);
    connect(btn_member, &QPushButton::clicked, this, &MainWindow::btn_memberClick);
    connect(btn_delivery_log, &QPushButton::clicked, this, &MainWindow::btn_delivery_logClick);

    // The support page, the VAN portal and the password change, at the status bar's end.
    browser_ = std::make_unique<DesktopUrlOpener>();
    // The default file chooser; dialogs take *files_ when they open, so a chooser set later with
    // setSaveFileChooser applies to every dialog opened afterwards.
    files_ = std::make_unique<DialogSaveFileChooser>();
    storeTools_ = new StoreToolsBar(ctx_.config, *browser_, this);
    connect(storeTools_, &StoreToolsBar::passwordChangeRequested, this, &MainWindow::openPasswordChange);
    statusBar()->addPermanentWidget(storeTools_);
}

void MainWindow::connectServices() {
    connect(&services_.list(), &DeliveryListPanel::layoutSettingsRequested, this, &MainWindow::openColumnLayout);
    connect(&services_.list(), &DeliveryListPanel::detailRequested, this, &MainWindow::openOrderDetail);
    connect(&services_.callList(), &CallListPanel::callRang, this, &MainWindow::announceRing);
    connect(&services_, &MainServices::frontRequested, this, &MainWindow::bringToFrontForMessage);
    MessagePanel *panel = &services_.messagePanel();
    connect(btn_messageshow, &QPushButton::clicked, panel, &MessagePanel::openPanel);
    // The message region follows the panel's open state. For example, closing the panel before the
    // login gives open=false and workToolsOn_=false, so the button stays disabled.
    connect(panel, &MessagePanel::openChanged, this, [this](bool open) {
        layout_.messageRegion().setVisible(open);
        if (open)
            layout_.messageRegion().raise();
        // Closed, the button opens it again; before the login it stays disabled.
        btn_messageshow->setEnabled(!open && workToolsOn_);
    });
}

void MainWindow::openColumnLayout() {
    // A new dialog for each request, deleted when it closes; open() shows it window-modal without
    // blocking this call.
    auto *dialog = new GridLayoutDialog(ctx_.dm.database(), &services_.listColumns(), nullptr, false, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::btn_memberClick() {
    // Only after an accepted login, and only one customer window at a time: the dialog is a child
    // of this window, so findChild finds an open one.
    if (session_.outcome != LoginOutcome::Accepted || findChild<CustomerManagementDialog *>())
        return;
    // The viewing of customer data is logged before the window opens, with the store id and the
    // local address.
    WriteSecurityLog(QStringLiteral("고객정보 열람"), session_.identity.storeid, localip_);
    auto *dialog =
        new CustomerManagementDialog(ctx_.dm, services_.alerts(), ctx_.clock, *files_, Paths::WorkDir(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // A chosen number of zero or less, or a number LoadCustomer cannot find, leaves the order
        // form untouched.
        const int chosen = dialog->chosenCustomer();
        if (chosen <= 0)
            return;
        const std::optional<CustomerForOrder> customer = LoadCustomer(ctx_.dm, chosen);
        if (!customer)
            return;
        const bool taken = services_.orderEntry().takeChosenCustomer({QString::number(customer->no), customer->tel1,
                                                                      customer->addr1, customer->addr2, customer->addr3,
                                                                      customer->memo, customer->x, customer->y});
        // The order form takes no customer while a request is on its way: it holds that request.
        if (!taken)
            messagebox::Info(QStringLiteral("고객관리"), kChosenCustomerNotTaken);
    });
    dialog->open();
}

void MainWindow::btn_delivery_logClick() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    // The history window gets a copy of these session values taken at click time; later session
    // changes do not reach an open history window.
    HistorySession values;
    values.storeid = session_.identity.storeid;
    values.centerip = session_.identity.centerip;
    values.centerid = session_.identity.centerid;
    values.logserver = session_.logserver;
    values.detailView1 = session_.terms.detailView1;
    auto *dialog =
        new DeliveryHistoryDialog(ctx_.dm.database(), ctx_.web, ctx_.clock, values, Paths::WorkDir(), *files_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::btn_setupClick() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    // The rider-message switch is read when the window opens.
    const bool riderMessages = services_.dispatchHandler().riderMessagesOn();
    auto *dialog = new SetupDialog(ctx_.dm.database(), services_.soundSample(), riderMessages, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    AddressImportLauncher *addressImport = &services_.addressImport();
    connect(dialog, &SetupDialog::passwordChangeRequested, this, &MainWindow::openPasswordChange);
    // An address import started from the settings runs through the launcher, and its
    // reloadAddressBook signal refreshes the open dialog's areas.
    connect(dialog, &SetupDialog::addressImportRequested, addressImport, &AddressImportLauncher::btn_address_loadClick);
    connect(addressImport, &AddressImportLauncher::reloadAddressBook, dialog, &SetupDialog::reloadAreas);
    connect(dialog, &SetupDialog::basicOptionsSaved, this, &MainWindow::applyBasicOptions);
    // Runs however the dialog is closed; the map, info panel and texts are set again from
    // mainSettings_, which applyBasicOptions may have changed on save.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Step H: what the settings changed takes effect in the main window.
        if (dialog->areasChanged())
            services_.addressBook().LoadAddressBook(ctx_.dm.database());
        MapPanel &map = services_.map();
        map.setMapEnabled(mainSettings_.mainForm.mapView);
        map.setStorePosition(session_.profile.position.x, session_.profile.position.y);
        map.MarkStore();
        layout_.placeInfoPanel(mainSettings_.mainForm.infoPanelAtBottom);
        services_.loadMessageTexts();
    });
    dialog->open();
}

// The options are stored in mainSettings_ first and then pushed to each part. The order entry's
// settings are read, changed and written back, so fields not set here keep their values.
void MainWindow::applyBasicOptions(const BasicOptions &options) {
    mainSettings_.sound = options.sound;
    mainSettings_.mainForm = options.mainForm;
    services_.soundPlayer().setSettings(mainSettings_.sound);
    services_.messages().setShowOnMessage(mainSettings_.mainForm.showOnMessage);
    OrderEntryPanel &orderEntry = services_.orderEntry();
    OrderEntrySettings entry = orderEntry.settings();
    entry.mapEnabled = mainSettings_.mainForm.mapView;
    entry.customerAutoLoad = mainSettings_.mainForm.customerAutoLoad;
    entry.memoAutoLoad = mainSettings_.mainForm.memoAutoLoad;
    orderEntry.setSettings(entry);
    const StoreProfile &profile = session_.profile;
    services_.roadSearch().setStoreScope(profile.sido, profile.gugun, mainSettings_.mainForm.regionPreset);
    // services_.detail() builds the detail window on first use, so saving options creates it if it
    // does not exist yet.
    services_.detail().setRoadSearchScope(profile.sido, profile.gugun, mainSettings_.mainForm.regionPreset);
    services_.detail().setCustomerAutoLoad(entry.customerAutoLoad, entry.memoAutoLoad);
}

void MainWindow::openPasswordChange() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    auto *dialog = new StoreInfoDialog(
        ctx_.web, {session_.identity.storeid, session_.identity.centerid, session_.storepass}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &StoreInfoDialog::passwordChanged, this, [this](const QString &password) {
        // The session password changes first. The local row's verifier is only replaced when a row
        // exists and the new verifier is not empty; otherwise the local row keeps its old value.
        session_.storepass = password;
        // The login without a connection follows the new password at once: the old one
        // must not open the program any more.
        const QSqlDatabase db = ctx_.dm.database();
        if (std::optional<StoreUserRow> user = ReadStoreUserRow(db)) {
            const QString verifier = PasswordVerifier::Make(password);
            if (!verifier.isEmpty()) {
                user->verifier = verifier;
                WriteStoreUserRow(db, *user);
            }
        }
    });
    dialog->open();
}

void MainWindow::announceRing() {
    // The task bar entry flashes until the window is used; the ring sounds when sounds are on.
    QApplication::alert(this);
    services_.soundPlayer().PlayEventSound(QStringLiteral("call_ring"));
}

void MainWindow::openOrderDetail(int row) {
    // Row must lie in the model's range: with 3 rows, only 0 to 2 pass. A detail window that is
    // already visible is not reopened.
    const QList<DeliveryList::Row> &rows = services_.list().model().rows();
    DeliveryDetailDialog &detail = services_.detail();
    if (session_.outcome != LoginOutcome::Accepted || row < 0 || row >= rows.size() || detail.isVisible())
        return;
    // A pre-check of the order entry still on its way would be answered into the detail
    // window: the detail waits until the submission has ended.
    if (services_.submission().state() != OrderSubmission::State::Idle) {
        // Shown for 1500 ms in the main alert window; the detail does not open.
        ShowEventAlert(&services_.alerts(), submission::kRequestCaption, submission::kSubmissionRunning, 1500);
        return;
    }
    // The rider-message switch is copied into the detail window each time it opens.
    detail.setRiderMessagesOn(services_.dispatchHandler().riderMessagesOn());
    detail.OpenOrderDetail(rows.at(row));
}

// The company prefix is added only when the profile has a company; the application version is
// always appended after " VER:".
void MainWindow::updateCaption() {
    QString caption = baseCaption_;
    if (!session_.profile.company.isEmpty())
        caption = session_.captionPrefix() + caption;
    const QString version = QCoreApplication::applicationVersion();
    setWindowTitle(caption + QStringLiteral(" VER:") + version);
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Only the first show restores the layout and runs onShown; later shows, such as the ones in
    // bringToFrontForMessage, skip both.
    if (!shownOnce_) {
        layout_.restore();
        shownOnce_ = true;
        onShown();
    }
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // Every activation calls onActivated; it decides by its own flags whether anything happens.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
}

void MainWindow::onShown() {
    // The history server's host before a login sets it, and the list display switches.
    session_.logserver = ctx_.config.host(QStringLiteral("history"));
    session_.terms.detailView1 = false;
    session_.terms.detailView2 = true;
    const QStringList addresses = LocalAddresses();
    // The first local address, or empty when there is none; it goes into the security log lines
    // and to start_.run.
    localip_ = addresses.isEmpty() ? QString() : addresses.first();

    const QDate today = ctx_.clock.today();
    // Old security logs and backups are pruned relative to today's date.
    PruneSecurityLogs(today);
    PruneBackups(today);
    layout_.deliveryStatus().clear();
    // A stable text that identifies the PC, sent with the login; empty when none.
    session_.pcserial = QString::fromLatin1(QSysInfo::machineUniqueId());
    // The minimized bit is removed, so bringToFrontForMessage never restores the window minimized.
    lastWindowState_ = windowState() & ~Qt::WindowMinimized;
    layout_.placeFloatingPanels();
    // The saved column layouts: the open-request list's widths now, the history rows for
    // the history window. A failure leaves the start widths. The rows a first start adds
    // (some fifty) are written together, not each as its own commit.
    {
        TablesTransaction layouts(ctx_.dm, {QStringLiteral("Setup")});
        ApplyMainLayout(ctx_.dm.database(), services_.listColumns());
        CreateHistoryLayout(ctx_.dm.database());
        layouts.commit();
    }
    updateCaption();
    step(QStringLiteral("shown"));
    // Activation normally follows the first show; where no window manager activates the
    // window (a kiosk session, a virtual display), the start must not hang on it.
    QTimer::singleShot(0, this, [this] {
        // If the window manager also activates the window, onActivated runs twice; the second call
        // finds updateRunning_ set and returns.
        activateWindow();
        onActivated();
    });
}

void MainWindow::onActivated() {
    // The first activation checks for a new version in the background; nothing else
    // starts until it is done. The login and the initialisation after it run once per run
    // of the program, so Timer1 is armed only before the first login.
    if (!updateChecked_) {
        updateChecked_ = true;
        runStartupUpdate();
        return;
    }
    // Nothing is armed while the update runs, after the login has started, or when Timer1 is
    // already counting.
    if (updateRunning_ || loginStarted_ || loginTimer_.isActive())
        return;
    // The coordinate converters are made once and released in closeQuery.
    if (!geoToTm128_) {
        geoToTm128_ = std::make_unique<GeoConverter>(GeoConverter::GeoToTm128());
        tm128ToGeo_ = std::make_unique<GeoConverter>(GeoConverter::Tm128ToGeo());
    }
    // Timer1 fires after 1000 ms; the trace then has "activated" after "shown".
    loginTimer_.start();
    step(QStringLiteral("activated"));
    ReportStartupStage(QStringLiteral("armed"));
}

QCoro::Task<> MainWindow::runStartupUpdate() {
    // The QPointer tells whether the window was destroyed while the update was awaited.
    QPointer<MainWindow> self(this);
    // The progress bar, the cancel button and StartupUpdate are created on the first run only and
    // kept for later runs.
    if (!pgb_update) {
        pgb_update = new QProgressBar(this);
        pgb_update->setObjectName(QStringLiteral("pgb_update"));
        pgb_update->setAccessibleName(QStringLiteral("업데이트 진행"));
        pgb_update->hide();
        statusBar()->addPermanentWidget(pgb_update);
        btn_update_cancel = new QPushButton(QStringLiteral("취소"), this);
        btn_update_cancel->setObjectName(QStringLiteral("btn_update_cancel"));
        btn_update_cancel->setAccessibleName(QStringLiteral("업데이트 취소"));
        btn_update_cancel->hide();
        statusBar()->addPermanentWidget(btn_update_cancel);
        startupUpdate_ = new StartupUpdate(ctx_.config, ctx_.singleInstance, this, pgb_update);
        startupUpdate_->setCancelButton(btn_update_cancel);
    }
    updateRunning_ = true;
    const StartupUpdate::Outcome outcome = co_await startupUpdate_->run(QCoreApplication::applicationVersion());
    // The window is gone: no member may be touched, so nothing more happens.
    if (!self)
        co_return;
    updateRunning_ = false;
    // A restart closes the window, which runs the close sequence; Timer1 is never armed.
    if (outcome == StartupUpdate::Outcome::Restart) {
        step(QStringLiteral("update restart"));
        close();
        co_return;
    }
    // Any other outcome calls onActivated again, which now passes its checks and arms Timer1.
    onActivated();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    layout_.windowResized();
    // The last state that is not minimized is kept for bringing the window back to the front.
    if (!(windowState() & Qt::WindowMinimized))
        lastWindowState_ = windowState();
}

void MainWindow::Timer1Timer() {
    ReportStartupStage(QStringLiteral("timer"));
    // Stopping first, and checking loginStarted_, keeps the login to one run even if the timer is
    // started again.
    loginTimer_.stop();
    if (loginStarted_)
        return;
    loginStarted_ = true;
    runLoginAndStart();
}

QCoro::Task<LoginOutcome> MainWindow::openLoginWindow() {
    QPointer<MainWindow> self(this);
    LoginServices services{ctx_.clock,
                           ctx_.web,
                           ctx_.dm.database(),
                           ctx_.credentials,
                           ctx_.clockSetter,
                           ctx_.singleInstance,
                           ctx_.loginSettingsFile};
    // The outcome is reset so that only the dialog can set it to Accepted; a dialog that ends
    // otherwise leaves None.
    session_.outcome = LoginOutcome::None;
    QPointer<LoginDialog> login = new LoginDialog(services, session_, this);
    // The dialog must outlive its finished signal for the await to resume safely; it is deleted
    // with deleteLater afterwards.
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    login->open();
    // The launcher of a self-updating install counts this version as good from here on.
    update::MarkReachedLogin(QCoreApplication::applicationFilePath());
    if (StartupProbeEnabled())
        QTimer::singleShot(0, [] { ReportStartupStage(QStringLiteral("login")); });
    // Waits until the dialog finishes. If the dialog is destroyed with its parent first, the
    // QPointer becomes null and the checks below cover it.
    co_await qCoro(login.data(), &QDialog::finished);
    if (login)
        login->deleteLater();
    // The window was destroyed while waiting: the outcome is None whatever the session held.
    if (!self)
        co_return LoginOutcome::None;
    co_return session_.outcome;
}

QCoro::Task<> MainWindow::runLoginAndStart() {
    QPointer<MainWindow> self(this);
    step(QStringLiteral("login"));
    // A runner set with setLoginRunner replaces the login dialog.
    const LoginOutcome outcome = loginRunner_ ? co_await loginRunner_(*this) : co_await openLoginWindow();
    if (!self)
        co_return;
    // A refused or abandoned login reports startupFinished(false) and closes the window; the start
    // sequence never runs.
    if (outcome != LoginOutcome::Accepted) {
        step(QStringLiteral("login refused"));
        emit startupFinished(false);
        close();
        co_return;
    }

    co_await start_.run(localip_);
}

void MainWindow::connectStart() {
    connect(&start_, &StartSequence::stepDone, this, &MainWindow::step);
    connect(&start_, &StartSequence::captionChanged, this, &MainWindow::updateCaption);
    // The store tools get the VAN company from the session, which the login has filled.
    connect(&start_, &StartSequence::loggedIn, this, [this] {
        storeTools_->setVanCompany(session_.vancompany);
        storeTools_->setLoggedIn(true);
    });
    // workToolsOn_ is also read by the message panel's openChanged handler, so the button follows
    // the panel only after this point.
    connect(&start_, &StartSequence::workToolsReady, this, [this] {
        btn_member->setEnabled(true);
        btn_delivery_log->setEnabled(true);
        btn_setup->setEnabled(true);
        workToolsOn_ = true;
        // The agency's notice may have opened the message panel.
        btn_messageshow->setEnabled(!services_.messagePanel().isOpen());
    });
    connect(&start_, &StartSequence::finished, this, [this] { emit startupFinished(true); });
}

void MainWindow::bringToFrontForMessage() {
    // Changing the window's flags hides it; it is shown again in its last state.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowState(lastWindowState_);
    show();
    raise();
    activateWindow();
    // The on-top hint is cleared again so the window does not stay above others; clearing it hides
    // the window again, hence the second show().
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
}

QCoro::Task<> MainWindow::waitForEndNotice() {
    // endNotice_ is only set by closeQuery. Without it this returns at once, and resetting it
    // means a second call does not await a spent task.
    if (endNotice_)
        co_await std::move(*endNotice_);
    endNotice_.reset();
}

void MainWindow::closeQuery() {
    // The deposit warning is stopped before anything else in the close.
    services_.depositWarning().timer().stop();
    { // the end notice to the maker's server; its answer is not awaited
        web::WebRequest request;
        request.action = web::ActionOf(web::Action::EndCompanyEdit);
        // The store id is sent in lower case.
        request.items = {{QStringLiteral("param1"), session_.identity.storeid.toLower()}};
        request.onError = [](const QString &, int) {}; // the notice's outcome is not read
        // The lambda captures nothing and takes the client and the request as parameters, which
        // are stored in the coroutine frame; captures would dangle once the temporary lambda is
        // destroyed.
        endNotice_.emplace([](web::WebClient &client, web::WebRequest r) -> QCoro::Task<> {
            co_await client.post(std::move(r));
        }(ctx_.web, std::move(request)));
    }
    geoToTm128_.reset();
    tm128ToGeo_.reset();
    step(QStringLiteral("close query"));
}

// Order: log line, dispatch link shutdown, all three cycle timers stopped, then the table backup
// dated today.
void MainWindow::closeWindow() {
    WriteSecurityLog(QStringLiteral("프로그램 종료"), session_.identity.storeid, localip_);
    services_.dispatch().shutdown();
    loginTimer_.stop();
    sendTimer_.stop();
    minuteClock_.stop();
    BackupTables(ctx_.clock.today());
    step(QStringLiteral("closed"));
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // The layout is flushed on every close event.
    layout_.flush();
    // Each flag makes its step run once per window. The first close event runs both steps and
    // emits closed; later close events are only accepted.
    if (!closeQueryDone_) {
        closeQueryDone_ = true;
        closeQuery();
    }
    if (!closeDone_) {
        closeDone_ = true;
        closeWindow();
        event->accept();
        emit closed();
        return;
    }
    event->accept();
}
