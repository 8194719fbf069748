#include "app/main_order_dispatch_port.h"

#include "dispatch/dispatch_controller.h"

bool MainOrderDispatchPort::isUp() const { return dispatch_.isUp(); }

bool MainOrderDispatchPort::sendLine(const QString &line) { return dispatch_.send(line); }

bool MainOrderDispatchPort::sendAddressRequest(const QString &addr1, const QString &addr2,
                                               const QString &addr3) {
    return dispatch_.sendAddressRequest(addr1, addr2, addr3);
}

bool MainOrderDispatchPort::orderWait() const { return dispatch_.orderWait(); }

void MainOrderDispatchPort::setOrderWait(bool on) { dispatch_.setOrderWait(on); }
