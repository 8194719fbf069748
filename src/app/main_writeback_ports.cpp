/*
 * Adapts the main window's delivery list panel, sound player, server alert window and message
 * center to the write-back interfaces the dispatch runner calls. List reads and reloads go to the
 * panel and its model, and sounds go to the sound player. Messages and alerts reach only windows
 * that still exist; the QPointer fields become null when those windows are destroyed.
 */
#include "app/main_writeback_ports.h"

#include "ui_common/alert_window.h"
#include "orders/delivery_list_panel.h"
#include "messaging/message_center.h"
#include "messaging/sound_player.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWriteBackPorts, "quenbypc.main.writeback")

MainWriteBackPorts::MainWriteBackPorts(DeliveryListPanel &list, SoundPlayer &sounds, EventAlertWindow *serverAlert)
    : list_(list), sounds_(sounds), serverAlert_(serverAlert) {}

QList<OpenRequestRow> MainWriteBackPorts::openRequests() const { return list_.model().openRequests(); }

QString MainWriteBackPorts::customerNumber(const QString &saleno) const {
    return list_.model().customerNumber(saleno);
}

QCoro::Task<> MainWriteBackPorts::LoadDeliveryList(const QString &saleno) {
    co_await list_.LoadDeliveryList(saleno);
}

// The payment-change notice: shown once the write-back's line has been handled.
void MainWriteBackPorts::ShowIncomingMessage(const QString &code, const QString &text, const QString &flag) {
    // Until setMessages is called, or after the message center is destroyed, the notice is dropped
    // and only its code is logged.
    if (messages_)
        QueueIncomingMessage(messages_.data(), code, text, flag);
    else
        qCInfo(lcWriteBackPorts) << "message without a message panel:" << code;
}

void MainWriteBackPorts::PlayEventSound(const QString &set) { sounds_.PlayEventSound(set); }

void MainWriteBackPorts::showServerAlert(const QString &title, const QString &text, int displayMs) {
    // With no alert window, or once it is destroyed, the alert is silently skipped.
    if (serverAlert_)
        ShowEventAlert(serverAlert_, title, text, displayMs);
}
