#include "app/main_writeback_ports.h"

#include "messaging/alert_window.h"
#include "messaging/sound_player.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWriteBackPorts, "quenbypc.main.writeback")

MainWriteBackPorts::MainWriteBackPorts(SoundPlayer &sounds, EventAlertWindow *serverAlert)
    : sounds_(sounds), serverAlert_(serverAlert) {}

// The open-request list and the message panel are not part of this build: the
// write-backs see no list rows, and a reload or an incoming message is only noted.
QList<OpenRequestRow> MainWriteBackPorts::openRequests() const { return {}; }

QString MainWriteBackPorts::customerNumber(const QString &) const { return {}; }

QCoro::Task<> MainWriteBackPorts::LoadDeliveryList(const QString &saleno) {
    qCInfo(lcWriteBackPorts) << "list reload without an open-request list, sale" << saleno;
    co_return;
}

void MainWriteBackPorts::ShowIncomingMessage(const QString &code, const QString &, const QString &) {
    qCInfo(lcWriteBackPorts) << "message without a message panel:" << code;
}

void MainWriteBackPorts::PlayEventSound(const QString &set) { sounds_.PlayEventSound(set); }

void MainWriteBackPorts::showServerAlert(const QString &title, const QString &text, int displayMs) {
    if (serverAlert_)
        ShowEventAlert(serverAlert_, title, text, displayMs);
}
