/*
 * Drives the dispatch link through its states. connectDispatch opens it with retries armed and
 * connectOnce opens it without them. The link's connected, connectFailed and disconnected signals
 * then move the state to Open, Waiting or Held. Waiting arms SocketConn with a jittered delay, and
 * its tick reconnects only on a service day. ConfirmTimer sends overdue reports and a balance
 * request, first after one second and then every minute. CheckTimer1 ticks the reply watchdog and
 * closes the link when the watchdog gives up. Closed is set only by shutdown and blocks every
 * later attempt.
 */
#include "dispatch/dispatch_controller.h"

#include "dispatch/dispatch_log.h"
#include "dispatch/dispatch_messages.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/logs.h"

#include <QRandomGenerator>

// The intervals set here are only starting values: startSocketConn replaces SocketConn's with a
// jittered wait, and onConfirmTick switches ConfirmTimer to the minute interval after its first
// pass.
DispatchController::DispatchController(const Clock &clock, OpenRequestSource *requests, QObject *parent)
    : QObject(parent), clock_(clock), requests_(requests), link_(this), inbox_(this) {
    socketConn_.setObjectName(QStringLiteral("SocketConn"));
    socketConn_.setInterval(kReconnectDelayMs);
    confirmTimer_.setObjectName(QStringLiteral("ConfirmTimer"));
    confirmTimer_.setInterval(kFirstKeepAliveMs);
    checkTimer_.setObjectName(QStringLiteral("CheckTimer1"));
    checkTimer_.setInterval(kWatchdogTickMs);

    connect(&socketConn_, &QTimer::timeout, this, &DispatchController::onSocketConnTick);
    connect(&confirmTimer_, &QTimer::timeout, this, &DispatchController::onConfirmTick);
    connect(&checkTimer_, &QTimer::timeout, this, &DispatchController::onCheckTick);
    connect(&link_, &DispatchLink::connected, this, &DispatchController::onConnected);
    connect(&link_, &DispatchLink::connectFailed, this, &DispatchController::onConnectFailed);
    connect(&link_, &DispatchLink::disconnected, this, &DispatchController::onDisconnected);
    // A link error is forwarded as busyFinished only; it changes no state here.
    connect(&link_, &DispatchLink::errorOccurred, this, &DispatchController::busyFinished);
    connect(&link_, &DispatchLink::lineReceived, this, &DispatchController::onLine);
}

// Stores the session and points the link at the resolved endpoint without connecting; the next
// connectDispatch uses that endpoint.
void DispatchController::setSession(const DispatchSession &session, const Config &config) {
    session_ = session;
    const Endpoint e = config.resolve(QStringLiteral("dispatch"), DispatchLink::kDefaultPort, session.identity.centerip);
    link_.setEndpoint(e.host, e.port);
}

// stateChanged goes out only when the state really differs, so listeners never see the same state
// twice in a row.
void DispatchController::setState(State s) {
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void DispatchController::start(const DispatchSession &session, const Config &config) {
    setSession(session, config);
    connectDispatch();
}

void DispatchController::startKeepAlive() {
    confirmTimer_.setInterval(kFirstKeepAliveMs);
    confirmTimer_.start();
}

void DispatchController::start() {
    connectDispatch();
    startKeepAlive();
}

// Closed is set before the link is closed, so any disconnected or connectFailed signal that
// arrives afterwards sees Closed and arms no reconnection.
void DispatchController::shutdown() {
    setState(State::Closed);
    socketConn_.stop();
    confirmTimer_.stop();
    checkTimer_.stop();
    link_.close();
}

// retryOnFailure_ makes a failure of this attempt arm SocketConn; it stays set until connectOnce
// clears it.
void DispatchController::connectDispatch() {
    if (state_ == State::Closed)
        return;
    retryOnFailure_ = true;
    setState(State::Connecting);
    link_.ConnectDispatch();
}

// Skipped while an attempt runs or the link is up, so it never restarts a connection; a failure of
// this attempt leaves the state Held instead of retrying.
void DispatchController::connectOnce() {
    if (state_ == State::Closed || link_.isOpen() || link_.isConnecting())
        return;
    retryOnFailure_ = false;
    setState(State::Connecting);
    link_.ConnectDispatch();
}

bool DispatchController::send(const QString &line) {
    // Read before the send so the log can tell a link that was up but took no line from one that
    // was already down.
    const bool wasOpen = link_.isOpen();
    if (link_.SendDispatchLine(line))
        return true;
    // The logged code is the first "|" part, e.g. "TD1006" for "TD1006|...".
    const QString code = line.section(QLatin1Char('|'), 0, 0).trimmed();
    if (wasOpen)
        WriteInfoLog(QStringLiteral("SendDispatchLine: %1 not handed over").arg(code));
    else
        qCInfo(lcDispatch) << "SendDispatchLine: link down, not sent:" << code;
    return false;
}

bool DispatchController::requestBalance() { return send(DispatchMessages::BalanceRequest(session_.identity.storeid)); }

bool DispatchController::sendAddressRequest(const QString &addr1, const QString &addr2, const QString &addr3) {
    // The watchdog starts before the send, so CheckTimer1 runs even when the send fails.
    startReplyWatchdog();
    return send(DispatchMessages::AddressRequest(session_.identity.storeid, session_.identity.terminalid, addr1, addr2, addr3));
}

void DispatchController::startReplyWatchdog() { checkTimer_.start(); }

// Nothing happens while the link is down or no request source was given; otherwise one urge line
// goes out per sale number that UrgeSalenos picks.
void DispatchController::minuteTick() {
    if (!link_.isOpen() || !requests_)
        return;
    const QDateTime now = clock_.now();
    for (const QString &saleno : DispatchRules::UrgeSalenos(requests_->openRequests(), now))
        send(DispatchMessages::UrgeRequest(session_.identity.storeid, saleno));
}

void DispatchController::serverRequestedReconnect() {
    if (state_ == State::Closed)
        return;
    // Only arms SocketConn; the link is not closed here, and the new attempt comes when the
    // timer's tick calls connectDispatch.
    startSocketConn();
    orderWait_ = false;
    emit submissionStopped();
}

void DispatchController::onConnected() {
    // A link that is up needs no pending reconnection: a tick now would only drop it again.
    socketConn_.stop();
    // Cleared so that the next loss records a fresh outage start.
    downSince_ = QDateTime();
    setState(State::Open);
    send(DispatchMessages::Conn(session_.identity.storeid, session_.identity.terminalid));
    send(DispatchMessages::BalanceRequest(session_.identity.storeid));
    // Only a reconnection after an earlier open asks for the whole list to be reloaded; the first
    // connection does not.
    const bool cameBack = hasBeenOpen_;
    hasBeenOpen_ = true;
    emit linkStatusChanged();
    if (cameBack)
        emit reloadListRequested();
}

void DispatchController::onConnectFailed() {
    emit busyFinished();
    if (state_ == State::Closed)
        return;
    // Kept from the first failure across repeated failures, so the status bar shows when the
    // outage began.
    if (!downSince_.isValid())
        downSince_ = clock_.now();
    if (retryOnFailure_) {
        startSocketConn();
        setState(State::Waiting);
    } else {
        setState(State::Held);
    }
    emit linkStatusChanged();
}

void DispatchController::onDisconnected() {
    checkTimer_.stop();
    watchdog_.reset();
    if (!downSince_.isValid())
        downSince_ = clock_.now();
    if (state_ != State::Closed) {
        // The retry choice here follows the schedule, not retryOnFailure_, so a link opened by
        // connectOnce is still reconnected after a loss.
        if (DispatchRules::ReconnectAfterDisconnect(session_.schedule, clock_.now())) {
            startSocketConn();
            setState(State::Waiting);
        } else {
            setState(State::Held);
        }
    }
    // Runs even after shutdown, so any awaited answer and submission always stop when the link
    // drops.
    orderWait_ = false;
    emit submissionStopped();
    emit busyFinished();
    emit linkStatusChanged();
}

void DispatchController::onLine(const DispatchLine &line) {
    // Any line, even one with no fields, counts as a reply for the watchdog; only lines with
    // fields reach the handler through the inbox.
    watchdog_.reset();
    checkTimer_.stop();
    lastLineAt_ = clock_.now();
    emit lineArrived(line);
    emit linkStatusChanged();
    if (!line.fields.isEmpty())
        inbox_.post(line);
}

int DispatchController::nextReconnectDelayMs() const {
    // bounded(spread + 1) yields 0 to spread inclusive. With the defaults of 3000 and 1000, the
    // wait lies between 3000 and 4000 ms. A spread of zero or less gives the base alone.
    const int spread = reconnectSpreadMs_ > 0 ? int(QRandomGenerator::global()->bounded(reconnectSpreadMs_ + 1)) : 0;
    return reconnectBaseMs_ + spread;
}

void DispatchController::setReconnectDelay(int baseMs, int spreadMs) {
    reconnectBaseMs_ = baseMs;
    reconnectSpreadMs_ = spreadMs;
}

void DispatchController::startSocketConn() {
    socketConn_.setInterval(nextReconnectDelayMs());
    socketConn_.start();
}

void DispatchController::onSocketConnTick() {
    // Stopped first so that each arming yields one attempt. Off a service day no new tick is
    // armed, and a closed link waits Held for another caller.
    socketConn_.stop();
    if (state_ == State::Closed)
        return;
    if (!DispatchRules::IsServiceDay(session_.schedule, clock_.now())) {
        if (!link_.isOpen())
            setState(State::Held);
        return;
    }
    connectDispatch();
}

void DispatchController::onConfirmTick() {
    confirmTimer_.stop();
    if (requests_) {
        const QDateTime now = clock_.now();
        for (const QString &saleno : DispatchRules::OverdueSalenos(requests_->openRequests(), now))
            send(DispatchMessages::OverdueReport(session_.identity.storeid, saleno));
    }
    // Goes out on every pass, whether or not the link is up, and so also serves as the keep-alive
    // line.
    send(DispatchMessages::BalanceRequest(session_.identity.storeid));
    // Stopped at the start and restarted here, so the next pass counts from the end of this one;
    // the first pass uses the one-second interval, every later one a minute.
    confirmTimer_.setInterval(kKeepAliveMs);
    if (state_ != State::Closed)
        confirmTimer_.start();
}

void DispatchController::onCheckTick() {
    // CheckTimer1 keeps ticking until the watchdog reports the wait is over; a received line stops
    // it sooner in onLine.
    if (!watchdog_.tick())
        return;
    checkTimer_.stop();
    qCInfo(lcDispatch) << "CheckTimer1: no reply, closing the dispatch link";
    link_.close();
}

LinkStatus DispatchController::linkStatus() const {
    LinkStatus status;
    status.up = link_.isOpen();
    status.lastLine = lastLineAt_;
    status.downSince = status.up ? QDateTime() : downSince_;
    // Held counts as not retrying: neither SocketConn is armed nor an attempt is running.
    status.retrying = !status.up && (socketConn_.isActive() || state_ == State::Connecting);
    return status;
}

QString DispatchController::statusText(const LinkStatus &status, const QDateTime &now) {
    QString text = status.up ? QStringLiteral("배차서버 연결됨") : QStringLiteral("배차서버 연결 끊김");
    if (!status.up && status.downSince.isValid()) {
        // Shown in Korea's time zone; an outage that began today shows HH:mm, an older one MM-dd
        // HH:mm.
        const QDateTime since = status.downSince.toTimeZone(Clock::korea());
        const bool today = since.date() == now.toTimeZone(Clock::korea()).date();
        text += QStringLiteral(" · %1부터").arg(
            since.toString(today ? QStringLiteral("HH:mm") : QStringLiteral("MM-dd HH:mm")));
        text += status.retrying ? QStringLiteral(" · 재연결 시도 중") : QStringLiteral(" · 자동 재연결 안 함");
    }
    if (!status.lastLine.isValid())
        return text;
    // A last line stamped after now counts as 0 seconds. Integer division picks the unit, e.g. 125
    // s gives 2 minutes and 7300 s gives 2 hours.
    const qint64 secs = qMax<qint64>(0, status.lastLine.secsTo(now));
    if (secs < 60)
        text += QStringLiteral(" · 마지막 수신 %1초 전").arg(secs);
    else if (secs < 3600)
        text += QStringLiteral(" · 마지막 수신 %1분 전").arg(secs / 60);
    else
        text += QStringLiteral(" · 마지막 수신 %1시간 전").arg(secs / 3600);
    return text;
}
