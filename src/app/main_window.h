#pragma once
// MainWindow: the main window and the program's cycle. It owns the store session and every
// timer of the main cycle; once shown and activated it runs the login, then the
// initialisation that follows an accepted login, and on closing it posts the end-of-use
// notice, writes the end line of the security log and backs the table files up.
//
// The window is composed of named regions that the subsystems' panels fill: the
// summary panel (pnl_main_info1), the open-request list (pnl_delivery_list), the order
// entry (pnl_order), the address book (pnl_address), the call list (pnl_calllist), the
// map (pnl_map), the floating message panel (pnl_message) and road-name search panel
// (pnl_juso), and a status bar of three panels.

#include "app/app_context.h"
#include "app/main_layout.h"
#include "app/store_session.h"
#include "core/settings_rows.h"
#include "ui_common/save_file_chooser.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AddressBookPanel;
class MapPanel;
class AddressImportLauncher;
class DeliveryDetailDialog;
class DeliveryListPanel;
class DeliveryStateLabel;
class DepositWarning;
class DispatchController;
class DispatchWriteBackRunner;
class EventAlertWindow;
class EventSoundPlayer;
class MainWriteBackPorts;
class MessageCenter;
class MessagePanel;
class QtSoundOutput;
class Geocoder;
class MainOrderDispatchPort;
class OrderEntryPanel;
class OrderSubmission;
class PendingDispatches;
class SafeNumberService;
class StoreToolsBar;
class UrlOpener;
class RoadSearchPanel;
class RiderMessageSender;
class DispatchLineHandler;
class MainDispatchWindows;
class MinuteClock;
class QLabel;
class CallerIdSource;
class CallListPanel;
class EventSoundSample;
struct BasicOptions;
class QPushButton;
class QSplitter;
class QWidget;
class QVBoxLayout;
class GeoConverter;
class QProgressBar;
class StartupUpdate;
class TableViewLayoutTarget;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    StoreSession &session() { return session_; }
    const StoreSession &session() const { return session_; }
    const MainSettings &mainSettings() const { return mainSettings_; }
    const QString &localip() const { return localip_; }
    int dispatchPort() const { return dispatchPort_; }
    DispatchController &dispatch() { return *dispatch_; }
    OrderEntryPanel &orderEntry() { return *orderEntry_; }
    OrderSubmission &submission() { return *submission_; }
    PendingDispatches &pendingDispatches() { return *pendingDispatches_; }
    AddressBookPanel &addressBook() { return *addressBook_; }
    // The order detail window, created once and reused.
    DeliveryDetailDialog &orderDetail() { return *detail_; }
    // The calls that rang and were not taken into the order form yet.
    CallListPanel &callList() { return *callList_; }
    // Where the event sounds are played.
    QtSoundOutput &soundOutput() { return *soundOutput_; }
    // The support page, VAN portal and password-change buttons.
    StoreToolsBar &storeTools() { return *storeTools_; }
    // The map panel (pnl_map); tests put their own view into it.
    MapPanel &mapPanel() { return *map_; }
    // The low-deposit warning; the order submission starts it.
    DepositWarning &depositWarning() { return *depositWarning_; }

    // Opens the login window and returns how it ended once it has closed.
    // The default opens LoginDialog modally; tests put their own here.
    using LoginRunner = std::function<QCoro::Task<LoginOutcome>(MainWindow &)>;
    // Where the exports ask for a file name; the platform's save dialog unless a test puts
    // its own here.
    void setSaveFileChooser(std::unique_ptr<SaveFileChooser> files) { files_ = std::move(files); }
    void setLoginRunner(LoginRunner runner) { loginRunner_ = std::move(runner); }

    // The steps of the start and close sequences as they ran, in order (for
    // diagnostics and tests).
    const QStringList &cycleTrace() const { return trace_; }

    // The end-of-use notice posted by the close query; the program waits for it
    // (bounded by the request's time-out) before it ends.
    QCoro::Task<> waitForEndNotice();

    // The timers of the main cycle, read-only, for diagnostics and tests. All are stopped
    // when the window is created.
    struct CycleTimers {
        const QTimer &login;            // Timer1, 1000: the login and the start after it
        const QTimer &send;             // SendTimer1, 1000: the order submission's steps
        const QTimer &socketConn;       // 3000: one reconnection attempt of the dispatch link
        const QTimer &confirm;          // 1000 first, then 60000: the dispatch keep-alive pass
        const QTimer &check;            // 1000: the reply watchdog
        const QTimer &depositWarning;   // MapTimer1, 500: the deposit warning, once
        const MinuteClock &minuteClock; // VrClock1, every change of minute: the minute tasks
    };
    CycleTimers timers() const;

signals:
    // The login and the initialisation after it are over (accepted or not).
    void startupFinished(bool loggedIn);
    // The close sequence has run; the window is gone from the screen.
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void Timer1Timer();

private:
    // The list in its region, the status bar's store tools.
    void buildRegions();
    // The row of buttons that open the store's work windows.
    void buildTools();
    // "고객관리": the customer management; a customer chosen there fills the order form.
    void btn_memberClick();
    // "완료현황": the completed deliveries and the deposit.
    void btn_delivery_logClick();
    // "설 정": the settings; what they change applies when they are saved or closed.
    void btn_setupClick();
    void applyBasicOptions(const BasicOptions &options);
    // The ready-made message texts, read again (also the order entry's memo presets).
    void LoadMessageTexts();
    void buildDispatch();
    void buildPanels();
    // The caller-ID source quenbypc.conf chooses, its status in the status bar; without one
    // the call panel says that no caller-ID device is set up.
    void buildCallerId();
    // The message panel in pnl_message, its opening button and the message center that
    // received lines and the staff's sends go through.
    void buildMessaging();
    // After login: the notice, the switches, the ready-made texts and the history.
    void startMessaging();
    // A message arrived with the switch on: on top, in the last state, then normal again.
    void bringToFrontForMessage();
    // A call came in: the task bar entry flashes and the ring sounds.
    void announceRing();
    void updateLinkStatus();
    // "비밀번호변경": the store-information window; the session follows an accepted change.
    void openPasswordChange();
    // "미전송 다시 전송": every request saved but not dispatched goes out again with its
    // own sale number.
    void resendUndispatched();
    // A double-click on a request or "자세히보기": the order detail of that list row.
    void openOrderDetail(int row);
    // The order detail window, its routing of the dispatch answers and what it changes.
    void buildOrderDetail();
    void onShown();
    void onActivated();
    // The update check of the first activation; the start goes on (or the window closes
    // for the new version) when it is done.
    QCoro::Task<> runStartupUpdate();
    QCoro::Task<> runLoginAndStart();
    QCoro::Task<LoginOutcome> openLoginWindow();
    void updateCaption();
    void closeQuery();
    void closeWindow();
    void step(const QString &name) { trace_.append(name); }

    AppContext &ctx_;
    QTimer *loginTimer_ = nullptr;       // Timer1
    QTimer *sendTimer_ = nullptr;        // SendTimer1
    MinuteClock *minuteClock_ = nullptr; // VrClock1
    StoreSession session_;
    MainSettings mainSettings_;
    LoginRunner loginRunner_;
    QStringList trace_;
    MainLayout layout_; // the regions, the splitters and the status bar's panels

    QString localip_;
    int dispatchPort_ = 0;
    QString geocodeKey_;
    Qt::WindowStates lastWindowState_ = Qt::WindowNoState;
    QString baseCaption_;
    QList<MessageTemplate> agencyTexts_;
    QList<MessageTemplate> riderTexts_;
    std::unique_ptr<GeoConverter> geoToTm128_;
    std::unique_ptr<GeoConverter> tm128ToGeo_;
    std::unique_ptr<DispatchController> dispatch_;
    std::unique_ptr<MainDispatchWindows> dispatchWindows_;
    std::unique_ptr<DispatchLineHandler> dispatchHandler_;
    QtSoundOutput *soundOutput_ = nullptr;
    std::unique_ptr<EventSoundPlayer> soundPlayer_;
    EventAlertWindow *AdvAlertWindow1 = nullptr;
    EventAlertWindow *alter_server = nullptr;
    DepositWarning *depositWarning_ = nullptr;
    std::unique_ptr<MainWriteBackPorts> writeBackPorts_;
    std::unique_ptr<DispatchWriteBackRunner> writeBacks_;
    std::unique_ptr<Geocoder> geocoder_;
    std::unique_ptr<SafeNumberService> safeNumbers_;
    OrderSubmission *submission_ = nullptr;
    PendingDispatches *pendingDispatches_ = nullptr;
    AddressImportLauncher *addressImport_ = nullptr;
    std::unique_ptr<MainOrderDispatchPort> orderPort_;
    OrderEntryPanel *orderEntry_ = nullptr;
    DeliveryListPanel *deliveryList_ = nullptr;
    std::unique_ptr<TableViewLayoutTarget> mainLayout_; // the list's adjustable columns
    AddressBookPanel *addressBook_ = nullptr;
    RoadSearchPanel *roadSearch_ = nullptr;
    std::unique_ptr<UrlOpener> browser_;
    StoreToolsBar *storeTools_ = nullptr;
    std::unique_ptr<SaveFileChooser> files_;
    QPushButton *btn_member = nullptr;
    QPushButton *btn_delivery_log = nullptr;
    QPushButton *btn_setup = nullptr;
    std::unique_ptr<EventSoundSample> soundSample_;
    QPushButton *btn_messageshow = nullptr;
    MessagePanel *messagePanel_ = nullptr;
    std::unique_ptr<MessageCenter> messages_;
    DeliveryDetailDialog *detail_ = nullptr;
    std::unique_ptr<RiderMessageSender> riderMessages_;

    bool shownOnce_ = false;
    bool loginStarted_ = false;
    bool workToolsOn_ = false;   // the login has been accepted: the work buttons are enabled
    bool updateChecked_ = false; // the update check has been started once
    bool updateRunning_ = false; // ... and has not finished yet
    QProgressBar *pgb_update = nullptr;
    QPushButton *btn_update_cancel = nullptr;
    StartupUpdate *startupUpdate_ = nullptr;
    bool closeQueryDone_ = false;
    bool closeDone_ = false;
    std::optional<QCoro::Task<>> endNotice_;

    QLabel *lbl_delivery_money = nullptr; // the deposit amount in the status bar
    CallerIdSource *callerId_ = nullptr;  // none configured: nullptr
    QLabel *lbl_callerid_status = nullptr;
    QLabel *lbl_callerid_none = nullptr;
    CallListPanel *callList_ = nullptr;
    MapPanel *map_ = nullptr;
};
