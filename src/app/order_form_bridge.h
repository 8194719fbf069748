#pragma once
// Glue between the main window's panels: the order entry reaches the dispatch link
// through OrderDispatchPort, and the address book and road-name search fill the order
// entry through AddressTarget.

#include "addresses/address_target.h"
#include "orders/order_dispatch_port.h"

#include <QPointer>
#include <functional>

class DispatchController;
class OrderEntryPanel;
class QTimer;
class QWidget;

class MainOrderDispatchPort : public OrderDispatchPort {
public:
    explicit MainOrderDispatchPort(DispatchController &dispatch) : dispatch_(dispatch) {}
    bool isUp() const override;
    bool sendLine(const QString &line) override;
    bool sendAddressRequest(const QString &addr1, const QString &addr2, const QString &addr3) override;
    void setOrderWait(bool on) override;

private:
    DispatchController &dispatch_;
};

class MainAddressTarget : public AddressTarget {
public:
    // Fields are found by their control names under `window`; the send timer tells
    // whether a submission is running.
    MainAddressTarget(QWidget &window, OrderEntryPanel &entry, DispatchController &dispatch,
                      const QTimer &sendTimer);

    void setImportStarter(std::function<void()> starter) { importStarter_ = std::move(starter); }

    bool sendButtonEnabled() const override;
    bool submissionRunning() const override;
    QString orderWait() const override;
    void setOrderWait(const QString &value) override;
    QString fieldText(OrderField field) const override;
    void setFieldText(OrderField field, const QString &text) override;
    void focusField(OrderField field, bool caretAtEnd) override;
    void setKeypadTarget(OrderField field) override;
    void resetFeeAndPosition() override;
    void rebuildArrivalTimes() override;
    void checkAddress() override;
    void startAddressImport() override;
    void setRoadSearchBusy(bool busy) override;

private:
    QWidget &window_;
    OrderEntryPanel &entry_;
    DispatchController &dispatch_;
    const QTimer &sendTimer_;
    std::function<void()> importStarter_;
};
