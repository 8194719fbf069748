#include "app/main_services.h"
#include "app/map_module_view.h"
#include "orders/delivery_list_model.h"
#include "orders/delivery_list_rules.h"

#include "addresses/address_book_panel.h"
#include "addresses/address_import_launcher.h"
#include "addresses/map_panel.h"
#include "addresses/road_search_panel.h"
#include "app/deposit_balance_label.h"
#include "app/main_layout.h"
#include "app/minute_clock.h"
#include "app/store_session.h"
#include "callerid/call_list_panel.h"
#include "callerid/caller_id_choice.h"
#include "callerid/caller_id_source.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/settings_rows.h"
#include "core/workbook_writer.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_panel.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_list_panel.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "orders/pending_dispatches.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"

#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace {

// A panel put into its region; the region's layout holds it.
template <typename Panel> Panel &Placed(QWidget &region, Panel *panel) {
    region.layout()->addWidget(panel);
    return *panel;
}

QList<int> NamedColumns() {
    const auto &named = DeliveryList::NamedColumns();
    return QList<int>(named.begin(), named.end());
}

} // namespace

MainServices::MainServices(AppContext &ctx, const StoreSession &session, MainLayout &layout, QMainWindow &window,
                           QTimer &sendTimer, MinuteClock &minuteClock)
    : ctx_(ctx), session_(session), layout_(layout), window_(window),
      list_(Placed(layout.listRegion(), new DeliveryListPanel(ctx.clock, &layout.listRegion()))),
      listColumns_(list_.grid(), NamedColumns()),
      // The keep-alive pass and the minute tick read the open requests from the list.
      dispatch_(ctx.clock, &list_.model(), &window),
      alerts_(*new EventAlertWindow(QStringLiteral("AdvAlertWindow1"), &window)),
      serverAlerts_(*new EventAlertWindow(QStringLiteral("alter_server"), &window)),
      depositWarning_(*new DepositWarning(&alerts_, &window)),
      dispatchWindows_(MainDispatchLabels{layout.deposit().amount(), &layout.deliveryStatus()}, ctx.clockSetter),
      soundOutput_(*new SoundModuleOutput(ctx.soundModuleFile, &window)), soundPlayer_(soundOutput_),
      soundSample_(soundOutput_), writeBackPorts_(list_, soundPlayer_, &serverAlerts_),
      writeBacks_(
          WriteBackSession{}, DispatchWriteBackRunner::posterFor(ctx.web),
          [link = &dispatch_](const QString &line) { return link->send(line); }, writeBackPorts_, writeBackPorts_,
          writeBackPorts_, &ctx.dm),
      dispatchHandler_(dispatch_, ctx.clock, dispatchWindows_, &writeBacks_, ctx.config.setSystemClock()),
      geocoder_(ctx.config), orderPort_(dispatch_),
      orderEntry_(Placed(layout.orderRegion(),
                         new OrderEntryPanel(ctx.clock, &orderPort_, &geocoder_, &ctx.dm, &layout.orderRegion()))),
      safeNumbers_(ctx.config, ctx.clock),
      // Saved requests wait for the dispatch server's answer; those it never got are marked
      // in the list and the status bar until they are sent again.
      pending_(*new PendingDispatches(orderPort_, &window)), orderServices_{ctx.web, safeNumbers_, ctx.dm, pending_},
      submission_(*new OrderSubmission(orderEntry_, orderPort_, sendTimer, ctx.clock, orderServices_, &window)),
      addressBook_(Placed(layout.addressRegion(), new AddressBookPanel(&layout.addressRegion()))),
      // The address import: an empty book or "주소가져오기" opens it, and a finished import
      // reloads the book.
      addressImport_(*new AddressImportLauncher(
          ctx.web, [&dm = ctx.dm] { return dm.database(); }, [&session] { return session.identity.centerid; },
          &window)),
      roadSearch_(Placed(layout.roadSearchRegion(), new RoadSearchPanel(ctx.config, &layout.roadSearchRegion()))),
      map_(Placed(layout.mapRegion(), new MapPanel(&layout.mapRegion()))),
      callList_(Placed(layout.callRegion(), new CallListPanel(ctx.dm, ctx.clock, orderEntry_, &layout.callRegion()))),
      messagePanel_(Placed(layout.messageRegion(), new MessagePanel(&layout.messageRegion()))),
      messages_(ctx.clock, messagePanel_, layout.deliveryState(), soundPlayer_, messagePorts()),
      riderMessages_(messages_) {
    // The exports of every window (customers, history) load the workbook module from here.
    SetWorkbookModuleFile(ctx.workbookModuleFile);
    depositWarning_.timer().setObjectName(QStringLiteral("MapTimer1"));
    dispatchWindows_.setAlertWindow(&alerts_);
    dispatchWindows_.setOrderEntry(&orderEntry_);
    dispatchWindows_.setSubmission(&submission_);
    dispatchWindows_.setMessages(&messages_);
    writeBackPorts_.setMessages(&messages_);
    dispatch_.setHandler(&dispatchHandler_);
    connectDispatch(minuteClock);
    connectOrderEntry(sendTimer);
    connectAddressPanels();
    startCallerId();
}

MainServices::~MainServices() {
    // The order detail and the submission are the window's children but hold the services
    // by reference: they go before the services do.
    delete detail_;
    delete &submission_;
}

DeliveryDetailDialog &MainServices::detail() {
    // Made on first use (the start after the login fills it in), so the window before the
    // login never pays for it.
    if (!detail_) {
        detail_ = new DeliveryDetailDialog(ctx_.clock, orderPort_, ctx_.config, orderServices_, list_.model(),
                                           riderMessages_, &window_);
        dispatchWindows_.setDetail(detail_);
        connectDetail();
        // The ready-made texts received so far; later ones come with the signals.
        if (!messages_.agencyTexts().isEmpty())
            detail_->setMemoPresets(messages_.agencyTexts());
        if (!messages_.riderTexts().isEmpty())
            detail_->setRiderPresets(messages_.riderTexts());
    }
    return *detail_;
}

MessageCenterPorts MainServices::messagePorts() {
    MessageCenterPorts ports;
    ports.post = DispatchWriteBackRunner::posterFor(ctx_.web);
    ports.send = [link = &dispatch_](const QString &line) { return link->send(line); };
    ports.bringToFront = [this] { emit frontRequested(); };
    ports.alert = [alerts = &alerts_](const QString &title, const QString &text, int ms) {
        ShowEventAlert(alerts, title, text, ms);
    };
    ports.infoBox = [](const QString &caption, const QString &text) { messagebox::Info(caption, text); };
    return ports;
}

void MainServices::connectDispatch(MinuteClock &minuteClock) {
    connect(&dispatch_, &DispatchController::linkStatusChanged, this, &MainServices::showLinkStatus);
    connect(&dispatch_, &DispatchController::linkStatusChanged, this,
            [this] { messages_.setLinkUp(dispatch_.isUp()); });
    // Status changes sent while the link was down would be missed: the list is reloaded whole.
    connect(&dispatch_, &DispatchController::reloadListRequested, this, &MainServices::reloadList);
    connect(&minuteClock, &MinuteClock::minuteChanged, this, [this] {
        list_.UpdateElapsedMinutes();
        orderEntry_.UpdateArrivalDisplay();
        dispatch_.minuteTick();
        showLinkStatus();
    });
    // The caption and the amount both ask for the balance.
    connect(&layout_.deposit(), &DepositBalanceLabel::balanceRequested, this, [this] { dispatch_.requestBalance(); });
}

void MainServices::connectOrderEntry(QTimer &sendTimer) {
    // No order before the store's data is in: the entry stays locked until the start
    // after the login has handed it the store's values.
    orderEntry_.setLock(OrderEntryPanel::Lock::Loading);
    // A failed or closed link ends whatever the busy panel was waiting for.
    connect(&dispatch_, &DispatchController::busyFinished, &orderEntry_,
            [entry = &orderEntry_] { entry->showBusy(false); });

    DispatchController *link = &dispatch_;
    OrderEntryPanel *entry = &orderEntry_;
    submission_.setOrderWaitSource([link, entry] { return link->orderWait() || entry->addressLookupPending(); });
    connect(&orderEntry_, &OrderEntryPanel::submissionRequested, &submission_, &OrderSubmission::StartSubmission);
    connect(&sendTimer, &QTimer::timeout, &submission_, &OrderSubmission::SendTimerTick);
    connect(&dispatch_, &DispatchController::submissionStopped, &submission_, &OrderSubmission::onLinkLost);
    QLabel *money = layout_.deposit().amount();
    connect(&submission_, &OrderSubmission::depositChanged, money, &QLabel::setText);
    connect(&submission_, &OrderSubmission::lowDepositWarningRequested, this,
            [this, money] { depositWarning_.start(money->text()); });
    connect(
        &submission_, &OrderSubmission::serverAlertRequested, this,
        [this](const QString &title, const QString &text, int ms) { ShowEventAlert(&serverAlerts_, title, text, ms); });
    // A saved request is shown in the list whether or not the dispatch link took it.
    connect(&submission_, &OrderSubmission::saved, this, &MainServices::reloadList);

    connect(&pending_, &PendingDispatches::changed, this, [this] {
        list_.setUndispatched(pending_.undispatched());
        showLinkStatus();
    });
    connect(&list_, &DeliveryListPanel::resendUndispatchedRequested, this, &MainServices::resendUndispatched);
    // Requests kept by an earlier run are settled by the first list that loads.
    connect(&list_, &DeliveryListPanel::loaded, &pending_, [this] {
        if (list_.loadFailed())
            return;
        const DeliveryListModel &rows = list_.model();
        pending_.reconcile([&rows](const QString &saleno) -> std::optional<QString> {
            const int row = rows.rowOf(saleno);
            if (row < 0)
                return std::nullopt;
            return rows.cell(row, DeliveryList::ColStatus);
        });
    });
    // Seen as the lines arrive, before they wait in the inbox: the pre-check answer is in
    // hand (its time bound stops), and the dispatch server has answered for a request.
    connect(&dispatch_, &DispatchController::lineArrived, this, [this](const DispatchLine &line) {
        const QString code = line.code();
        if (code == QLatin1String("TD1000"))
            submission_.precheckAnswerArrived();
        else if (code == QLatin1String("TD1020") || code == QLatin1String("TD1021"))
            pending_.answered(line.fields.value(1).trimmed());
    });

    orderEntry_.setSendTimer(&sendTimer);
    connect(&orderEntry_, &OrderEntryPanel::alertRequested, this,
            [this](const QString &title, const QString &text, int ms) { ShowEventAlert(&alerts_, title, text, ms); });
    // The agency's texts are also the memo presets of the order entry.
    connect(&messages_, &MessageCenter::agencyTextsChanged, &orderEntry_, &OrderEntryPanel::setMemoPresets);
}

void MainServices::connectAddressPanels() {
    // The order entry is the form the address book and the road-name search fill.
    addressBook_.setTarget(&orderEntry_);
    connect(&orderEntry_, &OrderEntryPanel::lotFieldEntered, &addressBook_, &AddressBookPanel::clearTypedInitials);
    connect(&orderEntry_, &OrderEntryPanel::addressImportRequested, &addressImport_,
            &AddressImportLauncher::btn_address_loadClick);
    connect(&addressBook_, &AddressBookPanel::addressImportRequested, &addressImport_,
            &AddressImportLauncher::btn_address_loadClick);
    connect(&addressImport_, &AddressImportLauncher::reloadAddressBook, this,
            [this] { addressBook_.LoadAddressBook(ctx_.dm.database()); });

    roadSearch_.setPanelHost(&layout_.roadSearchRegion());
    roadSearch_.setTarget(&orderEntry_);
    connect(&orderEntry_, &OrderEntryPanel::roadSearchRequested, &roadSearch_, &RoadSearchPanel::btn_new_searchClick);
    connect(&orderEntry_, &OrderEntryPanel::lotAddressCheckRequested, &roadSearch_,
            &RoadSearchPanel::btn_jibun_searchClick);
    connect(&orderEntry_, &OrderEntryPanel::roadSearchTextSet, &roadSearch_, &RoadSearchPanel::setSearchText);
    connect(&orderEntry_, &OrderEntryPanel::roadSearchCleared, &roadSearch_,
            [search = &roadSearch_] { search->setSearchText(QString()); });

    // The map: the page from the order web server, the customer's marker whenever the
    // order form gets a position, the map centre as the form's address.
    map_.setView(std::make_unique<MapModuleView>(ctx_.mapModuleFile));
    map_.setTarget(&orderEntry_);
    map_.setPageUrl(ctx_.config.mapPageUrl(map::kMapPagePath));
    connect(&map_, &MapPanel::heightRequested, &layout_, &MainLayout::setMapHeight);
    connect(&orderEntry_, &OrderEntryPanel::customerMarkerRequested, &map_, &MapPanel::markCustomer);
}

void MainServices::connectDetail() {
    // While the window is open the pre-check, address and fee answers go to it. Its resend
    // has the order entry's bounds: the pre-check's time bound stops once the answer is in
    // hand, and a dropped link gives "재전송" back.
    connect(&dispatch_, &DispatchController::submissionStopped, detail_, &DeliveryDetailDialog::onLinkLost);
    connect(&dispatch_, &DispatchController::lineArrived, detail_, [detail = detail_](const DispatchLine &line) {
        if (line.code() == QLatin1String("TD1000"))
            detail->precheckAnswerArrived();
    });
    connect(&messages_, &MessageCenter::agencyTextsChanged, detail_, &DeliveryDetailDialog::setMemoPresets);
    connect(&messages_, &MessageCenter::riderTextsChanged, detail_, &DeliveryDetailDialog::setRiderPresets);
    // A changed or cancelled request: the list shows what the order web server now holds.
    connect(detail_, &DeliveryDetailDialog::requestChanged, this, &MainServices::reloadList);
}

void MainServices::startCallerId() {
    QWidget &region = layout_.callRegion();
    callerId_ = CreateCallerIdSource(ctx_.config, &window_);
    if (!callerId_) {
        // Without a device no call can come in: the panel says so instead of an empty list.
        callList_.hide();
        auto *none = new QLabel(NoCallerIdDeviceText(), &region);
        none->setObjectName(QStringLiteral("lbl_callerid_none"));
        none->setAccessibleName(NoCallerIdDeviceText());
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignCenter);
        region.layout()->addWidget(none);
        return;
    }
    connect(callerId_, &CallerIdSource::cidMsgRx, &callList_, &CallListPanel::Multicid1CidMsgRx);
    auto *status = new QLabel(&window_);
    status->setObjectName(QStringLiteral("lbl_callerid_status"));
    status->setTextFormat(Qt::PlainText);
    status->setAccessibleName(QStringLiteral("발신자 표시 장치 상태"));
    status->setMinimumWidth(60);
    window_.statusBar()->addWidget(status);
    connect(callerId_, &CallerIdSource::statusChanged, status, [status](const QString &text) {
        status->setText(text);
        status->setAccessibleDescription(text);
    });
    callerId_->start();
}

void MainServices::showLinkStatus() {
    QString text = DispatchController::statusText(dispatch_.linkStatus(), ctx_.clock.now());
    if (const QString pending = pending_.statusText(); !pending.isEmpty())
        text += QStringLiteral(" · ") + pending;
    layout_.linkPanel().setText(text);
}

void MainServices::reloadList() {
    QCoro::connect(writeBackPorts_.LoadDeliveryList(QString()), this, [] {});
}

void MainServices::resendUndispatched() {
    if (!dispatch_.isUp()) {
        ShowEventAlert(&alerts_, QStringLiteral("배달요청"), QStringLiteral("배달대행에 연결되지 않았습니다."), 1500);
        return;
    }
    for (const QString &saleno : pending_.undispatched())
        pending_.resend(saleno);
}

void MainServices::loadMessageTexts() {
    const QSqlDatabase db = ctx_.dm.database();
    // The message panel's selectors and the order entry's memo presets follow.
    messages_.LoadMessageTexts(ReadMessageTemplates(db, MessageList::Agency),
                               ReadMessageTemplates(db, MessageList::Rider));
}
