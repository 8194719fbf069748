#include "app/mainu.h"

#include "addresses/GeoConv.h"
#include "app/deposit_balance_label.h"
#include "app/loginu.h"
#include "app/main_dispatch_windows.h"
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "app/main_writeback_ports.h"
#include "app/minute_clock.h"
#include "dispatch/dispatch_writebacks.h"
#include "messaging/alert_window.h"
#include "messaging/delivery_labels.h"
#include "messaging/sound_player.h"
#include "app/order_form_bridge.h"
#include "addresses/address_book_panel.h"
#include "addresses/address_requests.h"
#include "addresses/geocoding.h"
#include "addresses/jusoreceiveu.h"
#include "addresses/road_search_panel.h"
#include "customers/safe_number.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "settings/grid_layouts.h"
#include "settings/gridviewu.h"
#include "store/message_box.h"
#include "app/startup_probe.h"
#include "store/backups.h"
#include "store/clock.h"
#include "store/dmu.h"
#include "store/GlobalModule.h"
#include "store/logs.h"
#include "web/web_client.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

const int kDispatchPort = 4040;

QTimer *makeTimer(QObject *parent, const char *name, int intervalMs, bool singleShot = false) {
    auto *t = new QTimer(parent);
    t->setObjectName(QLatin1String(name));
    t->setInterval(intervalMs);
    t->setSingleShot(singleShot);
    return t;
}

// The status panels keep the agency's markup, whose font size is in points and whose
// colours are named as the original status bar names them; Qt's rich text reads size as
// a 1-7 scale, so the markup is translated for display.
QString statusDisplayMarkup(const QString &markup) {
    QString html = markup;
    html.replace(QRegularExpression(QStringLiteral("size=\\\"(\\d+)\\\"")), QStringLiteral("style=\"font-size:\\1pt\""));
    html.replace(QStringLiteral("\"clBlue\""), QStringLiteral("\"#0000ff\""));
    html.replace(QStringLiteral("\"clRed\""), QStringLiteral("\"#ff0000\""));
    return html;
}

// A titled region that a subsystem's panel fills.
QGroupBox *makeRegion(QWidget *parent, const char *name, const QString &title) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    new QVBoxLayout(box);
    return box;
}

} // namespace

Tmainf::Tmainf(AppContext &ctx, QWidget *parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("mainf"));
    baseCaption_ = QStringLiteral("퀸비 배달대행");
    setWindowTitle(baseCaption_);
    resize(1280, 760);

    Timer1 = makeTimer(this, "Timer1", 1000);
    SendTimer1 = makeTimer(this, "SendTimer1", 1000);
    VrClock1 = new MinuteClock(ctx_.clock, this);
    VrClock1->setObjectName(QStringLiteral("VrClock1"));
    connect(Timer1, &QTimer::timeout, this, &Tmainf::Timer1Timer);
    // SendTimer1 drives the order submission, which connects its work to it.

    buildRegions();
    buildDispatch();
    buildPanels();

    // Created: the dispatch port is fixed.
    dispatchPort_ = kDispatchPort;
    step(QStringLiteral("created"));
}

Tmainf::~Tmainf() = default;

void Tmainf::buildRegions() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnl_main"));
    auto *outer = new QVBoxLayout(central);

    auto *split = new QSplitter(Qt::Vertical, central);
    split->setObjectName(QStringLiteral("Splitter1"));
    QGroupBox *listRegion = makeRegion(split, "pnl_delivery_list", QStringLiteral("배달요청 목록"));
    deliveryList_ = new DeliveryListPanel(ctx_.clock, listRegion);
    listRegion->layout()->addWidget(deliveryList_);
    const auto &named = DeliveryList::namedColumns();
    mainLayout_ = std::make_unique<TableViewLayoutTarget>(deliveryList_->grid(), QList<int>(named.begin(), named.end()));
    // The column-layout window, over the list it was opened from.
    connect(deliveryList_, &DeliveryListPanel::layoutSettingsRequested, this, [this] {
        auto *dialog = new Tgridviewf(ctx_.dm.database(), mainLayout_.get(), nullptr, false, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // The order detail window is not part of this build: a double-click on a request and
    // "자세히보기" (detailRequested) open nothing yet.
    split->addWidget(listRegion);

    auto *orderArea = new QWidget(split);
    orderArea->setObjectName(QStringLiteral("pnl_order_area"));
    auto *orderRow = new QHBoxLayout(orderArea);
    auto *orderColumn = new QWidget(orderArea);
    orderAreaLayout_ = new QVBoxLayout(orderColumn);
    orderAreaLayout_->setContentsMargins(0, 0, 0, 0);
    pnl_main_info1 = makeRegion(orderColumn, "pnl_main_info1", QStringLiteral("전화 / 금액"));
    orderAreaLayout_->addWidget(pnl_main_info1);
    orderAreaLayout_->addWidget(makeRegion(orderColumn, "pnl_order", QStringLiteral("배달요청 입력")), 1);
    orderRow->addWidget(orderColumn, 2);
    orderRow->addWidget(makeRegion(orderArea, "pnl_address", QStringLiteral("주소록")), 3);
    auto *side = new QWidget(orderArea);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(makeRegion(side, "pnl_calllist", QStringLiteral("전화 수신")), 1);
    sideLayout->addWidget(makeRegion(side, "pnl_map", QStringLiteral("지도")), 1);
    orderRow->addWidget(side, 2);
    split->addWidget(orderArea);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    outer->addWidget(split);

    auto *infoRow = new QHBoxLayout();
    lbl_delivery_status = new QLabel(central);
    lbl_delivery_status->setObjectName(QStringLiteral("lbl_delivery_status"));
    infoRow->addWidget(lbl_delivery_status, 1);
    lbl_delivery_state = new DeliveryStateLabel(central);
    lbl_delivery_state->setObjectName(QStringLiteral("lbl_delivery_state"));
    lbl_delivery_state->setDelay(QStringLiteral("0"));
    infoRow->addWidget(lbl_delivery_state);
    // The caption and the amount both ask for the balance.
    auto *deposit = new DepositBalanceLabel(central);
    lbl_delivery_money = deposit->amount();
    connect(deposit, &DepositBalanceLabel::balanceRequested, this, [this] { dispatch_->requestBalance(); });
    infoRow->addWidget(deposit);
    outer->addLayout(infoRow);
    setCentralWidget(central);

    // Floating panels over the window, hidden until used.
    pnl_message = makeRegion(central, "pnl_message", QStringLiteral("메세지"));
    pnl_message->setAutoFillBackground(true);
    pnl_message->hide();
    pnl_juso = makeRegion(central, "pnl_juso", QStringLiteral("도로명 주소 찾기"));
    pnl_juso->setAutoFillBackground(true);
    pnl_juso->hide();

    statusPanel1_ = new QLabel(this);
    statusPanel1_->setObjectName(QStringLiteral("StatusBar1_panel1"));
    statusPanel2_ = new QLabel(this);
    statusPanel2_->setObjectName(QStringLiteral("StatusBar1_panel2"));
    statusPanel3_ = new QLabel(this);
    statusPanel3_->setObjectName(QStringLiteral("StatusBar1_panel3"));
    for (QLabel *l : {statusPanel1_, statusPanel2_, statusPanel3_})
        l->setTextFormat(Qt::RichText);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(statusPanel1_, 1);
    statusBar()->addWidget(statusPanel2_, 1);
    statusBar()->addWidget(statusPanel3_, 2);
}

void Tmainf::buildDispatch() {
    // The keep-alive pass and the minute tick read the open requests from the list.
    dispatch_ = std::make_unique<DispatchController>(ctx_.clock, &deliveryList_->model(), this);
    SocketConn = &dispatch_->socketConnTimer();
    SocketConn->setObjectName(QStringLiteral("SocketConn"));
    ConfirmTimer = &dispatch_->confirmTimer();
    ConfirmTimer->setObjectName(QStringLiteral("ConfirmTimer"));
    CheckTimer1 = &dispatch_->checkTimer();
    CheckTimer1->setObjectName(QStringLiteral("CheckTimer1"));
    AdvAlertWindow1 = new EventAlertWindow(QStringLiteral("AdvAlertWindow1"), this);
    alter_server = new EventAlertWindow(QStringLiteral("alter_server"), this);
    depositWarning_ = new DepositWarning(AdvAlertWindow1, this);
    MapTimer1 = &depositWarning_->timer();
    MapTimer1->setObjectName(QStringLiteral("MapTimer1"));
    dispatchWindows_ = std::make_unique<MainDispatchWindows>(
        MainDispatchLabels{lbl_delivery_money, lbl_delivery_status}, ctx_.clockSetter);
    dispatchWindows_->setAlertWindow(AdvAlertWindow1);
    soundOutput_ = new QtSoundOutput(this);
    soundPlayer_ = std::make_unique<EventSoundPlayer>(*soundOutput_);
    writeBackPorts_ = std::make_unique<MainWriteBackPorts>(*deliveryList_, *soundPlayer_, alter_server);
    DispatchController *link = dispatch_.get();
    writeBacks_ = std::make_unique<DispatchWriteBackRunner>(
        WriteBackSession{}, DispatchWriteBackRunner::posterFor(ctx_.web),
        [link](const QString &line) { return link->send(line); }, *writeBackPorts_, *writeBackPorts_,
        *writeBackPorts_, &ctx_.dm);
    dispatchHandler_ = std::make_unique<DispatchLineHandler>(*dispatch_, ctx_.clock, *dispatchWindows_,
                                                             writeBacks_.get(), ctx_.config.setSystemClock());
    dispatch_->setHandler(dispatchHandler_.get());
    connect(dispatch_.get(), &DispatchController::linkStatusChanged, this, &Tmainf::updateLinkStatus);
    // Status changes sent while the link was down would be missed: the list is reloaded whole.
    connect(dispatch_.get(), &DispatchController::reloadListRequested, this,
            [this] { QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {}); });
    connect(VrClock1, &MinuteClock::minuteChanged, this, [this] {
        deliveryList_->UpdateElapsedMinutes();
        orderEntry_->UpdateArrivalDisplay();
        dispatch_->minuteTick();
        updateLinkStatus();
    });
}

void Tmainf::buildPanels() {
    geocoder_ = std::make_unique<Geocoder>(ctx_.config);
    orderPort_ = std::make_unique<MainOrderDispatchPort>(*dispatch_);
    auto *orderRegion = findChild<QWidget *>(QStringLiteral("pnl_order"));
    orderEntry_ = new OrderEntryPanel(ctx_.clock, orderPort_.get(), geocoder_.get(), orderRegion);
    orderRegion->layout()->addWidget(orderEntry_);
    dispatchWindows_->setOrderEntry(orderEntry_);

    safeNumbers_ = std::make_unique<SafeNumberService>(ctx_.config, ctx_.clock);
    submission_ = new OrderSubmission(*orderEntry_, *orderPort_, *SendTimer1, ctx_.clock, this);
    submission_->setWebClient(&ctx_.web);
    submission_->setSafeNumbers(safeNumbers_.get());
    submission_->setTables(&ctx_.dm);
    DispatchController *link = dispatch_.get();
    OrderEntryPanel *entry = orderEntry_;
    submission_->setOrderWaitSource([link, entry] { return link->orderWait() || entry->addressLookupPending(); });
    submission_->setRequestRows(&deliveryList_->model());
    connect(orderEntry_, &OrderEntryPanel::submissionRequested, submission_, &OrderSubmission::StartSubmission);
    connect(SendTimer1, &QTimer::timeout, submission_, &OrderSubmission::SendTimerTick);
    connect(dispatch_.get(), &DispatchController::submissionStopped, submission_, &OrderSubmission::onLinkLost);
    connect(submission_, &OrderSubmission::depositChanged, lbl_delivery_money, &QLabel::setText);
    connect(submission_, &OrderSubmission::lowDepositWarningRequested, this,
            [this] { depositWarning_->start(lbl_delivery_money->text()); });
    connect(submission_, &OrderSubmission::serverAlertRequested, this,
            [this](const QString &text, int ms) { ShowEventAlert(alter_server, QStringLiteral("배달요청요청"), text, ms); });
    connect(submission_, &OrderSubmission::submitted, this, [this](const QString &) {
        QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {});
    });
    dispatchWindows_->setSubmission(submission_);

    addressTarget_ = std::make_unique<MainAddressTarget>(*this, *orderEntry_, *dispatch_, *SendTimer1);
    auto *addressRegion = findChild<QWidget *>(QStringLiteral("pnl_address"));
    addressBook_ = new AddressBookPanel(addressRegion);
    addressRegion->layout()->addWidget(addressBook_);
    addressBook_->setTarget(addressTarget_.get());
    // The address import: an empty book opens it, and a finished import reloads the book.
    addressImport_ = new AddressImportLauncher(
        ctx_.web, [this] { return ctx_.dm.database(); }, [this] { return session_.identity.centerid; }, this);
    addressTarget_->setImportStarter([this] { addressImport_->btn_address_loadClick(); });
    connect(addressImport_, &AddressImportLauncher::reloadAddressBook, this,
            [this] { addressBook_->LoadAddressBook(ctx_.dm.database()); });

    roadSearch_ = new RoadSearchPanel(ctx_.config, pnl_juso);
    pnl_juso->layout()->addWidget(roadSearch_);
    roadSearch_->setPanelHost(pnl_juso);
    roadSearch_->setTarget(addressTarget_.get());
    connect(orderEntry_, &OrderEntryPanel::roadSearchCleared, roadSearch_,
            [this] { roadSearch_->setSearchText(QString()); });
}

void Tmainf::updateLinkStatus() {
    statusPanel2_->setText(DispatchController::statusText(dispatch_->linkStatus(), ctx_.clock.now()));
}

void Tmainf::placeFloatingPanels() {
    const int top = height() >= 768 || !shownOnce_ ? 80 : 0;
    pnl_message->setGeometry(45, top, qMax(0, width() - 110), 580);
    pnl_juso->setGeometry(12, 249, 800, 200);
}

void Tmainf::placeInfoPanel(bool atBottom) {
    orderAreaLayout_->removeWidget(pnl_main_info1);
    if (atBottom)
        orderAreaLayout_->addWidget(pnl_main_info1);
    else
        orderAreaLayout_->insertWidget(0, pnl_main_info1);
}

void Tmainf::updateCaption() {
    QString caption = baseCaption_;
    if (!session_.profile.company.isEmpty())
        caption = session_.captionPrefix() + caption;
    const QString version = QCoreApplication::applicationVersion();
    setWindowTitle(caption + QStringLiteral(" VER:") + version);
}

void Tmainf::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        onShown();
    }
}

void Tmainf::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
}

void Tmainf::onShown() {
    // The history server's host before a login sets it, and the list display switches.
    session_.logserver = ctx_.config.host(QStringLiteral("history"));
    session_.switches.detailView1 = false;
    session_.switches.detailView2 = true;
    const QStringList addresses = LocalAddresses();
    localip_ = addresses.isEmpty() ? QString() : addresses.first();

    const QDate today = ctx_.clock.today();
    PruneSecurityLogs(today);
    PruneBackups(today);
    lbl_delivery_status->clear();
    // A stable text that identifies the PC, sent with the login; empty when none.
    session_.pcserial = QString::fromLatin1(QSysInfo::machineUniqueId());
    lastWindowState_ = windowState() & ~Qt::WindowMinimized;
    placeFloatingPanels();
    // The saved column layouts: the open-request list's widths now, the history rows for
    // the history window. A failure leaves the start widths.
    ApplyMainLayout(ctx_.dm.database(), *mainLayout_);
    CreateHistoryLayout(ctx_.dm.database());
    updateCaption();
    step(QStringLiteral("shown"));
    // Activation normally follows the first show; where no window manager activates the
    // window (a kiosk session, a virtual display), the start must not hang on it.
    QTimer::singleShot(0, this, [this] {
        activateWindow();
        onActivated();
    });
}

void Tmainf::onActivated() {
    // Updates are not checked yet: every activation takes the "no new version" path.
    // The login and the initialisation after it run once per run of the program, so
    // Timer1 is armed only before the first login.
    if (loginStarted_ || Timer1->isActive())
        return;
    if (!geoToTm128_) {
        geoToTm128_ = std::make_unique<TGeoConv>(TGeoConv::GeoToTm128());
        tm128ToGeo_ = std::make_unique<TGeoConv>(TGeoConv::Tm128ToGeo());
    }
    Timer1->start();
    step(QStringLiteral("activated"));
    ReportStartupStage(QStringLiteral("armed"));
}

void Tmainf::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    placeFloatingPanels();
    if (!(windowState() & Qt::WindowMinimized))
        lastWindowState_ = windowState();
}

void Tmainf::Timer1Timer() {
    Timer1->stop();
    if (loginStarted_)
        return;
    loginStarted_ = true;
    runLoginAndStart();
}

QCoro::Task<LoginOutcome> Tmainf::openLoginWindow() {
    QPointer<Tmainf> self(this);
    LoginServices services{ctx_.clock,        ctx_.web,          ctx_.dm.database(),
                           ctx_.credentials,  ctx_.clockSetter,  ctx_.singleInstance,
                           ctx_.loginSettingsFile};
    session_.outcome = LoginOutcome::None;
    QPointer<Tloginf> login = new Tloginf(services, session_, this);
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    login->open();
    if (StartupProbeEnabled())
        QTimer::singleShot(0, [] { ReportStartupStage(QStringLiteral("login")); });
    co_await qCoro(login.data(), &QDialog::finished);
    if (login)
        login->deleteLater();
    if (!self)
        co_return LoginOutcome::None;
    co_return session_.outcome;
}

QCoro::Task<> Tmainf::runLoginAndStart() {
    QPointer<Tmainf> self(this);
    step(QStringLiteral("login"));
    const LoginOutcome outcome = loginRunner_ ? co_await loginRunner_(*this) : co_await openLoginWindow();
    if (!self)
        co_return;
    if (outcome != LoginOutcome::Accepted) {
        step(QStringLiteral("login refused"));
        emit startupFinished(false);
        close();
        co_return;
    }

    const StoreIdentity &identity = session_.identity;
    StoreProfile &profile = session_.profile;
    WriteSecurityLog(QStringLiteral("프로그램 실행"), identity.storeid, localip_);
    step(QStringLiteral("security log"));
    dispatchHandler_->resetForLogin();
    VrClock1->start();
    geocodeKey_ = ctx_.config.geocodeKey();
    updateCaption();
    if (!session_.centertel.isEmpty())
        statusPanel1_->setText(statusDisplayMarkup(StatusPanelMarkup(session_.centertel)));
    if (!session_.deliverybankinfo.isEmpty())
        statusPanel3_->setText(statusDisplayMarkup(StatusPanelMarkup(session_.deliverybankinfo)));
    orderEntry_->setStarted(true);
    // The notice box of the message panel belongs to the messaging panel, which is not
    // part of this build.

    ctx_.dm.UpgradeTables();
    step(QStringLiteral("upgrade tables"));
    const QSqlDatabase db = ctx_.dm.database();
    mainSettings_ = LoadMainSettings(db);
    if (mainSettings_.storePositionFromRow)
        profile.position = mainSettings_.storePosition;
    soundPlayer_->setSettings(mainSettings_.sound);
    step(QStringLiteral("main settings"));
    placeInfoPanel(mainSettings_.mainForm.infoPanelAtBottom);

    roadSearch_->setStoreScope(profile.sido, profile.gugun, mainSettings_.mainForm.regionPreset);
    // The map panel is not part of this build. The agency's lot-number changes are applied
    // in the background; the book is read again once they are in.
    QCoro::connect(ApplyAddressChanges(ctx_.web, db, identity.centerid), this, [this](int applied) {
        if (applied > 0)
            addressBook_->LoadAddressBook(ctx_.dm.database());
    });
    addressBook_->LoadAddressBook(db);
    step(QStringLiteral("address book"));
    // The list's elapsed-minutes column is shown and kept current when the agency asks
    // for it.
    deliveryList_->setDetailView2(session_.switches.detailView2 ? QStringLiteral("1") : QStringLiteral("0"));
    if (session_.switches.detailView2)
        deliveryList_->showElapsedColumn();

    // The dispatch connection to the store's centre; a failure is left to SocketConn.
    dispatch_->setSession(DispatchSession{identity.storeid, identity.terminalid, identity.centerip,
                                          session_.schedule},
                          ctx_.config);
    writeBacks_->setSession(WriteBackSession{identity.storeid, identity.centerid});
    dispatch_->connectDispatch();
    step(QStringLiteral("dispatch connect"));

    // The store's position: one from the login (or kept from an earlier one) is written
    // to the settings row; without one the store's own address is geocoded, so that the
    // distances of the orders can be worked out.
    const StoreCoordinates position = co_await StorePositionAtLogin(
        *geocoder_, db, profile.position.x, profile.position.y, profile.addr1, profile.addr2);
    if (!self)
        co_return;
    profile.position = StorePosition{position.x, position.y};
    step(QStringLiteral("store position"));

    co_await LoadCenterInfo(ctx_.web, session_, QPointer<QObject>(this));
    if (!self)
        co_return;
    step(QStringLiteral("center info"));
    // The open requests are loaded in the background; the list fills when they arrive.
    deliveryList_->setWebClient(&ctx_.web);
    deliveryList_->setTables(db);
    deliveryList_->setStore(identity.storeid, identity.centerid);
    QCoro::connect(deliveryList_->LoadDeliveryList(QString()), this, [] {});
    // The message history is loaded by the message panel, which is not part of this
    // build. The ready-made message texts are read here.
    agencyTexts_ = ReadMessageTemplates(db, MessageList::Agency);
    riderTexts_ = ReadMessageTemplates(db, MessageList::Rider);

    OrderEntrySettings entry;
    entry.storeid = identity.storeid;
    entry.terminalid = identity.terminalid;
    entry.comktmx = profile.position.x;
    entry.comktmy = profile.position.y;
    entry.arriveminute = session_.arriveMinutes;
    entry.sendtype1 = session_.sendtype1;
    entry.sendtype2 = session_.sendtype2;
    entry.vanzcode = session_.vanzcode;
    entry.arriveMinus5 = session_.switches.arriveMinus5;
    entry.mapEnabled = mainSettings_.mainForm.mapView;
    orderEntry_->setSettings(entry);
    SubmissionStore store;
    store.info = DispatchStoreInfo{identity.storeid, identity.terminalid, profile.company, profile.tel1,
                                   profile.addr1,    profile.addr2,      profile.addr3,   profile.position.x,
                                   profile.position.y};
    store.centerid = identity.centerid;
    store.arriveminute = session_.arriveMinutes;
    store.sendtype1 = session_.sendtype1;
    submission_->setStore(store);
    step(QStringLiteral("order entry"));

    ConfirmTimer->setInterval(DispatchController::kFirstKeepAliveMs);
    ConfirmTimer->start();
    step(QStringLiteral("keep-alive started"));
    emit startupFinished(true);
}

QCoro::Task<> Tmainf::waitForEndNotice() {
    if (endNotice_)
        co_await std::move(*endNotice_);
    endNotice_.reset();
}

void Tmainf::closeQuery() {
    MapTimer1->stop();
    const web::WebAction *action = web::findAction(QStringLiteral("endcompanyedit"));
    if (action) {
        web::WebRequest request;
        request.action = *action;
        request.items = {{QStringLiteral("param1"), session_.identity.storeid.toLower()}};
        request.onError = [](const QString &, int) {}; // the notice's outcome is not read
        endNotice_.emplace([](web::WebClient &client, web::WebRequest r) -> QCoro::Task<> {
            co_await client.post(std::move(r));
        }(ctx_.web, std::move(request)));
    }
    geoToTm128_.reset();
    tm128ToGeo_.reset();
    step(QStringLiteral("close query"));
}

void Tmainf::closeWindow() {
    WriteSecurityLog(QStringLiteral("프로그램 종료"), session_.identity.storeid, localip_);
    dispatch_->shutdown();
    Timer1->stop();
    SendTimer1->stop();
    VrClock1->stop();
    BackupTables(ctx_.clock.today());
    step(QStringLiteral("closed"));
}

void Tmainf::closeEvent(QCloseEvent *event) {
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
