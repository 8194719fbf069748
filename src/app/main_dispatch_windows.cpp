/*
 * Carries out the dispatch handler's window calls for the main window. Each answer goes to the
 * order detail window when the call marks it for detail, and otherwise to the order entry or the
 * order submission; the labels show the balance and the status. Every target is held through a
 * QPointer filled by the setters, so any target may be absent or already destroyed, and a call for
 * a missing target does nothing or is logged. Pre-check answers and incoming messages are deferred
 * to the event loop, so the current line's handling finishes first.
 */
#include "app/main_dispatch_windows.h"

#include "ui_common/alert_window.h"
#include "messaging/message_center.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "platform/system_clock_setter.h"
#include "core/display_formats.h"

#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainDispatch, "quenbypc.main.dispatch")

MainDispatchWindows::MainDispatchWindows(MainDispatchLabels labels, SystemClockSetter &clockSetter)
    : labels_(std::move(labels)), clockSetter_(clockSetter) {}

// A destroyed detail window turns its QPointer null, which reads as not open.
bool MainDispatchWindows::detailMode() const { return detail_ && detail_->isOpenForAnswers(); }

// The answer may end in a box that waits for the staff; it is handed over once this
// line's handling is done, so that the next lines are handled while the box is open.
template <typename Receiver>
static void HandOverLater(const QPointer<Receiver> &receiver, const QStringList &fields) {
    // The lambda captures its own copies of the pointer and the fields. The queued call runs from
    // the event loop after the current handling returns.
    QMetaObject::invokeMethod(
        receiver.data(),
        [receiver, fields] {
            // The receiver may be destroyed before the queued call runs.
            if (receiver)
                receiver->OnPrecheckAnswer(fields);
        },
        Qt::QueuedConnection);
}

// The detail flag picks the side. When that side's window is absent, the answer is dropped and
// logged by its first field, and it never goes to the other side.
void MainDispatchWindows::OnPrecheckAnswer(bool detail, const QStringList &fields) {
    if (detail && detail_)
        HandOverLater(detail_, fields);
    else if (!detail && submission_)
        HandOverLater(submission_, fields);
    else
        qCInfo(lcMainDispatch) << "pre-check answer without a window to take it:" << fields.value(0);
}

void MainDispatchWindows::applyAddressAnswer(bool detail, const QString &x, const QString &y) {
    if (detail) {
        if (detail_)
            detail_->applyAddressAnswer(x, y);
    } else if (entry_) {
        entry_->applyAddressAnswer(x, y);
    }
}

void MainDispatchWindows::ApplyFeeAnswer(bool detail, const QString &fee, const QString &limit) {
    if (detail) {
        if (detail_)
            detail_->ApplyFeeAnswer(fee, limit);
    } else if (entry_) {
        entry_->ApplyFeeAnswer(fee, limit);
    }
}

void MainDispatchWindows::UpdateArrivalDisplay(int extraArrivalMinutes) {
    if (entry_)
        entry_->setExtraArrivalMinutes(extraArrivalMinutes);
}

void MainDispatchWindows::showAlert(const QString &title, const QString &text, int ms) {
    if (alert_)
        ShowEventAlert(alert_, title, text, ms);
}

void MainDispatchWindows::ShowIncomingMessage(const QString &code, const QString &text, const QString &flag,
                                              const QString &riderPhone) {
    // Shown once this line's handling is done: the message's save and the window coming
    // forward never hold up the next lines.
    if (messages_)
        QueueIncomingMessage(messages_.data(), code, text, flag, riderPhone);
    else
        qCInfo(lcMainDispatch) << "message without a message panel:" << code;
}

// The amount is kept even when the label is gone, so balance() still reports it.
void MainDispatchWindows::showBalance(int won) {
    balance_ = won;
    if (labels_.money)
        labels_.money->setText(FormatThousands(QString::number(won)));
}

void MainDispatchWindows::showStatusLabel(bool visible) {
    if (labels_.status)
        labels_.status->setVisible(visible);
}

void MainDispatchWindows::setStatusText(const QString &text) {
    if (labels_.status)
        labels_.status->setText(text);
}

void MainDispatchWindows::setSystemClockUtc(const QDateTime &utc) { clockSetter_.setUtc(utc); }
