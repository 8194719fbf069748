#pragma once
// Glue between the main window's panels: the order entry reaches the dispatch link
// through OrderDispatchPort. The `orderwait` flag lives in the dispatch controller; the
// order entry and the address panels read and set it through this port.

#include "orders/order_dispatch_port.h"

class DispatchController;

class MainOrderDispatchPort : public OrderDispatchPort {
public:
    explicit MainOrderDispatchPort(DispatchController &dispatch) : dispatch_(dispatch) {}
    bool isUp() const override;
    bool sendLine(const QString &line) override;
    bool sendAddressRequest(const QString &addr1, const QString &addr2, const QString &addr3) override;
    bool orderWait() const override;
    void setOrderWait(bool on) override;
    // The attempt may take up to kConnectOnceMs; the link's own time-out usually ends it first.
    QCoro::Task<bool> connectOnce() override;
    static constexpr int kConnectOnceMs = 5000;

private:
    DispatchController &dispatch_;
};
