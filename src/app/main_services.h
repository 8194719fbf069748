#pragma once
// MainServices: the main window's working parts, built once, each from the ones it needs.
// The members are initialised in the order they are declared and each takes the parts it
// uses as references, so a part cannot be built before what it depends on: the open-request
// list, the dispatch link and its line handler, the sounds, the order entry, the order
// submission and the order detail window (both over one OrderServices), the address book,
// the road-name search, the map, the call list, the caller-ID source and the message
// center. Their panels go into the regions of MainLayout.
//
// The wiring among the parts is made here; what concerns the window itself (bringing it to
// the front, the windows it opens, its work buttons) is announced through signals.

#include "addresses/geocoding.h"
#include "app/app_context.h"
#include "app/main_dispatch_windows.h"
#include "app/main_order_dispatch_port.h"
#include "app/main_writeback_ports.h"
#include "customers/safe_number.h"
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/dispatch_writebacks.h"
#include "messaging/event_sound_sample.h"
#include "messaging/message_center.h"
#include "messaging/sound_player.h"
#include "orders/order_services.h"
#include "orders/rider_message_sender.h"
#include "settings/grid_layouts.h"

#include <QObject>

class AddressBookPanel;
class AddressImportLauncher;
class CallListPanel;
class CallerIdSource;
class DeliveryDetailDialog;
class DeliveryListPanel;
class DepositWarning;
class EventAlertWindow;
class MainLayout;
class MapPanel;
class MessagePanel;
class MinuteClock;
class OrderEntryPanel;
class OrderSubmission;
class PendingDispatches;
class QLabel;
class QMainWindow;
class QTimer;
class RoadSearchPanel;
struct StoreSession;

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

class MainServices : public QObject {
    Q_OBJECT
public:
    // The window is the parent of the parts that are its children; the send timer drives
    // the order submission, the minute clock the minute tasks.
    MainServices(AppContext &ctx, const StoreSession &session, MainLayout &layout, QMainWindow &window,
                 QTimer &sendTimer, MinuteClock &minuteClock);
    ~MainServices() override;

    DeliveryListPanel &list() { return list_; }
    TableViewLayoutTarget &listColumns() { return listColumns_; }
    EventAlertWindow &alerts() { return alerts_; }
    EventAlertWindow &serverAlerts() { return serverAlerts_; }
    DispatchController &dispatch() { return dispatch_; }
    const DispatchController &dispatch() const { return dispatch_; }
    DepositWarning &depositWarning() const { return depositWarning_; }
    SoundModuleOutput &soundOutput() { return soundOutput_; }
    EventSoundPlayer &soundPlayer() { return soundPlayer_; }
    EventSoundSample &soundSample() { return soundSample_; }
    MainWriteBackPorts &writeBackPorts() { return writeBackPorts_; }
    DispatchWriteBackRunner &writeBacks() { return writeBacks_; }
    DispatchLineHandler &dispatchHandler() { return dispatchHandler_; }
    Geocoder &geocoder() { return geocoder_; }
    OrderEntryPanel &orderEntry() { return orderEntry_; }
    PendingDispatches &pendingDispatches() { return pending_; }
    OrderSubmission &submission() { return submission_; }
    AddressBookPanel &addressBook() { return addressBook_; }
    AddressImportLauncher &addressImport() { return addressImport_; }
    RoadSearchPanel &roadSearch() { return roadSearch_; }
    MapPanel &map() { return map_; }
    CallListPanel &callList() { return callList_; }
    MessagePanel &messagePanel() { return messagePanel_; }
    MessageCenter &messages() { return messages_; }
    // The order detail window, made on first use.
    DeliveryDetailDialog &detail();

    // The link state (and the requests not dispatched) in the status bar.
    void showLinkStatus();
    // The open requests read again from the order web server.
    void reloadList();
    // The ready-made message texts, read again (also the order entry's memo presets).
    void loadMessageTexts();
    // "미전송 다시 전송": every request saved but not dispatched goes out again with its
    // own sale number.
    void resendUndispatched();

signals:
    // A message arrived with its switch on: the window comes to the front.
    void frontRequested();

private:
    MessageCenterPorts messagePorts();
    // The caller-ID source quenbypc.conf chooses, its status in the status bar; without one
    // the call panel says that no caller-ID device is set up.
    void startCallerId();
    void connectDispatch(MinuteClock &minuteClock);
    void connectOrderEntry(QTimer &sendTimer);
    void connectAddressPanels();
    void connectDetail();

    AppContext &ctx_;
    const StoreSession &session_;
    MainLayout &layout_;
    QMainWindow &window_;

    DeliveryListPanel &list_;
    TableViewLayoutTarget listColumns_; // the list's adjustable columns
    DispatchController dispatch_;
    EventAlertWindow &alerts_;       // AdvAlertWindow1
    EventAlertWindow &serverAlerts_; // alter_server
    DepositWarning &depositWarning_;
    MainDispatchWindows dispatchWindows_;
    SoundModuleOutput &soundOutput_;
    EventSoundPlayer soundPlayer_;
    EventSoundSample soundSample_;
    MainWriteBackPorts writeBackPorts_;
    DispatchWriteBackRunner writeBacks_;
    DispatchLineHandler dispatchHandler_;
    Geocoder geocoder_;
    MainOrderDispatchPort orderPort_;
    OrderEntryPanel &orderEntry_;
    SafeNumberService safeNumbers_;
    PendingDispatches &pending_;
    const OrderServices orderServices_;
    OrderSubmission &submission_;
    AddressBookPanel &addressBook_;
    AddressImportLauncher &addressImport_;
    RoadSearchPanel &roadSearch_;
    MapPanel &map_;
    CallListPanel &callList_;
    MessagePanel &messagePanel_;
    MessageCenter messages_;
    MessageCenterRiderSender riderMessages_;
    DeliveryDetailDialog *detail_ = nullptr;
    CallerIdSource *callerId_ = nullptr; // none configured: none
};
