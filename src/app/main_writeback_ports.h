#pragma once
// What the dispatch write-backs reach in the main window: the open-request list, the
// event sounds and the server alert window.

#include "dispatch/dispatch_writebacks.h"

#include <QPointer>

class DeliveryListPanel;
class EventAlertWindow;
class MessageCenter;
class SoundPlayer;

class MainWriteBackPorts : public WriteBackList, public WriteBackSounds, public WriteBackAlerts {
public:
    MainWriteBackPorts(DeliveryListPanel &list, SoundPlayer &sounds, EventAlertWindow *serverAlert);

    QList<OpenRequestRow> openRequests() const override;
    QString customerNumber(const QString &saleno) const override;
    QCoro::Task<> LoadDeliveryList(const QString &saleno) override;
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag) override;
    void PlayEventSound(const QString &set) override;
    void showServerAlert(const QString &title, const QString &text, int displayMs) override;
    // The message center that shows the payment-change notice.
    void setMessages(MessageCenter *messages) { messages_ = messages; }

private:
    DeliveryListPanel &list_;
    SoundPlayer &sounds_;
    QPointer<EventAlertWindow> serverAlert_;
    QPointer<MessageCenter> messages_;
};
