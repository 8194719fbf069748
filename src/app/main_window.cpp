#include "app/main_window.h"

#include "update/launch_state.h"

#include "addresses/address_book_panel.h"
#include "addresses/address_import_launcher.h"
#include "addresses/address_requests.h"
#include "addresses/geo_conv.h"
#include "addresses/geocoding.h"
#include "addresses/map_panel.h"
#include "addresses/road_search_panel.h"
#include "app/deposit_balance_label.h"
#include "app/login_dialog.h"
#include "app/main_dispatch_windows.h"
#include "app/main_order_dispatch_port.h"
#include "app/main_writeback_ports.h"
#include "app/minute_clock.h"
#include "app/password_verifier.h"
#include "app/startup_probe.h"
#include "app/startup_update.h"
#include "app/store_tools_bar.h"
#include "callerid/call_list_panel.h"
#include "callerid/caller_id_choice.h"
#include "callerid/caller_id_source.h"
#include "core/backups.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/logs.h"
#include "core/machine_info.h"
#include "core/paths.h"
#include "core/settings_rows.h"
#include "customers/customer_lists.h"
#include "customers/customer_management_dialog.h"
#include "customers/safe_number.h"
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/dispatch_writebacks.h"
#include "history/delivery_history_dialog.h"
#include "map/webengine_map_view.h"
#include "messaging/delivery_labels.h"
#include "messaging/event_sound_sample.h"
#include "messaging/message_center.h"
#include "messaging/message_panel.h"
#include "messaging/sound_player.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "orders/pending_dispatches.h"
#include "orders/rider_message_sender.h"
#include "orders/submission_rules.h"
#include "platform/url_opener.h"
#include "settings/grid_layout_dialog.h"
#include "settings/grid_layouts.h"
#include "settings/setup_dialog.h"
#include "settings/store_info_dialog.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"
#include "ui_common/save_file_chooser.h"
#include "web/web_client.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QSysInfo>
#include <QTableView>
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
    html.replace(QRegularExpression(QStringLiteral("size=\\\"(\\d+)\\\"")),
                 QStringLiteral("style=\"font-size:\\1pt\""));
    html.replace(QStringLiteral("\"clBlue\""), QStringLiteral("\"#0000ff\""));
    html.replace(QStringLiteral("\"clRed\""), QStringLiteral("\"#ff0000\""));
    return html;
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

MainWindow::MainWindow(AppContext &ctx, QWidget *parent) : QMainWindow(parent), ctx_(ctx), layout_(*this) {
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
    return {*loginTimer_,
            *sendTimer_,
            dispatch_->socketConnTimer(),
            dispatch_->confirmTimer(),
            dispatch_->checkTimer(),
            depositWarning_->timer(),
            *minuteClock_};
}

void MainWindow::buildTools() {
    // The store's work windows, in a row above the list; enabled once the login has been
    // accepted.
    QWidget *tools = &layout_.tools();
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
    layout_.toolsRow().addStretch(1);
    connect(btn_setup, &QPushButton::clicked, this, &MainWindow::btn_setupClick);
    connect(btn_member, &QPushButton::clicked, this, &MainWindow::btn_memberClick);
    connect(btn_delivery_log, &QPushButton::clicked, this, &MainWindow::btn_delivery_logClick);
}

void MainWindow::btn_memberClick() {
    if (session_.outcome != LoginOutcome::Accepted || findChild<CustomerManagementDialog *>())
        return;
    WriteSecurityLog(QStringLiteral("고객정보 열람"), session_.identity.storeid, localip_);
    auto *dialog = new CustomerManagementDialog(ctx_.dm, CurrentMessageBoxPresenter(), *AdvAlertWindow1, ctx_.clock,
                                                *files_, Paths::workDir(), this);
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
            ShowMessageBox(QStringLiteral("고객관리"), 1, kChosenCustomerNotTaken);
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
    auto *dialog = new DeliveryHistoryDialog(ctx_.dm.database(), ctx_.web, CurrentMessageBoxPresenter(), ctx_.clock,
                                             values, Paths::workDir(), *files_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void MainWindow::btn_setupClick() {
    if (session_.outcome != LoginOutcome::Accepted)
        return;
    const bool riderMessages = dispatchHandler_->riderMessageSwitch() == QLatin1String("1");
    auto *dialog =
        new SetupDialog(ctx_.dm.database(), CurrentMessageBoxPresenter(), *soundSample_, riderMessages, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SetupDialog::passwordChangeRequested, this, &MainWindow::openPasswordChange);
    connect(dialog, &SetupDialog::addressImportRequested, addressImport_,
            &AddressImportLauncher::btn_address_loadClick);
    connect(addressImport_, &AddressImportLauncher::reloadAddressBook, dialog, &SetupDialog::reloadAreas);
    connect(dialog, &SetupDialog::basicOptionsSaved, this, &MainWindow::applyBasicOptions);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // Step H: what the settings changed takes effect in the main window.
        if (dialog->areasChanged())
            addressBook_->LoadAddressBook(ctx_.dm.database());
        map_->setMapEnabled(mainSettings_.mainForm.mapView);
        map_->setStorePosition(session_.profile.position.x, session_.profile.position.y);
        map_->MarkStore();
        layout_.placeInfoPanel(mainSettings_.mainForm.infoPanelAtBottom);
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
    buildTools();
    deliveryList_ = new DeliveryListPanel(ctx_.clock, &layout_.listRegion());
    layout_.listRegion().layout()->addWidget(deliveryList_);
    const auto &named = DeliveryList::namedColumns();
    mainLayout_ =
        std::make_unique<TableViewLayoutTarget>(deliveryList_->grid(), QList<int>(named.begin(), named.end()));
    // The column-layout window, over the list it was opened from.
    connect(deliveryList_, &DeliveryListPanel::layoutSettingsRequested, this, [this] {
        auto *dialog = new GridLayoutDialog(ctx_.dm.database(), mainLayout_.get(), nullptr, false, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    lbl_delivery_money = layout_.deposit().amount();
    connect(&layout_.deposit(), &DepositBalanceLabel::balanceRequested, this, [this] { dispatch_->requestBalance(); });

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
        MainDispatchLabels{lbl_delivery_money, &layout_.deliveryStatus()}, ctx_.clockSetter);
    dispatchWindows_->setAlertWindow(AdvAlertWindow1);
    soundOutput_ = new QtSoundOutput(this);
    soundPlayer_ = std::make_unique<EventSoundPlayer>(*soundOutput_);
    soundSample_ = std::make_unique<EventSoundSample>(*soundOutput_);
    writeBackPorts_ = std::make_unique<MainWriteBackPorts>(*deliveryList_, *soundPlayer_, alter_server);
    DispatchController *link = dispatch_.get();
    writeBacks_ = std::make_unique<DispatchWriteBackRunner>(
        WriteBackSession{}, DispatchWriteBackRunner::posterFor(ctx_.web),
        [link](const QString &line) { return link->send(line); }, *writeBackPorts_, *writeBackPorts_, *writeBackPorts_,
        &ctx_.dm);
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
    QWidget *callRegion = &layout_.callRegion();
    callList_ = new CallListPanel(ctx_.dm, ctx_.clock, *orderEntry_, callRegion);
    callRegion->layout()->addWidget(callList_);
    connect(callList_, &CallListPanel::callRang, this, &MainWindow::announceRing);
    callerId_ = createCallerIdSource(ctx_.config, this);
    if (!callerId_) {
        // Without a device no call can come in: the panel says so instead of an empty list.
        callList_->hide();
        lbl_callerid_none = new QLabel(noCallerIdDeviceText(), callRegion);
        lbl_callerid_none->setObjectName(QStringLiteral("lbl_callerid_none"));
        lbl_callerid_none->setAccessibleName(noCallerIdDeviceText());
        lbl_callerid_none->setWordWrap(true);
        lbl_callerid_none->setAlignment(Qt::AlignCenter);
        callRegion->layout()->addWidget(lbl_callerid_none);
        return;
    }
    connect(callerId_, &CallerIdSource::cidMsgRx, callList_, &CallListPanel::Multicid1CidMsgRx);
    lbl_callerid_status = new QLabel(this);
    lbl_callerid_status->setObjectName(QStringLiteral("lbl_callerid_status"));
    lbl_callerid_status->setTextFormat(Qt::PlainText);
    lbl_callerid_status->setAccessibleName(QStringLiteral("발신자 표시 장치 상태"));
    lbl_callerid_status->setMinimumWidth(60);
    statusBar()->addWidget(lbl_callerid_status);
    connect(callerId_, &CallerIdSource::statusChanged, lbl_callerid_status,
            [label = lbl_callerid_status](const QString &text) {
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
    orderEntry_ = new OrderEntryPanel(ctx_.clock, orderPort_.get(), geocoder_.get(), &ctx_.dm, &layout_.orderRegion());
    layout_.orderRegion().layout()->addWidget(orderEntry_);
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
    connect(
        submission_, &OrderSubmission::serverAlertRequested, this,
        [this](const QString &title, const QString &text, int ms) { ShowEventAlert(alter_server, title, text, ms); });
    // A saved request is shown in the list whether or not the dispatch link took it.
    connect(submission_, &OrderSubmission::saved, this,
            [this](const QString &) { QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {}); });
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
            [this](const QString &title, const QString &text, int ms) {
                ShowEventAlert(AdvAlertWindow1, title, text, ms);
            });
    QWidget *addressRegion = &layout_.addressRegion();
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

    roadSearch_ = new RoadSearchPanel(ctx_.config, &layout_.roadSearchRegion());
    layout_.roadSearchRegion().layout()->addWidget(roadSearch_);
    roadSearch_->setPanelHost(&layout_.roadSearchRegion());
    roadSearch_->setTarget(orderEntry_);
    connect(orderEntry_, &OrderEntryPanel::roadSearchRequested, roadSearch_, &RoadSearchPanel::btn_new_searchClick);
    connect(orderEntry_, &OrderEntryPanel::lotAddressCheckRequested, roadSearch_,
            &RoadSearchPanel::btn_jibun_searchClick);
    connect(orderEntry_, &OrderEntryPanel::roadSearchTextSet, roadSearch_, &RoadSearchPanel::setSearchText);
    connect(orderEntry_, &OrderEntryPanel::roadSearchCleared, roadSearch_,
            [this] { roadSearch_->setSearchText(QString()); });

    // The map: the page from the order web server, the customer's marker whenever the
    // order form gets a position, the map centre as the form's address.
    map_ = new MapPanel(&layout_.mapRegion());
    layout_.mapRegion().layout()->addWidget(map_);
    map_->setView(std::make_unique<WebEngineMapView>());
    map_->setTarget(orderEntry_);
    map_->setPageUrl(ctx_.config.mapPageUrl(map::kMapPagePath));
    connect(map_, &MapPanel::heightRequested, &layout_, &MainLayout::setMapHeight);
    connect(orderEntry_, &OrderEntryPanel::customerMarkerRequested, map_, &MapPanel::markCustomer);
}

void MainWindow::updateLinkStatus() {
    QString text = DispatchController::statusText(dispatch_->linkStatus(), ctx_.clock.now());
    if (const QString pending = pendingDispatches_ ? pendingDispatches_->statusText() : QString(); !pending.isEmpty())
        text += QStringLiteral(" · ") + pending;
    layout_.linkPanel().setText(text);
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
    connect(detail_, &DeliveryDetailDialog::requestChanged, this,
            [this](const QString &) { QCoro::connect(writeBackPorts_->LoadDeliveryList(QString()), this, [] {}); });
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
        ShowEventAlert(AdvAlertWindow1, QStringLiteral("배달요청"), QStringLiteral("배달대행에 연결되지 않았습니다."),
                       1500);
        return;
    }
    for (const QString &saleno : pendingDispatches_->undispatched())
        pendingDispatches_->resend(saleno);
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
        layout_.restore();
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
    layout_.deliveryStatus().clear();
    // A stable text that identifies the PC, sent with the login; empty when none.
    session_.pcserial = QString::fromLatin1(QSysInfo::machineUniqueId());
    lastWindowState_ = windowState() & ~Qt::WindowMinimized;
    layout_.placeFloatingPanels();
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
    layout_.windowResized();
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
    LoginServices services{ctx_.clock,
                           ctx_.web,
                           ctx_.dm.database(),
                           ctx_.credentials,
                           ctx_.clockSetter,
                           ctx_.singleInstance,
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
        layout_.contactPanel().setText(statusDisplayMarkup(StatusPanelMarkup(session_.centertel)));
    if (!session_.deliverybankinfo.isEmpty())
        layout_.bankPanel().setText(statusDisplayMarkup(StatusPanelMarkup(session_.deliverybankinfo)));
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
    layout_.placeInfoPanel(mainSettings_.mainForm.infoPanelAtBottom);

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
    const StoreCoordinates position = co_await StorePositionAtLogin(*geocoder_, db, profile.position.x,
                                                                    profile.position.y, profile.addr1, profile.addr2);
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
    messagePanel_ = new MessagePanel(&layout_.messageRegion());
    layout_.messageRegion().layout()->addWidget(messagePanel_);
    MessageCenterPorts ports;
    ports.post = DispatchWriteBackRunner::posterFor(ctx_.web);
    DispatchController *link = dispatch_.get();
    ports.send = [link](const QString &line) { return link->send(line); };
    ports.bringToFront = [this] { bringToFrontForMessage(); };
    ports.alert = [this](const QString &title, const QString &text, int ms) {
        ShowEventAlert(AdvAlertWindow1, title, text, ms);
    };
    ports.infoBox = [](const QString &caption, const QString &text) { ShowMessageBox(caption, 1, text); };
    messages_ = std::make_unique<MessageCenter>(ctx_.clock, *messagePanel_, layout_.deliveryState(), *soundPlayer_,
                                                std::move(ports));
    dispatchWindows_->setMessages(messages_.get());
    writeBackPorts_->setMessages(messages_.get());
    connect(btn_messageshow, &QPushButton::clicked, messagePanel_, &MessagePanel::openPanel);
    connect(messagePanel_, &MessagePanel::openChanged, this, [this](bool open) {
        layout_.messageRegion().setVisible(open);
        if (open)
            layout_.messageRegion().raise();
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
    layout_.flush();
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
