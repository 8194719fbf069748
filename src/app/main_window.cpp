#include "app/main_window.h"

#include "update/launch_state.h"

#include "addresses/geo_conv.h"
#include "addresses/map_panel.h"
#include "map/webengine_map_view.h"
#include "callerid/call_list_panel.h"
#include "customers/customer_lists.h"
#include "history/delivery_history_dialog.h"
#include "messaging/event_sound_sample.h"
#include "settings/setup_dialog.h"
#include "customers/customer_management_dialog.h"
#include "ui_common/save_file_chooser.h"
#include "callerid/caller_id_choice.h"
#include "callerid/caller_id_source.h"
#include "app/deposit_balance_label.h"
#include "app/login_dialog.h"
#include "app/main_dispatch_windows.h"
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "app/main_writeback_ports.h"
#include "app/minute_clock.h"
#include "core/settings_rows.h"
#include "app/password_verifier.h"
#include "dispatch/dispatch_writebacks.h"
#include "ui_common/alert_window.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_center.h"
#include "messaging/message_panel.h"
#include "messaging/sound_player.h"
#include "app/main_order_dispatch_port.h"
#include "addresses/address_book_panel.h"
#include "addresses/address_requests.h"
#include "addresses/geocoding.h"
#include "addresses/address_import_launcher.h"
#include "addresses/road_search_panel.h"
#include "customers/safe_number.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_list_panel.h"
#include "orders/rider_message_sender.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "orders/pending_dispatches.h"
#include "orders/submission_rules.h"
#include "settings/grid_layouts.h"
#include "settings/grid_layout_dialog.h"
#include "ui_common/message_box.h"
#include "app/startup_probe.h"
#include "app/startup_update.h"
#include "app/store_tools_bar.h"
#include "platform/url_opener.h"
#include "settings/store_info_dialog.h"
#include "core/backups.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/machine_info.h"
#include "core/logs.h"
#include "core/paths.h"
#include "web/web_client.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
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

// A titled region that a subsystem's panel fills. A region shown without its title (its
// panel shows what it is) still carries the title as its name for screen readers.
QGroupBox *makeRegion(QWidget *parent, const char *name, const QString &title, bool titled = true) {
    auto *box = new QGroupBox(titled ? title : QString(), parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(title);
    // Narrow margins: on a low screen every pixel of height goes to the panels.
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(3, 2, 3, 3);
    layout->setSpacing(2);
    return box;
}

} // namespace

namespace {

// The order detail's rider message goes out through the message center, which sends it
// over the dispatch link and adds it to the rider-message view.
class MessageCenterRiderSender : public RiderMessageSender {
public:
    explicit MessageCenterRiderSender(MessageCenter &messages) : messages_(messages) {}
    bool send(const QString &text, const QString &riderPhone) override {
        return messages_.SendRiderMessage(text, riderPhone);
    }

private:
    MessageCenter &messages_;
};

} // namespace

MainWindow::MainWindow(AppContext &ctx, QWidget *parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("mainf"));
    baseCaption_ = QStringLiteral("퀸비 배달대행");
    setWindowTitle(baseCaption_);
    resize(1280, 760);

    loginTimer_ = makeTimer(this, "Timer1", 1000);
    sendTimer_ = makeTimer(this, "SendTimer1", 1000);
    minuteClock_ = new MinuteClock(ctx_.clock, this);
    minuteClock_->setObjectName(QStringLiteral("VrClock1"));
    connect(loginTimer_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    // sendTimer_ drives the order submission, which connects its work to it.

    buildRegions();
    buildDispatch();
    buildPanels();
    buildCallerId();
    buildMessaging();
    buildOrderDetail();

    // Created: the dispatch port is fixed.
    dispatchPort_ = kDispatchPort;
    step(QStringLiteral("created"));
}

MainWindow::~MainWindow() = default;

MainWindow::CycleTimers MainWindow::timers() const {
    return {*loginTimer_,          *sendTimer_, dispatch_->socketConnTimer(), dispatch_->confirmTimer(),
            dispatch_->checkTimer(), depositWarning_->timer(), *minuteClock_};
}

QWidget *MainWindow::buildTools(QWidget *parent) {
    // The store's work windows, in a row above the list.
    auto *tools = new QWidget(parent);
    tools->setObjectName(QStringLiteral("pnl_work_tools"));
    tools->setAccessibleName(QStringLiteral("업무"));
    auto *row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(2);
    btn_member = new QPushButton(QStringLiteral("고객관리"), tools);
    btn_member->setObjectName(QStringLiteral("btn_member"));
    btn_member->setAccessibleName(QStringLiteral("고객관리"));
    btn_member->setEnabled(false); // until the login has been accepted
    row->addWidget(btn_member);
    btn_delivery_log = new QPushButton(QStringLiteral("완료현황"), tools);
    btn_delivery_log->setObjectName(QStringLiteral("btn_delivery_log"));
    btn_delivery_log->setAccessibleName(QStringLiteral("완료현황"));
    btn_delivery_log->setEnabled(false); // until the login has been accepted
    row->addWidget(btn_delivery_log);
    btn_setup = new QPushButton(QStringLiteral("설 정"), tools);
    btn_setup->setObjectName(QStringLiteral("btn_setup"));
    btn_setup->setAccessibleName(QStringLiteral("설정"));
    btn_setup->setEnabled(false); // until the login has been accepted
    row->addWidget(btn_setup);
    btn_messageshow = new QPushButton(QStringLiteral("메세지/공지"), tools);
    btn_messageshow->setObjectName(QStringLiteral("btn_messageshow"));
    btn_messageshow->setAccessibleName(QStringLiteral("메세지/공지"));
    btn_messageshow->setEnabled(false); // until the login has been accepted
    row->addWidget(btn_messageshow);
    row->addStretch(1);
    connect(btn_setup, &QPushButton::clicked, this, &MainWindow::btn_setupClick);
    connect(btn_member, &QPushButton::clicked, this, &MainWindow::btn_memberClick);
    connect(btn_delivery_log, &QPushButton::clicked, this, &MainWindow::btn_delivery_logClick);
    return tools;
}

void MainWindow::btn_memberClick() {
    if (session_.outcome != LoginOutcome::Accepted || findChild<CustomerManagementDialog *>())
        return;
    WriteSecurityLog(QStringLiteral("고객정보 열람"), session_.identity.storeid, localip_);
    auto *dialog = new CustomerManagementDialog(ctx_.dm, *AdvAlertWindow1, ctx_.clock, *files_, Paths::workDir(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        const int chosen = dialog->chosenCustomer();
        if (chosen <= 0)
            return;
        const std::optional<CustomerForOrder> customer = LoadCustomer(ctx_.dm, chosen);
        if (!customer)
            return;
        const bool taken = orderEntry_->takeChosenCustomer({QString::number(customer->no), customer->tel1,
                                                            customer->addr1, customer->addr2, customer->addr3,
                                                            customer->memo, customer->x, customer->y});
        // The order form takes no customer while a request is on its way: it holds that request.
        if (!taken)
            messagebox::info(QStringLiteral("고객관리"), kChosenCustomerNotTaken);
    });
    dialog->open();
}

void MainWindow::btn_delivery_logClick() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    HistorySession values;
    values.storeid = session_.identity.storeid;
    values.centerip = session_.identity.centerip;
    values.centerid = session_.identity.centerid;
    values.logserver = session_.logserver;
    values.detailView1 = session_.switches.detailView1;
    auto *dialog =
        new DeliveryHistoryDialog(ctx_.dm.database(), ctx_.web, ctx_.clock, values, Paths::workDir(), *files_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::btn_setupClick() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    const bool riderMessages = dispatchHandler_->riderMessageSwitch() == QLatin1String("1");
    auto *dialog = new SetupDialog(ctx_.dm.database(), *soundSample_, riderMessages, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SetupDialog::passwordChangeRequested, this, &MainWindow::openPasswordChange);
    connect(dialog, &SetupDialog::addressImportRequested, addressImport_, &AddressImportLauncher::btn_address_loadClick);
    connect(addressImport_, &AddressImportLauncher::reloadAddressBook, dialog, &SetupDialog::reloadAreas);
    connect(dialog, &SetupDialog::basicOptionsSaved, this, &MainWindow::applyBasicOptions);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Step H: what the settings changed takes effect in the main window.
        if (dialog->areasChanged())
            addressBook_->LoadAddressBook(ctx_.dm.database());
        map_->setMapEnabled(mainSettings_.mainForm.mapView);
        map_->setStorePosition(session_.profile.position.x, session_.profile.position.y);
        map_->MarkStore();
        placeInfoPanel(mainSettings_.mainForm.infoPanelAtBottom);
        LoadMessageTexts();
    });
    dialog->open();
}

void MainWindow::applyBasicOptions(const BasicOptions &options) {
    mainSettings_.sound = options.sound();
    mainSettings_.mainForm = options.flags();
    soundPlayer_->setSettings(mainSettings_.sound);
    messages_->setShowOnMessage(mainSettings_.mainForm.showOnMessage);
    OrderEntrySettings entry = orderEntry_->settings();
    entry.mapEnabled = mainSettings_.mainForm.mapView;
    entry.customerAutoLoad = mainSettings_.mainForm.customerAutoLoad;
    entry.memoAutoLoad = mainSettings_.mainForm.memoAutoLoad;
    orderEntry_->setSettings(entry);
    roadSearch_->setStoreScope(session_.profile.sido, session_.profile.gugun, mainSettings_.mainForm.regionPreset);
    detail_->setRoadSearchScope(session_.profile.sido, session_.profile.gugun, mainSettings_.mainForm.regionPreset);
    detail_->setCustomerAutoLoad(entry.customerAutoLoad, entry.memoAutoLoad);
}

void MainWindow::LoadMessageTexts() {
    const QSqlDatabase db = ctx_.dm.database();
    agencyTexts_ = ReadMessageTemplates(db, MessageList::Agency);
    riderTexts_ = ReadMessageTemplates(db, MessageList::Rider);
    // The message panel's selectors and the order entry's memo presets follow.
    messages_->LoadMessageTexts(agencyTexts_, riderTexts_);
}

void MainWindow::buildRegions() {
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnl_main"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTools(central));

    // The list above and the order area below share the height through a splitter, so a
    // store on a low screen can give the list more rows (or the order area more room).
    listSplit_ = new QSplitter(Qt::Vertical, central);
    listSplit_->setObjectName(QStringLiteral("Splitter1"));
    listSplit_->setAccessibleName(QStringLiteral("배달요청 목록과 입력 나누기"));
    listSplit_->setChildrenCollapsible(false);
    // The list shows its caption beside its rows; the order entry is recognised by its
    // fields and its send button. Neither takes a title row of height.
    QGroupBox *listRegion = makeRegion(listSplit_, "pnl_delivery_list", QStringLiteral("배달요청 목록"), false);
    deliveryList_ = new DeliveryListPanel(ctx_.clock, listRegion);
    listRegion->layout()->addWidget(deliveryList_);
    const auto &named = DeliveryList::namedColumns();
    mainLayout_ = std::make_unique<TableViewLayoutTarget>(deliveryList_->grid(), QList<int>(named.begin(), named.end()));
    // The column-layout window, over the list it was opened from.
    connect(deliveryList_, &DeliveryListPanel::layoutSettingsRequested, this, [this] {
        auto *dialog = new GridLayoutDialog(ctx_.dm.database(), mainLayout_.get(), nullptr, false, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    listSplit_->addWidget(listRegion);

    // The order area: the order entry, the address book and the call list with the map
    // side by side, their widths shared through a splitter. The order entry and the
    // address book scroll inside their regions when the window is smaller than they are,
    // so no control of theirs is ever cut off.
    orderSplit_ = new QSplitter(Qt::Horizontal, listSplit_);
    orderSplit_->setObjectName(QStringLiteral("pnl_order_area"));
    orderSplit_->setAccessibleName(QStringLiteral("입력 영역 나누기"));
    orderSplit_->setChildrenCollapsible(false);
    auto makeScroller = [this](const char *name, const QString &accessibleName) {
        auto *scroll = new QScrollArea(orderSplit_);
        scroll->setObjectName(QLatin1String(name));
        scroll->setAccessibleName(accessibleName);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        return scroll;
    };
    QScrollArea *orderScroll = makeScroller("scr_order", QStringLiteral("배달요청 입력 영역"));
    auto *orderColumn = new QWidget(orderScroll);
    orderColumn->setObjectName(QStringLiteral("pnl_order_column"));
    orderAreaLayout_ = new QVBoxLayout(orderColumn);
    orderAreaLayout_->setContentsMargins(0, 0, 0, 0);
    orderAreaLayout_->setSpacing(2);
    pnl_main_info1 = makeRegion(orderColumn, "pnl_main_info1", QStringLiteral("전화 / 금액"));
    orderAreaLayout_->addWidget(pnl_main_info1);
    orderRegion_ = makeRegion(orderColumn, "pnl_order", QStringLiteral("배달요청 입력"), false);
    orderAreaLayout_->addWidget(orderRegion_, 1);
    orderScroll->setWidget(orderColumn);
    // The order entry grows after login (options shown for the store): the split follows.
    orderColumn->installEventFilter(this);
    orderColumn_ = orderColumn;
    orderSplit_->addWidget(orderScroll);

    QScrollArea *addressScroll = makeScroller("scr_address", QStringLiteral("주소록 영역"));
    addressRegion_ = makeRegion(addressScroll, "pnl_address", QStringLiteral("주소록"));
    addressScroll->setWidget(addressRegion_);
    orderSplit_->addWidget(addressScroll);

    // The call list above the map; the map takes no room while the map option is off,
    // and the store can drag it taller.
    sideSplit_ = new QSplitter(Qt::Vertical, orderSplit_);
    sideSplit_->setObjectName(QStringLiteral("pnl_side"));
    sideSplit_->setAccessibleName(QStringLiteral("전화 수신과 지도 나누기"));
    sideSplit_->setChildrenCollapsible(false);
    callRegion_ = makeRegion(sideSplit_, "pnl_calllist", QStringLiteral("전화 수신"));
    sideSplit_->addWidget(callRegion_);
    mapRegion_ = makeRegion(sideSplit_, "pnl_map", QStringLiteral("지도"), false);
    sideSplit_->addWidget(mapRegion_);
    sideSplit_->setStretchFactor(0, 1);
    sideSplit_->setStretchFactor(1, 0);
    mapRegion_->hide();
    orderSplit_->addWidget(sideSplit_);
    orderSplit_->setStretchFactor(0, 2);
    orderSplit_->setStretchFactor(1, 3);
    orderSplit_->setStretchFactor(2, 2);
    listSplit_->addWidget(orderSplit_);
    // A taller window gives its extra height to the list.
    listSplit_->setStretchFactor(0, 1);
    listSplit_->setStretchFactor(1, 0);
    outer->addWidget(listSplit_, 1);

    // The chosen splitter positions are written shortly after a move (a drag moves the
    // handle many times) and when the window closes.
    splitSaveTimer_ = makeTimer(this, "SplitSaveTimer", 500, true);
    connect(splitSaveTimer_, &QTimer::timeout, this, &MainWindow::saveSplitters);
    for (QSplitter *split : {listSplit_, orderSplit_})
        connect(split, &QSplitter::splitterMoved, this, [this] {
            // From now on the positions are the store's own.
            autoSplit_ = false;
            splitSaveTimer_->start();
        });
    // The map's height the store drags is kept on its own: it applies whenever the map
    // is shown, whatever the other positions are.
    connect(sideSplit_, &QSplitter::splitterMoved, this, [this] {
        if (!mapRegion_->isVisible())
            return;
        mapHeight_ = sideSplit_->sizes().value(1, mapHeight_);
        mapHeightChosen_ = true;
        splitSaveTimer_->start();
    });

    // The delivery notice, the delay state and the deposit sit at the right of the status
    // bar, which keeps the window's height for the list and the order area.
    lbl_delivery_status = new QLabel(this);
    lbl_delivery_status->setObjectName(QStringLiteral("lbl_delivery_status"));
    lbl_delivery_status->setTextFormat(Qt::PlainText); // the dispatch server's counts
    lbl_delivery_status->setAccessibleDescription(QStringLiteral("배달 알림"));
    // A long notice is shortened on a narrow window rather than widening it.
    lbl_delivery_status->setMinimumWidth(60);
    // The state is written in white (red when late): it sits on a dark plate to be read.
    auto *statePlate = new QFrame(this);
    statePlate->setObjectName(QStringLiteral("pnl_delivery_state"));
    statePlate->setStyleSheet(QStringLiteral("QFrame#pnl_delivery_state { background: #1f2933; border-radius: 2px; }"));
    auto *plateLayout = new QHBoxLayout(statePlate);
    plateLayout->setContentsMargins(6, 0, 6, 0);
    lbl_delivery_state = new DeliveryStateLabel(statePlate);
    plateLayout->addWidget(lbl_delivery_state);
    lbl_delivery_state->setObjectName(QStringLiteral("lbl_delivery_state"));
    lbl_delivery_state->setAccessibleDescription(QStringLiteral("배달 지연 상태"));
    lbl_delivery_state->setDelay(QStringLiteral("0"));
    // The caption and the amount both ask for the balance.
    auto *deposit = new DepositBalanceLabel(this);
    lbl_delivery_money = deposit->amount();
    connect(deposit, &DepositBalanceLabel::balanceRequested, this, [this] { dispatch_->requestBalance(); });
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
    statusPanel1_->setAccessibleDescription(QStringLiteral("배달대행 연락처"));
    statusPanel2_ = new QLabel(this);
    statusPanel2_->setObjectName(QStringLiteral("StatusBar1_panel2"));
    statusPanel2_->setAccessibleDescription(QStringLiteral("배달 연결 상태"));
    statusPanel3_ = new QLabel(this);
    statusPanel3_->setObjectName(QStringLiteral("StatusBar1_panel3"));
    statusPanel3_->setAccessibleDescription(QStringLiteral("예치금 입금 계좌"));
    // The display labels are read by their text; what each shows is their description.
    // Panels 1 and 3 are the program's markup around the agency's escaped texts; panel 2 is
    // the program's own text.
    statusPanel2_->setTextFormat(Qt::PlainText);
    for (QLabel *l : {statusPanel1_, statusPanel3_})
        l->setTextFormat(Qt::RichText);
    for (QLabel *l : {statusPanel1_, statusPanel2_, statusPanel3_}) {
        // The agency's texts are long; on a narrow window a panel is shortened instead of
        // pushing the window wider than the screen.
        l->setMinimumWidth(60);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setAccessibleName(QStringLiteral("상태 표시줄"));
    // Each panel gets the width of its text where there is room; the bank line and the
    // notice share what is left.
    statusBar()->addWidget(statusPanel1_);
    statusBar()->addWidget(statusPanel2_);
    statusBar()->addWidget(statusPanel3_, 1);
    statusBar()->addPermanentWidget(lbl_delivery_status, 1);
    statusBar()->addPermanentWidget(statePlate);
    statusBar()->addPermanentWidget(deposit);

    browser_ = std::make_unique<DesktopUrlOpener>();
    files_ = std::make_unique<DialogSaveFileChooser>();
    storeTools_ = new StoreToolsBar(ctx_.config, *browser_, this);
    connect(storeTools_, &StoreToolsBar::passwordChangeRequested, this, &MainWindow::openPasswordChange);
    statusBar()->addPermanentWidget(storeTools_);
}

void MainWindow::openPasswordChange() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    auto *dialog = new StoreInfoDialog(
        ctx_.web, {session_.identity.storeid, session_.identity.centerid, session_.storepass}, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &StoreInfoDialog::passwordChanged, this, [this](const QString &password) {
        session_.storepass = password;
        // The login without a connection follows the new password at once: the old one
        // must not open the program any more.
        const QSqlDatabase db = ctx_.dm.database();
        if (std::optional<StoreUserRow> user = ReadStoreUserRow(db)) {
            const QString verifier = PasswordVerifier::make(password);
            if (!verifier.isEmpty()) {
                user->verifier = verifier;
                WriteStoreUserRow(db, *user);
            }
        }
    });
    dialog->open();
}

void MainWindow::buildDispatch() {
    // The keep-alive pass and the minute tick read the open requests from the list.
    dispatch_ = std::make_unique<DispatchController>(ctx_.clock, &deliveryList_->model(), this);
    AdvAlertWindow1 = new EventAlertWindow(QStringLiteral("AdvAlertWindow1"), this);
    alter_server = new EventAlertWindow(QStringLiteral("alter_server"), this);
    depositWarning_ = new DepositWarning(AdvAlertWindow1, this);
    depositWarning_->timer().setObjectName(QStringLiteral("MapTimer1"));
    dispatchWindows_ = std::make_unique<MainDispatchWindows>(
        MainDispatchLabels{lbl_delivery_money, lbl_delivery_status}, ctx_.clockSetter);
    dispatchWindows_->setAlertWindow(AdvAlertWindow1);
    soundOutput_ = new QtSoundOutput(this);
    soundPlayer_ = std::make_unique<EventSoundPlayer>(*soundOutput_);
    soundSample_ = std::make_unique<EventSoundSample>(*soundOutput_);
    writeBackPorts_ = std::make_unique<MainWriteBackPorts>(*deliveryList_, *soundPlayer_, alter_server);
    DispatchController *link = dispatch_.get();
    writeBacks_ = std::make_unique<DispatchWriteBackRunner>(
        WriteBackSession{}, DispatchWriteBackRunner::posterFor(ctx_.web),
        [link](const QString &line) { return link->send(line); }, *writeBackPorts_, *writeBackPorts_,
        *writeBackPorts_, &ctx_.dm);
    dispatchHandler_ = std::make_unique<DispatchLineHandler>(*dispatch_, ctx_.clock, *dispatchWindows_,
                                                             writeBacks_.get(), ctx_.config.setSystemClock());
    dispatch_->setHandler(dispatchHandler_.get());
    connect(dispatch_.get(), &DispatchController::linkStatusChanged, this, &MainWindow::updateLinkStatus);
    // Status changes sent while the link was down would be missed: the list is reloaded whole.
    connect(dispatch_.get(), &DispatchController::reloadListRequested, this,
            [this] { QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {}); });
    connect(minuteClock_, &MinuteClock::minuteChanged, this, [this] {
        deliveryList_->UpdateElapsedMinutes();
        orderEntry_->UpdateArrivalDisplay();
        dispatch_->minuteTick();
        updateLinkStatus();
    });
}

void MainWindow::buildCallerId() {
    callList_ = new CallListPanel(ctx_.dm, ctx_.clock, *orderEntry_, callRegion_);
    callRegion_->layout()->addWidget(callList_);
    connect(callList_, &CallListPanel::callRang, this, &MainWindow::announceRing);
    callerId_ = createCallerIdSource(ctx_.config, this);
    if (!callerId_) {
        // Without a device no call can come in: the panel says so instead of an empty list.
        callList_->hide();
        lbl_callerid_none = new QLabel(noCallerIdDeviceText(), callRegion_);
        lbl_callerid_none->setObjectName(QStringLiteral("lbl_callerid_none"));
        lbl_callerid_none->setAccessibleName(noCallerIdDeviceText());
        lbl_callerid_none->setWordWrap(true);
        lbl_callerid_none->setAlignment(Qt::AlignCenter);
        callRegion_->layout()->addWidget(lbl_callerid_none);
        return;
    }
    connect(callerId_, &CallerIdSource::cidMsgRx, callList_, &CallListPanel::Multicid1CidMsgRx);
    lbl_callerid_status = new QLabel(this);
    lbl_callerid_status->setObjectName(QStringLiteral("lbl_callerid_status"));
    lbl_callerid_status->setTextFormat(Qt::PlainText);
    lbl_callerid_status->setAccessibleName(QStringLiteral("발신자 표시 장치 상태"));
    lbl_callerid_status->setMinimumWidth(60);
    statusBar()->addWidget(lbl_callerid_status);
    connect(callerId_, &CallerIdSource::statusChanged, lbl_callerid_status, [label = lbl_callerid_status](const QString &text) {
        label->setText(text);
        label->setAccessibleDescription(text);
    });
    callerId_->start();
}

void MainWindow::announceRing() {
    // The task bar entry flashes until the window is used; the ring sounds when sounds are on.
    QApplication::alert(this);
    soundPlayer_->PlayEventSound(QStringLiteral("call_ring"));
}

void MainWindow::buildPanels() {
    geocoder_ = std::make_unique<Geocoder>(ctx_.config);
    orderPort_ = std::make_unique<MainOrderDispatchPort>(*dispatch_);
    orderEntry_ = new OrderEntryPanel(ctx_.clock, orderPort_.get(), geocoder_.get(), &ctx_.dm, orderRegion_);
    orderRegion_->layout()->addWidget(orderEntry_);
    // No order before the store's data is in: the entry stays locked until the start
    // after the login has handed it the store's values.
    orderEntry_->setLock(OrderEntryPanel::Lock::Loading);
    dispatchWindows_->setOrderEntry(orderEntry_);
    // A failed or closed link ends whatever the busy panel was waiting for.
    connect(dispatch_.get(), &DispatchController::busyFinished, orderEntry_,
            [entry = orderEntry_] { entry->showBusy(false); });

    safeNumbers_ = std::make_unique<SafeNumberService>(ctx_.config, ctx_.clock);
    submission_ = new OrderSubmission(*orderEntry_, *orderPort_, *sendTimer_, ctx_.clock, this);
    submission_->setWebClient(&ctx_.web);
    submission_->setSafeNumbers(safeNumbers_.get());
    submission_->setTables(&ctx_.dm);
    DispatchController *link = dispatch_.get();
    OrderEntryPanel *entry = orderEntry_;
    submission_->setOrderWaitSource([link, entry] { return link->orderWait() || entry->addressLookupPending(); });
    connect(orderEntry_, &OrderEntryPanel::submissionRequested, submission_, &OrderSubmission::StartSubmission);
    connect(sendTimer_, &QTimer::timeout, submission_, &OrderSubmission::SendTimerTick);
    connect(dispatch_.get(), &DispatchController::submissionStopped, submission_, &OrderSubmission::onLinkLost);
    connect(submission_, &OrderSubmission::depositChanged, lbl_delivery_money, &QLabel::setText);
    connect(submission_, &OrderSubmission::lowDepositWarningRequested, this,
            [this] { depositWarning_->start(lbl_delivery_money->text()); });
    connect(submission_, &OrderSubmission::serverAlertRequested, this,
            [this](const QString &title, const QString &text, int ms) { ShowEventAlert(alter_server, title, text, ms); });
    // A saved request is shown in the list whether or not the dispatch link took it.
    connect(submission_, &OrderSubmission::saved, this, [this](const QString &) {
        QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {});
    });
    dispatchWindows_->setSubmission(submission_);

    // Saved requests wait for the dispatch server's answer; those it never got are marked
    // in the list and the status bar until they are sent again.
    pendingDispatches_ = new PendingDispatches(*orderPort_, this);
    submission_->setPendingDispatches(pendingDispatches_);
    connect(pendingDispatches_, &PendingDispatches::changed, this, [this] {
        deliveryList_->setUndispatched(pendingDispatches_->undispatched());
        updateLinkStatus();
    });
    connect(deliveryList_, &DeliveryListPanel::resendUndispatchedRequested, this, &MainWindow::resendUndispatched);
    // Seen as the lines arrive, before they wait in the inbox: the pre-check answer is in
    // hand (its time bound stops), and the dispatch server has answered for a request.
    connect(dispatch_.get(), &DispatchController::lineArrived, this, [this](const DispatchLine &line) {
        const QString code = line.code();
        if (code == QLatin1String("TD1000"))
            submission_->precheckAnswerArrived();
        else if (code == QLatin1String("TD1020") || code == QLatin1String("TD1021"))
            pendingDispatches_->answered(line.fields.value(1).trimmed());
    });

    // The order entry is the form the address book and the road-name search fill.
    orderEntry_->setSendTimer(sendTimer_);
    connect(orderEntry_, &OrderEntryPanel::alertRequested, this,
            [this](const QString &title, const QString &text, int ms) { ShowEventAlert(AdvAlertWindow1, title, text, ms); });
    QWidget *addressRegion = addressRegion_;
    addressBook_ = new AddressBookPanel(addressRegion);
    addressRegion->layout()->addWidget(addressBook_);
    addressBook_->setTarget(orderEntry_);
    connect(orderEntry_, &OrderEntryPanel::lotFieldEntered, addressBook_, &AddressBookPanel::clearTypedInitials);
    // The address import: an empty book or "주소가져오기" opens it, and a finished import
    // reloads the book.
    addressImport_ = new AddressImportLauncher(
        ctx_.web, [this] { return ctx_.dm.database(); }, [this] { return session_.identity.centerid; }, this);
    connect(orderEntry_, &OrderEntryPanel::addressImportRequested, addressImport_,
            &AddressImportLauncher::btn_address_loadClick);
    connect(addressBook_, &AddressBookPanel::addressImportRequested, addressImport_,
            &AddressImportLauncher::btn_address_loadClick);
    connect(addressImport_, &AddressImportLauncher::reloadAddressBook, this,
            [this] { addressBook_->LoadAddressBook(ctx_.dm.database()); });

    roadSearch_ = new RoadSearchPanel(ctx_.config, pnl_juso);
    pnl_juso->layout()->addWidget(roadSearch_);
    roadSearch_->setPanelHost(pnl_juso);
    roadSearch_->setTarget(orderEntry_);
    connect(orderEntry_, &OrderEntryPanel::roadSearchRequested, roadSearch_, &RoadSearchPanel::btn_new_searchClick);
    connect(orderEntry_, &OrderEntryPanel::lotAddressCheckRequested, roadSearch_,
            &RoadSearchPanel::btn_jibun_searchClick);
    connect(orderEntry_, &OrderEntryPanel::roadSearchTextSet, roadSearch_, &RoadSearchPanel::setSearchText);
    connect(orderEntry_, &OrderEntryPanel::roadSearchCleared, roadSearch_,
            [this] { roadSearch_->setSearchText(QString()); });

    // The map: the page from the order web server, the customer's marker whenever the
    // order form gets a position, the map centre as the form's address.
    map_ = new MapPanel(mapRegion_);
    mapRegion_->layout()->addWidget(map_);
    map_->setView(std::make_unique<WebEngineMapView>());
    map_->setTarget(orderEntry_);
    map_->setPageUrl(ctx_.config.mapPageUrl(map::kMapPagePath));
    connect(map_, &MapPanel::heightRequested, this, &MainWindow::setMapHeight);
    connect(orderEntry_, &OrderEntryPanel::customerMarkerRequested, map_, &MapPanel::markCustomer);
}

void MainWindow::setMapHeight(int height) {
    if (height <= 0) {
        mapRegion_->hide();
        return;
    }
    mapRegion_->show();
    const int total = sideSplit_->height() - sideSplit_->handleWidth();
    const int wanted = mapHeightChosen_ ? mapHeight_ : height;
    const int map = qBound(0, wanted, qMax(0, total - callRegion_->minimumSizeHint().height()));
    sideSplit_->setSizes({qMax(0, total - map), map});
}

void MainWindow::updateLinkStatus() {
    QString text = DispatchController::statusText(dispatch_->linkStatus(), ctx_.clock.now());
    if (const QString pending = pendingDispatches_ ? pendingDispatches_->statusText() : QString(); !pending.isEmpty())
        text += QStringLiteral(" · ") + pending;
    statusPanel2_->setText(text);
}

void MainWindow::buildOrderDetail() {
    detail_ = new DeliveryDetailDialog(ctx_.clock, *orderPort_, ctx_.config, this);
    detail_->setWebClient(&ctx_.web);
    detail_->setSafeNumbers(safeNumbers_.get());
    detail_->setTables(&ctx_.dm);
    detail_->setRequestRows(&deliveryList_->model());
    detail_->setPendingDispatches(pendingDispatches_);
    riderMessages_ = std::make_unique<MessageCenterRiderSender>(*messages_);
    detail_->setRiderMessages(riderMessages_.get());
    // While the window is open the pre-check, address and fee answers go to it. Its resend
    // has the order entry's bounds: the pre-check's time bound stops once the answer is in
    // hand, and a dropped link gives "재전송" back.
    dispatchWindows_->setDetail(detail_);
    connect(dispatch_.get(), &DispatchController::submissionStopped, detail_, &DeliveryDetailDialog::onLinkLost);
    connect(dispatch_.get(), &DispatchController::lineArrived, detail_, [detail = detail_](const DispatchLine &line) {
        if (line.code() == QLatin1String("TD1000"))
            detail->precheckAnswerArrived();
    });
    connect(deliveryList_, &DeliveryListPanel::detailRequested, this, &MainWindow::openOrderDetail);
    connect(messages_.get(), &MessageCenter::agencyTextsChanged, detail_, &DeliveryDetailDialog::setMemoPresets);
    connect(messages_.get(), &MessageCenter::riderTextsChanged, detail_, &DeliveryDetailDialog::setRiderPresets);
    // A changed or cancelled request: the list shows what the order web server now holds.
    connect(detail_, &DeliveryDetailDialog::requestChanged, this, [this](const QString &) {
        QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {});
    });
}

void MainWindow::openOrderDetail(int row) {
    const QList<DeliveryList::Row> &rows = deliveryList_->model().rows();
    if (session_.outcome != LoginOutcome::Accepted || row < 0 || row >= rows.size() || detail_->isVisible())
        return;
    // A pre-check of the order entry still on its way would be answered into the detail
    // window: the detail waits until the submission has ended.
    if (submission_->state() != OrderSubmission::State::Idle) {
        ShowEventAlert(AdvAlertWindow1, submission::kRequestCaption, submission::kSubmissionRunning, 1500);
        return;
    }
    detail_->setRiderMessagesOn(dispatchHandler_->riderMessageSwitch() == QLatin1String("1"));
    detail_->OpenOrderDetail(rows.at(row));
}

void MainWindow::resendUndispatched() {
    if (!dispatch_->isUp()) {
        ShowEventAlert(AdvAlertWindow1, QStringLiteral("배달요청"), QStringLiteral("배달대행에 연결되지 않았습니다."), 1500);
        return;
    }
    for (const QString &saleno : pendingDispatches_->undispatched())
        pendingDispatches_->resend(saleno);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == orderColumn_ && event->type() == QEvent::LayoutRequest && shownOnce_ && autoSplit_ &&
        !splitPending_) {
        splitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            splitPending_ = false;
            if (autoSplit_)
                applyDefaultSplit();
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::placeFloatingPanels() {
    const int top = height() >= 768 || !shownOnce_ ? 80 : 0;
    pnl_message->setGeometry(45, top, qMax(0, width() - 110), 580);
    pnl_juso->setGeometry(12, 249, 800, 200);
}

void MainWindow::placeInfoPanel(bool atBottom) {
    orderAreaLayout_->removeWidget(pnl_main_info1);
    if (atBottom)
        orderAreaLayout_->addWidget(pnl_main_info1);
    else
        orderAreaLayout_->insertWidget(0, pnl_main_info1);
}

namespace {

// The splitter positions live in an ini file of their own in the working folder.
QString layoutFile() { return QDir(Paths::workDir()).filePath(QStringLiteral("quenbypc_layout.ini")); }
const QString kListSplitKey = QStringLiteral("mainform/list_split");
const QString kOrderSplitKey = QStringLiteral("mainform/order_split");
const QString kMapHeightKey = QStringLiteral("mainform/map_height");

// How many request rows the list shows at least when no position has been saved.
constexpr int kDefaultListRows = 8;

} // namespace

void MainWindow::restoreSplitters() {
    const QSettings file(layoutFile(), QSettings::IniFormat);
    const bool listRestored = listSplit_->restoreState(file.value(kListSplitKey).toByteArray());
    const bool orderRestored = orderSplit_->restoreState(file.value(kOrderSplitKey).toByteArray());
    autoSplit_ = !listRestored || !orderRestored;
    const int mapHeight = file.value(kMapHeightKey).toInt();
    if (mapHeight > 0) {
        mapHeight_ = mapHeight;
        mapHeightChosen_ = true;
    }
    if (autoSplit_)
        applyDefaultSplit();
    // restoreState brings back the children's collapsibility too.
    listSplit_->setChildrenCollapsible(false);
    orderSplit_->setChildrenCollapsible(false);
}

void MainWindow::saveSplitters() {
    // Only positions the store chose are kept; the default follows the window's size.
    if (!shownOnce_ || (autoSplit_ && !mapHeightChosen_))
        return;
    if (!Paths::ensureDir(Paths::workDir()))
        return;
    QSettings file(layoutFile(), QSettings::IniFormat);
    if (!autoSplit_) {
        file.setValue(kListSplitKey, listSplit_->saveState());
        file.setValue(kOrderSplitKey, orderSplit_->saveState());
    }
    if (mapHeightChosen_)
        file.setValue(kMapHeightKey, mapHeight_);
    file.sync();
}

void MainWindow::applyDefaultSplit() {
    // The list first gets the height of its header, its detail button and the first
    // rows; the order area gets what it asks for from the rest, and any height left
    // over goes back to the list.
    centralWidget()->layout()->activate();
    const int total = listSplit_->height() - listSplit_->handleWidth();
    QWidget *listRegion = listSplit_->widget(0);
    const QTableView *grid = deliveryList_->grid();
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int listChrome = listRegion->sizeHint().height() - grid->sizeHint().height() +
                           grid->horizontalHeader()->sizeHint().height() + 2 * grid->frameWidth();
    const int listWanted = listChrome + kDefaultListRows * rowHeight + 2;
    int orderWanted = 0;
    for (int i = 0; i < orderSplit_->count(); ++i) {
        QWidget *child = orderSplit_->widget(i);
        auto *scroll = qobject_cast<QScrollArea *>(child);
        const QWidget *measured = scroll && scroll->widget() ? scroll->widget() : child;
        orderWanted = qMax(orderWanted, measured->sizeHint().height());
    }
    const int order = qMax(orderSplit_->minimumSizeHint().height(), qMin(orderWanted, total - listWanted));
    listSplit_->setSizes({qMax(0, total - order), order});

    // Widths: the order entry as wide as it asks (its scroll bar when the window is
    // narrower), the call list and map a fixed share, the address book the rest.
    const int width = orderSplit_->width() - 2 * orderSplit_->handleWidth();
    auto *orderScroll = qobject_cast<QScrollArea *>(orderSplit_->widget(0));
    const int orderEntryWanted = orderScroll->widget()->sizeHint().width() +
                                 orderScroll->verticalScrollBar()->sizeHint().width();
    const int sideWidth = width / 5;
    const int entryWidth = qMin(orderEntryWanted, width * 2 / 5);
    orderSplit_->setSizes({entryWidth, qMax(0, width - entryWidth - sideWidth), sideWidth});
}

void MainWindow::updateCaption() {
    QString caption = baseCaption_;
    if (!session_.profile.company.isEmpty())
        caption = session_.captionPrefix() + caption;
    const QString version = QCoreApplication::applicationVersion();
    setWindowTitle(caption + QStringLiteral(" VER:") + version);
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        // The phone-and-amount region takes no room while no panel fills it.
        pnl_main_info1->setVisible(pnl_main_info1->layout()->count() > 0);
        restoreSplitters();
        shownOnce_ = true;
        onShown();
    }
}

void MainWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onActivated();
}

void MainWindow::onShown() {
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

void MainWindow::onActivated() {
    // The first activation checks for a new version in the background; nothing else
    // starts until it is done. The login and the initialisation after it run once per run
    // of the program, so Timer1 is armed only before the first login.
    if (!updateChecked_) {
        updateChecked_ = true;
        runStartupUpdate();
        return;
    }
    if (updateRunning_ || loginStarted_ || loginTimer_->isActive())
        return;
    if (!geoToTm128_) {
        geoToTm128_ = std::make_unique<GeoConverter>(GeoConverter::GeoToTm128());
        tm128ToGeo_ = std::make_unique<GeoConverter>(GeoConverter::Tm128ToGeo());
    }
    loginTimer_->start();
    step(QStringLiteral("activated"));
    ReportStartupStage(QStringLiteral("armed"));
}

QCoro::Task<> MainWindow::runStartupUpdate() {
    QPointer<MainWindow> self(this);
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
    if (!self)
        co_return;
    updateRunning_ = false;
    if (outcome == StartupUpdate::Outcome::Restart) {
        step(QStringLiteral("update restart"));
        close();
        co_return;
    }
    onActivated();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    placeFloatingPanels();
    if (shownOnce_ && autoSplit_)
        applyDefaultSplit();
    if (!(windowState() & Qt::WindowMinimized))
        lastWindowState_ = windowState();
}

void MainWindow::Timer1Timer() {
    loginTimer_->stop();
    if (loginStarted_)
        return;
    loginStarted_ = true;
    runLoginAndStart();
}

QCoro::Task<LoginOutcome> MainWindow::openLoginWindow() {
    QPointer<MainWindow> self(this);
    LoginServices services{ctx_.clock,        ctx_.web,          ctx_.dm.database(),
                           ctx_.credentials,  ctx_.clockSetter,  ctx_.singleInstance,
                           ctx_.loginSettingsFile};
    session_.outcome = LoginOutcome::None;
    QPointer<LoginDialog> login = new LoginDialog(services, session_, this);
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    login->open();
    // The launcher of a self-updating install counts this version as good from here on.
    update::MarkReachedLogin(QCoreApplication::applicationFilePath());
    if (StartupProbeEnabled())
        QTimer::singleShot(0, [] { ReportStartupStage(QStringLiteral("login")); });
    co_await qCoro(login.data(), &QDialog::finished);
    if (login)
        login->deleteLater();
    if (!self)
        co_return LoginOutcome::None;
    co_return session_.outcome;
}

QCoro::Task<> MainWindow::runLoginAndStart() {
    QPointer<MainWindow> self(this);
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
    minuteClock_->start();
    geocodeKey_ = ctx_.config.geocodeKey();
    updateCaption();
    if (!session_.centertel.isEmpty())
        statusPanel1_->setText(statusDisplayMarkup(StatusPanelMarkup(session_.centertel)));
    if (!session_.deliverybankinfo.isEmpty())
        statusPanel3_->setText(statusDisplayMarkup(StatusPanelMarkup(session_.deliverybankinfo)));
    orderEntry_->setStarted(true);
    storeTools_->setVanCompany(session_.vancompany);
    storeTools_->setLoggedIn(true);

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
    // The map page is loaded now; the store is marked at the end of the start, once its
    // position is known.
    map_->setMapEnabled(mainSettings_.mainForm.mapView);
    map_->ShowMapPanel(true);
    step(QStringLiteral("map panel"));
    // The agency's lot-number changes are applied in the background; the book is read
    // again once they are in.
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
    writeBacks_->setSession(identity);
    dispatch_->start(DispatchSession{identity, session_.schedule}, ctx_.config);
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
    // The ready-made message texts, the agency's notice and the message history.
    startMessaging();

    OrderEntrySettings entry;
    entry.identity = identity;
    entry.position = profile.position;
    entry.arriveminute = session_.arriveMinutes;
    entry.sendtype1 = session_.sendtype1;
    entry.sendtype2 = session_.sendtype2;
    entry.vanzcode = session_.vanzcode;
    entry.arriveMinus5 = session_.switches.arriveMinus5;
    entry.mapEnabled = mainSettings_.mainForm.mapView;
    entry.customerAutoLoad = mainSettings_.mainForm.customerAutoLoad;
    entry.memoAutoLoad = mainSettings_.mainForm.memoAutoLoad;
    orderEntry_->setSettings(entry);
    SubmissionStore store;
    store.info = DispatchStoreInfo{identity, profile};
    store.arriveminute = session_.arriveMinutes;
    store.sendtype1 = session_.sendtype1;
    submission_->setStore(store);
    DetailStore detailStore;
    detailStore.info = store.info;
    detailStore.sendtype1 = session_.sendtype1;
    detailStore.sendtype2 = session_.sendtype2;
    detailStore.vanzcode = session_.vanzcode;
    detailStore.pickupToSettle = session_.switches.pickupToSettle;
    detail_->setStore(detailStore);
    detail_->setAddressBookSource(db);
    detail_->setRoadSearchScope(profile.sido, profile.gugun, mainSettings_.mainForm.regionPreset);
    detail_->setCustomerAutoLoad(mainSettings_.mainForm.customerAutoLoad, mainSettings_.mainForm.memoAutoLoad);
    orderEntry_->setLock(OrderEntryPanel::Lock::None);
    btn_member->setEnabled(true);
    btn_delivery_log->setEnabled(true);
    btn_setup->setEnabled(true);
    workToolsOn_ = true;
    btn_messageshow->setEnabled(!messagePanel_->isOpen()); // the agency's notice may have opened it
    step(QStringLiteral("order entry"));

    dispatch_->startKeepAlive();
    step(QStringLiteral("keep-alive started"));
    // The store's marker, and the map centred on it.
    map_->setStorePosition(profile.position.x, profile.position.y);
    map_->MarkStoreAndCentre();
    step(QStringLiteral("map store marked"));
    emit startupFinished(true);
}

void MainWindow::buildMessaging() {
    messagePanel_ = new MessagePanel(pnl_message);
    pnl_message->layout()->addWidget(messagePanel_);
    MessageCenterPorts ports;
    ports.post = DispatchWriteBackRunner::posterFor(ctx_.web);
    DispatchController *link = dispatch_.get();
    ports.send = [link](const QString &line) { return link->send(line); };
    ports.bringToFront = [this] { bringToFrontForMessage(); };
    ports.alert = [this](const QString &title, const QString &text, int ms) {
        ShowEventAlert(AdvAlertWindow1, title, text, ms);
    };
    ports.infoBox = [](const QString &caption, const QString &text) { messagebox::info(caption, text); };
    messages_ = std::make_unique<MessageCenter>(ctx_.clock, *messagePanel_, *lbl_delivery_state, *soundPlayer_,
                                                std::move(ports));
    dispatchWindows_->setMessages(messages_.get());
    writeBackPorts_->setMessages(messages_.get());
    connect(btn_messageshow, &QPushButton::clicked, messagePanel_, &MessagePanel::openPanel);
    connect(messagePanel_, &MessagePanel::openChanged, this, [this](bool open) {
        pnl_message->setVisible(open);
        if (open)
            pnl_message->raise();
        // Closed, the button opens it again; before the login it stays disabled.
        btn_messageshow->setEnabled(!open && workToolsOn_);
    });
    // The agency's texts are also the memo presets of the order entry.
    connect(messages_.get(), &MessageCenter::agencyTextsChanged, orderEntry_, &OrderEntryPanel::setMemoPresets);
    connect(dispatch_.get(), &DispatchController::linkStatusChanged, this,
            [this] { messages_->setLinkUp(dispatch_->isUp()); });
}

void MainWindow::startMessaging() {
    const StoreIdentity &identity = session_.identity;
    messages_->setStore({identity.storeid, identity.centerid, session_.profile.company});
    messages_->setShowOnMessage(mainSettings_.mainForm.showOnMessage);
    messages_->setLinkUp(dispatch_->isUp());
    messagePanel_->setNotice(session_.note2);
    if (!session_.note2.isEmpty())
        messagePanel_->openPanel();
    LoadMessageTexts();
    QCoro::connect(messages_->LoadMessageHistory(), this, [] {});
}

void MainWindow::bringToFrontForMessage() {
    // Changing the window's flags hides it; it is shown again in its last state.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowState(lastWindowState_);
    show();
    raise();
    activateWindow();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
}

QCoro::Task<> MainWindow::waitForEndNotice() {
    if (endNotice_)
        co_await std::move(*endNotice_);
    endNotice_.reset();
}

void MainWindow::closeQuery() {
    depositWarning_->timer().stop();
    { // the end notice to the maker's server; its answer is not awaited
        web::WebRequest request;
        request.action = web::action(web::Action::EndCompanyEdit);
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

void MainWindow::closeWindow() {
    WriteSecurityLog(QStringLiteral("프로그램 종료"), session_.identity.storeid, localip_);
    dispatch_->shutdown();
    loginTimer_->stop();
    sendTimer_->stop();
    minuteClock_->stop();
    BackupTables(ctx_.clock.today());
    step(QStringLiteral("closed"));
}

void MainWindow::closeEvent(QCloseEvent *event) {
    splitSaveTimer_->stop();
    saveSplitters();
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
