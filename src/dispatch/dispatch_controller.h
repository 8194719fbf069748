#pragma once
// Keeps the dispatch link alive for the main window: the first connection after login, the
// reconnection timer "SocketConn" within the store's service days and hours, the keep-alive
// pass "ConfirmTimer", the reply watchdog "CheckTimer1", the minute tick's urge requests and
// the one inbox that hands received lines to the handler in order. The main window creates
// it, gives it the session values and connects its signals.

#include "core/store_profile.h"
#include "dispatch/dispatch_inbox.h"
#include "dispatch/dispatch_link.h"
#include "dispatch/dispatch_rules.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

class Clock;
class Config;

// The store session values the link needs: who the store is (its centre's dispatch host
// among them) and when the agency serves it.
struct DispatchSession {
    StoreIdentity identity;
    ServiceSchedule schedule;
};

// What the status bar says about the link.
struct LinkStatus {
    bool up = false;
    QDateTime lastLine;    // the last line received; invalid before the first
    QDateTime downSince;   // the first failed attempt or the loss; invalid while up or before any attempt
    bool retrying = false; // SocketConn tries again
};

class DispatchController : public QObject {
    Q_OBJECT
public:
    enum class State { NotStarted, Connecting, Open, Waiting, Held, Closed };
    Q_ENUM(State)

    static constexpr int kReconnectDelayMs = 3000;
    // Up to this much is added at random to every reconnection wait, so that the stores of an
    // agency whose server restarted do not all reconnect (and reload their lists) in step.
    static constexpr int kReconnectSpreadMs = 1000;
    static constexpr int kKeepAliveMs = 60000;
    static constexpr int kFirstKeepAliveMs = 1000;
    static constexpr int kWatchdogTickMs = 1000;

    DispatchController(const Clock &clock, OpenRequestSource *requests, QObject *parent = nullptr);

    // The host is the session's centerip on port 4040, unless the configuration maps the
    // "dispatch" role's port 4040 elsewhere.
    void setSession(const DispatchSession &session, const Config &config);
    const DispatchSession &session() const { return session_; }
    void setHandler(DispatchHandler *handler) { inbox_.setHandler(handler); }

    // After login: takes the store's session and opens the link (a failed attempt is
    // retried by SocketConn). The keep-alive passes start with startKeepAlive().
    void start(const DispatchSession &session, const Config &config);
    // Arms the first keep-alive pass; the passes then follow every minute.
    void startKeepAlive();
    // Opens the link and arms the first keep-alive pass at once.
    void start();
    // Program end: stops every timer and closes the link for good.
    void shutdown();

    // (Re)opens the link; a failed attempt is retried by SocketConn.
    void connectDispatch();
    // One attempt without the reconnection timer (the detail window's resend and cancel).
    void connectOnce();

    // Sends a line; false (and logged) when it could not be handed over.
    bool send(const QString &line);
    // A click on the deposit label: the balance request.
    bool requestBalance();
    // The address request "TD1006", with the reply watchdog started before it goes out.
    bool sendAddressRequest(const QString &addr1, const QString &addr2, const QString &addr3);
    void startReplyWatchdog();

    // The minute clock's tick: urges requests near their arrival with no rider.
    void minuteTick();
    // The server asked for a reconnection ("TD9999").
    void serverRequestedReconnect();

    // `orderwait`: an address or fee answer is awaited.
    bool orderWait() const { return orderWait_; }
    void setOrderWait(bool on) { orderWait_ = on; }

    State state() const { return state_; }
    bool isUp() const { return link_.isOpen(); }
    QDateTime lastLineAt() const { return lastLineAt_; }
    // Since when the link is down (the first failed attempt or the loss); invalid while up.
    QDateTime downSince() const { return downSince_; }
    LinkStatus linkStatus() const;
    // The status bar's text: whether the link is up and how long ago the last line came;
    // while down, since when and whether it is being retried.
    static QString statusText(const LinkStatus &status, const QDateTime &now);

    DispatchLink &link() { return link_; }
    DispatchInbox &inbox() { return inbox_; }
    QTimer &socketConnTimer() { return socketConn_; }
    const QTimer &socketConnTimer() const { return socketConn_; }
    // The wait before the next reconnection attempt: the base plus a random part of the spread.
    int nextReconnectDelayMs() const;
    // Base and spread of the following reconnection waits (tests shorten them).
    void setReconnectDelay(int baseMs, int spreadMs);
    QTimer &confirmTimer() { return confirmTimer_; }
    const QTimer &confirmTimer() const { return confirmTimer_; }
    QTimer &checkTimer() { return checkTimer_; }
    const QTimer &checkTimer() const { return checkTimer_; }

signals:
    void stateChanged(DispatchController::State state);
    // Link up or down, or a line arrived (for the status bar).
    void linkStatusChanged();
    // The link came back after a loss: the open-request list is to be reloaded whole.
    void reloadListRequested();
    // The link went down or the server asked for a reconnection: an order submission in
    // progress stops waiting (SendTimer1).
    void submissionStopped();
    // The busy overlay is to be hidden (a disconnect or a connection error).
    void busyFinished();
    // A line arrived (before it is handled).
    void lineArrived(const DispatchLine &line);

private:
    void setState(State s);
    void onConnected();
    void onConnectFailed();
    void onDisconnected();
    void onLine(const DispatchLine &line);
    void onSocketConnTick();
    void startSocketConn();
    void onConfirmTick();
    void onCheckTick();

    const Clock &clock_;
    OpenRequestSource *requests_;
    DispatchSession session_;
    DispatchLink link_;
    DispatchInbox inbox_;
    QTimer socketConn_;
    int reconnectBaseMs_ = kReconnectDelayMs;
    int reconnectSpreadMs_ = kReconnectSpreadMs;
    QTimer confirmTimer_;
    QTimer checkTimer_;
    ReplyWatchdog watchdog_;
    State state_ = State::NotStarted;
    QDateTime lastLineAt_;
    QDateTime downSince_;
    bool orderWait_ = false;
    bool retryOnFailure_ = true;
    bool hasBeenOpen_ = false;
};
