#pragma once
// The submission of a checked order entry, in four stages on the main window: a short
// wait while an address lookup is outstanding (the send timer), the pre-check "TD1000"
// with the dispatch server, the save "deliverysave" at the order web server and the
// dispatch message "TD1010". On the way the customer is kept in MEMBER and a safe number
// hides the customer's telephone from the rider.
//
// Wiring in the main window:
//   OrderSubmission *s = new OrderSubmission(*panel, *dispatchPort, *SendTimer1, clock, services, this);
//   s->setStore(...);
//   s->setOrderWaitSource([this] { return dispatch->orderWait(); });
//   connect(panel, &OrderEntryPanel::submissionRequested, s, &OrderSubmission::StartSubmission);
//   connect(SendTimer1, &QTimer::timeout, s, &OrderSubmission::SendTimerTick);
//   the handler's TD1000 answer (order detail closed) -> s->OnPrecheckAnswer(fields);
//   a lost dispatch connection -> s->onLinkLost();
//   depositChanged -> lbl_delivery_money, lowDepositWarningRequested -> the warning,
//   serverAlertRequested -> alter_server.

#include "core/store_terms.h"
#include "customers/safe_number.h"
#include "dispatch/dispatch_messages.h"
#include "orders/delivery_request.h"
#include "orders/order_services.h"
#include "orders/submission_form.h"
#include "orders/submission_rules.h"
#include "web/web_client.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;
class OrderDispatchPort;
class LocalTables;
class PendingDispatches;

// The store session values the submission sends.
struct SubmissionStore {
    DispatchStoreInfo info; // the store's identity (centre among it) and profile
    StoreTerms terms;       // arrival minutes and the sending switches
};

class OrderSubmission : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Waiting, PrecheckSent, Saving };
    static constexpr int kMaxWaitTicks = 7;
    static constexpr int kDefaultPrecheckTimeoutMs = submission::kPrecheckAnswerMs;

    // The form (the order-entry panel), the port, the timer, the clock and the services must
    // outlive the submission.
    OrderSubmission(SubmissionForm &form, OrderDispatchPort &dispatch, QTimer &sendTimer, const Clock &clock,
                    const OrderServices &services, QObject *parent = nullptr);

    void setStore(const SubmissionStore &store) { store_ = store; }
    const SubmissionStore &store() const { return store_; }
    // True while `orderwait` is not "0". By default: the form's address lookup is pending.
    void setOrderWaitSource(std::function<bool()> source) { orderWait_ = std::move(source); }
    // How long the pre-check answer may take before the send button is given back.
    void setPrecheckTimeoutMs(int ms) { precheckTimeoutMs_ = ms; }

    State state() const { return state_; }
    // The request on its way; none while Idle or still waiting for an address answer.
    const std::optional<DeliveryRequest> &request() const { return request_; }
    int sendTickCount() const { return sendTickCount_; }

public slots:
    // Locks the entry and starts the wait; a second start while one runs is refused
    // with a message.
    void StartSubmission();
    void SendTimerTick();
    // The "TD1000" answer, fields from the code on. Ignored unless a pre-check is pending.
    void OnPrecheckAnswer(const QStringList &fields);
    // A "TD1000" line has been received: the answer is in hand even while it still waits
    // in the inbox behind other lines, so the pre-check bound no longer runs.
    void precheckAnswerArrived();
    // The dispatch connection was lost: a submission under way is given up.
    void onLinkLost();

public:
    // The save and the dispatch message of the request; finishes Idle.
    QCoro::Task<> SaveAndDispatch(DeliveryRequest delivery);

signals:
    // The deposit label's new text.
    void depositChanged(const QString &text);
    void lowDepositWarningRequested();
    // The server alert window (title and text as plain text, display time in ms); the
    // alert window puts them into its own markup.
    void serverAlertRequested(const QString &title, const QString &text, int ms);
    // The request was saved at the order web server (the list is to show it).
    void saved(const QString &saleno);
    // The request was saved and handed to the dispatch link.
    void submitted(const QString &saleno);
    // The submission ended (either way); the state is Idle.
    void finished();

private:
    void giveBack(const QString &caption, const QString &text);
    void lockEntry(bool on);
    void stopWaiting();
    void finish();
    void setBusy(bool on);
    void setSendEnabled(bool on);
    void selectFirstBooking();
    void selectStandardDelay();
    void onPrecheckTimeout();

    SubmissionForm &form_;
    OrderDispatchPort &dispatch_;
    QTimer &sendTimer_;
    const Clock &clock_;
    SubmissionStore store_;
    const OrderServices services_;
    std::optional<DeliveryRequest> request_;
    std::function<bool()> orderWait_;
    QTimer precheckWatchdog_;
    int precheckTimeoutMs_ = kDefaultPrecheckTimeoutMs;
    State state_ = State::Idle;
    int sendTickCount_ = 0;
};
