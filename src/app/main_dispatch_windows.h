#pragma once
// The main window's side of the received dispatch lines: the labels of the main window,
// and the hand-over of answers to the panels that asked for them.

#include "dispatch/dispatch_handler.h"
#include "messaging/message_center.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "ui_common/alert_window.h"

#include <QLabel>
#include <QPointer>

class SystemClockSetter;

struct MainDispatchLabels {
    QPointer<QLabel> money;  // lbl_delivery_money: the prepaid deposit balance
    QPointer<QLabel> status; // lbl_delivery_status: waiting and assigned counts
};

class MainDispatchWindows : public DispatchWindows {
public:
    MainDispatchWindows(MainDispatchLabels labels, SystemClockSetter &clockSetter);

    // True while the order detail window is open.
    bool detailMode() const override;
    void OnPrecheckAnswer(bool detail, const QStringList &fields) override;
    void applyAddressAnswer(bool detail, const QString &x, const QString &y) override;
    void ApplyFeeAnswer(bool detail, const QString &fee, const QString &limit) override;
    void showBalance(int won) override;
    void showStatusLabel(bool visible) override;
    void setStatusText(const QString &text) override;
    void UpdateArrivalDisplay(int extraArrivalMinutes) override;
    void showAlert(const QString &title, const QString &text, int ms) override;
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag,
                             const QString &riderPhone) override;
    void setSystemClockUtc(const QDateTime &utc) override;

    int balance() const { return balance_; }
    // The order entry that takes address and fee answers.
    void setOrderEntry(OrderEntryPanel *entry) { entry_ = entry; }
    // The main window's event alert window.
    void setAlertWindow(EventAlertWindow *window) { alert_ = window; }
    // The order submission that takes the pre-check answers.
    void setSubmission(OrderSubmission *submission) { submission_ = submission; }
    // The message center that shows received messages and the delay state.
    void setMessages(MessageCenter *messages) { messages_ = messages; }
    // The order detail window that takes the answers while it is open.
    void setDetail(DeliveryDetailDialog *detail) { detail_ = detail; }

private:
    MainDispatchLabels labels_;
    QPointer<OrderEntryPanel> entry_;
    QPointer<EventAlertWindow> alert_;
    QPointer<OrderSubmission> submission_;
    QPointer<MessageCenter> messages_;
    QPointer<DeliveryDetailDialog> detail_;
    SystemClockSetter &clockSetter_;
    int balance_ = 0;
};
