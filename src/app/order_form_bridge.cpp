/*
 * Adapters that connect the order entry and address panels to the main window.
 * MainOrderDispatchPort forwards each call unchanged to DispatchController. MainAddressTarget
 * looks up controls by object name at every call, so a missing control makes reads return empty or
 * false and makes writes do nothing. Whether a submission is running is read from the send timer.
 * The dispatch order-wait flag is exchanged as the strings "1" and "0".
 */
#include "app/order_form_bridge.h"

#include "dispatch/dispatch_controller.h"
#include "orders/order_entry_panel.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>

Q_LOGGING_CATEGORY(lcOrderBridge, "quenbypc.main.orderform")

bool MainOrderDispatchPort::isUp() const { return dispatch_.isUp(); }

bool MainOrderDispatchPort::sendLine(const QString &line) { return dispatch_.send(line); }

bool MainOrderDispatchPort::sendAddressRequest(const QString &addr1, const QString &addr2,
                                               const QString &addr3) {
    return dispatch_.sendAddressRequest(addr1, addr2, addr3);
}

void MainOrderDispatchPort::setOrderWait(bool on) { dispatch_.setOrderWait(on); }

MainAddressTarget::MainAddressTarget(QWidget &window, OrderEntryPanel &entry, DispatchController &dispatch,
                                     const QTimer &sendTimer)
    : window_(window), entry_(entry), dispatch_(dispatch), sendTimer_(sendTimer) {}

bool MainAddressTarget::sendButtonEnabled() const {
    // The send button is looked up under the order entry panel, not under the whole window like
    // the fields.
    const auto *b = entry_.findChild<QPushButton *>(QStringLiteral("btn_ordersend"));
    return b && b->isEnabled();
}

bool MainAddressTarget::submissionRunning() const { return sendTimer_.isActive(); }

QString MainAddressTarget::orderWait() const {
    return dispatch_.orderWait() ? QStringLiteral("1") : QStringLiteral("0");
}

// Any value other than exactly "1", such as "true", turns the wait off.
void MainAddressTarget::setOrderWait(const QString &value) { dispatch_.setOrderWait(value == QLatin1String("1")); }

QString MainAddressTarget::fieldText(OrderField field) const {
    // OrderFieldName gives the control's object name, and the search covers every descendant of
    // the window.
    const auto *e = window_.findChild<QLineEdit *>(OrderFieldName(field));
    return e ? e->text() : QString();
}

void MainAddressTarget::setFieldText(OrderField field, const QString &text) {
    if (auto *e = window_.findChild<QLineEdit *>(OrderFieldName(field)))
        e->setText(text);
}

void MainAddressTarget::focusField(OrderField field, bool caretAtEnd) {
    if (auto *e = window_.findChild<QLineEdit *>(OrderFieldName(field))) {
        e->setFocus();
        if (caretAtEnd)
            e->end(false);
    }
}

void MainAddressTarget::setKeypadTarget(OrderField field) {
    // The keypad follows the focus: giving the field the focus makes it the target.
    focusField(field, true);
}

// Passes the current Addr1 text; the panel recomputes from that.
void MainAddressTarget::resetFeeAndPosition() { entry_.takeAreaAddress(fieldText(OrderField::Addr1)); }

void MainAddressTarget::rebuildArrivalTimes() { entry_.FillBookingTimes(); }

// Starts the check and returns at once. The empty continuation only keeps the task alive, with
// entry_ as its context object.
void MainAddressTarget::checkAddress() { QCoro::connect(entry_.CheckAddress(), &entry_, [] {}); }

void MainAddressTarget::startAddressImport() {
    // Without a starter, the only effect is an info log line.
    if (importStarter_)
        importStarter_();
    else
        qCInfo(lcOrderBridge) << "the address book is empty; the address import is not part of this build";
}

void MainAddressTarget::setRoadSearchBusy(bool busy) {
    // Busy disables all three buttons that exist, and not busy enables them again.
    for (const char *name : {"btn_search_juso1", "btn_new_search", "btn_jibun_search"}) {
        if (auto *b = window_.findChild<QPushButton *>(QLatin1String(name)))
            b->setEnabled(!busy);
    }
}
