/*
 * Forwards the order entry's link calls to the dispatch controller. connectOnce starts one attempt
 * and then waits on state changes until the link leaves Connecting or kConnectOnceMs runs out.
 */
#include "app/main_order_dispatch_port.h"

#include "dispatch/dispatch_controller.h"
#include "web/signal_wait.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <chrono>

bool MainOrderDispatchPort::isUp() const { return dispatch_.isUp(); }

bool MainOrderDispatchPort::sendLine(const QString &line) { return dispatch_.send(line); }

bool MainOrderDispatchPort::sendAddressRequest(const QString &addr1, const QString &addr2,
                                               const QString &addr3) {
    return dispatch_.sendAddressRequest(addr1, addr2, addr3);
}

bool MainOrderDispatchPort::orderWait() const { return dispatch_.orderWait(); }

void MainOrderDispatchPort::setOrderWait(bool on) { dispatch_.setOrderWait(on); }

QCoro::Task<bool> MainOrderDispatchPort::connectOnce() {
    if (dispatch_.isUp())
        co_return true;
    // A QPointer, so if the controller is destroyed during an await, the loop ends and the result
    // is false.
    QPointer<DispatchController> link(&dispatch_);
    dispatch_.connectOnce();
    const QDeadlineTimer deadline(kConnectOnceMs);
    while (link && link->state() == DispatchController::State::Connecting && !deadline.hasExpired()) {
        // Each wait is capped at the time left, and never below 1 ms.
        co_await web::AwaitSignal(link.data(), &DispatchController::stateChanged,
                                  std::chrono::milliseconds(qMax<qint64>(1, deadline.remainingTime())));
    }
    co_return link && link->isUp();
}
