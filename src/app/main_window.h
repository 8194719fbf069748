#pragma once
// MainWindow: the main window and the program's cycle. It owns the store session and every
// timer of the main cycle; once shown and activated it runs the login, then the
// initialisation that follows an accepted login, and on closing it posts the end-of-use
// notice, writes the end line of the security log and backs the table files up.
//
// The window is the frame: its regions and their splitters are MainLayout
// (app/main_layout.h), its working parts MainServices (app/main_services.h), built in that
// order from the members below, and the start after the login is StartSequence
// (app/start_sequence.h). The window keeps the row of work buttons, the windows they open
// and the close sequence.

#include "app/app_context.h"
#include "app/main_layout.h"
#include "app/main_services.h"
#include "app/start_sequence.h"
#include "app/store_session.h"
#include "core/settings_rows.h"
#include "ui_common/save_file_chooser.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AddressBookPanel;
class CallListPanel;
class DeliveryDetailDialog;
class DeliveryListPanel;
class DepositWarning;
class DispatchController;
class GeoConverter;
class MapPanel;
class MinuteClock;
class OrderEntryPanel;
class OrderSubmission;
class PendingDispatches;
class QProgressBar;
class QPushButton;
class SoundModuleOutput;
class StartupUpdate;
class StoreToolsBar;
class UrlOpener;
struct BasicOptions;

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
    DispatchController &dispatch() { return services_.dispatch(); }
    OrderEntryPanel &orderEntry() { return services_.orderEntry(); }
    OrderSubmission &submission() { return services_.submission(); }
    PendingDispatches &pendingDispatches() { return services_.pendingDispatches(); }
    DeliveryListPanel &deliveryList() { return services_.list(); }
    AddressBookPanel &addressBook() { return services_.addressBook(); }
    // The order detail window, created once and reused.
    DeliveryDetailDialog &orderDetail() { return services_.detail(); }
    // The calls that rang and were not taken into the order form yet.
    CallListPanel &callList() { return services_.callList(); }
    // Where the event sounds are played.
    SoundModuleOutput &soundOutput() { return services_.soundOutput(); }
    // The support page, VAN portal and password-change buttons.
    StoreToolsBar &storeTools() { return *storeTools_; }
    // The map panel (pnl_map); tests put their own view into it.
    MapPanel &mapPanel() { return services_.map(); }
    // The low-deposit warning; the order submission starts it.
    DepositWarning &depositWarning() { return services_.depositWarning(); }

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
    // The row of buttons that open the store's work windows, and the status bar's store
    // tools.
    void buildTools();
    // What the window does for its parts: the windows they ask for, the message panel's
    // button, the ring and the front for a message.
    void connectServices();
    // "고객관리": the customer management; a customer chosen there fills the order form.
    void btn_memberClick();
    // "완료현황": the completed deliveries and the deposit.
    void btn_delivery_logClick();
    // "설 정": the settings; what they change applies when they are saved or closed.
    void btn_setupClick();
    void applyBasicOptions(const BasicOptions &options);
    // The column-layout window, over the list it was opened from.
    void openColumnLayout();
    // A message arrived with the switch on: on top, in the last state, then normal again.
    void bringToFrontForMessage();
    // A call came in: the task bar entry flashes and the ring sounds.
    void announceRing();
    // "비밀번호변경": the store-information window; the session follows an accepted change.
    void openPasswordChange();
    // A double-click on a request or "자세히보기": the order detail of that list row.
    void openOrderDetail(int row);
    void onShown();
    void onActivated();
    // The update check of the first activation; the start goes on (or the window closes
    // for the new version) when it is done.
    QCoro::Task<> runStartupUpdate();
    // The login, then the start's steps once it is accepted.
    QCoro::Task<> runLoginAndStart();
    QCoro::Task<LoginOutcome> openLoginWindow();
    // What the start tells the window: its steps, the caption, the store tools, the work
    // buttons and the end.
    void connectStart();
    void updateCaption();
    void closeQuery();
    void closeWindow();
    void step(const QString &name) { trace_.append(name); }

    AppContext &ctx_;
    QTimer &loginTimer_;       // Timer1
    QTimer &sendTimer_;        // SendTimer1
    MinuteClock &minuteClock_; // VrClock1
    StoreSession session_;
    MainSettings mainSettings_;
    LoginRunner loginRunner_;
    QStringList trace_;
    MainLayout layout_;     // the regions, the splitters and the status bar's panels
    MainServices services_; // built from the layout's regions and the cycle's timers
    StartSequence start_;   // the steps after an accepted login

    QString localip_;
    int dispatchPort_ = 0;
    Qt::WindowStates lastWindowState_ = Qt::WindowNoState;
    QString baseCaption_;
    std::unique_ptr<GeoConverter> geoToTm128_;
    std::unique_ptr<GeoConverter> tm128ToGeo_;
    std::unique_ptr<UrlOpener> browser_;
    StoreToolsBar *storeTools_ = nullptr;
    std::unique_ptr<SaveFileChooser> files_;
    QPushButton *btn_member = nullptr;
    QPushButton *btn_delivery_log = nullptr;
    QPushButton *btn_setup = nullptr;
    QPushButton *btn_messageshow = nullptr;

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
};
