#include "app/main_dispatch_windows.h"

#include "ui_common/alert_window.h"
#include "messaging/message_center.h"
#include "orders/order_entry_panel.h"
#include "orders/order_submission.h"
#include "platform/system_clock_setter.h"
#include "core/display_formats.h"

#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainDispatch, "quenbypc.main.dispatch")

MainDispatchWindows::MainDispatchWindows(MainDispatchLabels labels, SystemClockSetter &clockSetter)
    : labels_(std::move(labels)), clockSetter_(clockSetter) {}

// The delivery detail window and the message panel are not part of this build: answers
// meant for them are only noted.
void MainDispatchWindows::OnPrecheckAnswer(bool detail, const QStringList &fields) {
    // The answer may end in a box that waits for the staff; it is handed over once this
    // line's handling is done, so that the next lines are handled while the box is open.
    if (!detail && submission_)
        QMetaObject::invokeMethod(
            submission_.data(),
            [submission = submission_, fields] {
                if (submission)
                    submission->OnPrecheckAnswer(fields);
            },
            Qt::QueuedConnection);
    else
        qCInfo(lcMainDispatch) << "pre-check answer without a window to take it:" << fields.value(0);
}

void MainDispatchWindows::applyAddressAnswer(bool detail, const QString &x, const QString &y) {
    if (!detail && entry_)
        entry_->applyAddressAnswer(x, y);
}

void MainDispatchWindows::ApplyFeeAnswer(bool detail, const QString &fee, const QString &limit) {
    if (!detail && entry_)
        entry_->ApplyFeeAnswer(fee, limit);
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
