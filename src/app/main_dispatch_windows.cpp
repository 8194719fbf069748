#include "app/main_dispatch_windows.h"

#include "platform/system_clock_setter.h"
#include "store/GlobalModule.h"

#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainDispatch, "quenbypc.main.dispatch")

MainDispatchWindows::MainDispatchWindows(MainDispatchLabels labels, SystemClockSetter &clockSetter)
    : labels_(std::move(labels)), clockSetter_(clockSetter) {}

// The order entry, the delivery detail window and the message panel take the answers
// below; until they are part of the program the answers are only noted.
void MainDispatchWindows::OnPrecheckAnswer(bool, const QStringList &fields) {
    qCInfo(lcMainDispatch) << "pre-check answer without an order entry:" << fields.value(0);
}

void MainDispatchWindows::applyAddressAnswer(bool, const QString &, const QString &) {
    qCInfo(lcMainDispatch) << "address answer without an order entry";
}

void MainDispatchWindows::ApplyFeeAnswer(bool, const QString &, const QString &) {
    qCInfo(lcMainDispatch) << "fee answer without an order entry";
}

void MainDispatchWindows::UpdateArrivalDisplay(int) {}

void MainDispatchWindows::showAlert(const QString &title, const QString &, int) {
    qCInfo(lcMainDispatch) << "alert:" << title;
}

void MainDispatchWindows::ShowIncomingMessage(const QString &code, const QString &, const QString &,
                                              const QString &) {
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
