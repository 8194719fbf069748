#pragma once
// The store's messages: what a received message does (save, bring the window forward, the
// line in its box, the rider's acknowledgement, the delay label, the sound), sending to the
// agency and to a rider, saving the store's own messages, the history and the ready-made
// texts. Widgets are the panel's and the label's; the window gives the rest as ports.
//
// Nothing here waits for the staff when it is called from a received line's handling: the
// web posts run in the background and their replies change nothing.
//
// Bounded under a flood: received messages wait in one queue with the dispatch inbox's
// bounds (the oldest goes when it is full) and are shown in batches, one event-loop turn
// each; "msgsave" and "ctod" posts run a few at a time, the rest wait in a bounded queue;
// the boxes keep their newest lines; a burst of messages (each within kBurstGapMs of the one
// before) plays one sound and brings the window forward once. Equal messages are never
// merged: a rider who sends the same text twice sees it twice and is acknowledged twice.

#include "core/settings_rows.h"
#include "messaging/message_rules.h"
#include "web/web_client.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

class Clock;
class DeliveryStateLabel;
class MessagePanel;
class SoundPlayer;

struct MessageCenterPorts {
    using Poster = std::function<QCoro::Task<web::WebResult>(web::WebRequest)>;
    Poster post;
    // Sends a dispatch line; false when the link did not take it.
    std::function<bool(const QString &line)> send;
    // Brings the main window to the front in its last state.
    std::function<void()> bringToFront;
    // A passing alert (title, text, ms).
    std::function<void(const QString &, const QString &, int)> alert;
    // An information box with a caption; only called from the staff's own actions.
    std::function<void(const QString &, const QString &)> infoBox;
};

struct MessageStore {
    QString storeid;
    QString centerid;
    QString company;
};

class MessageCenter : public QObject {
    Q_OBJECT
public:
    static constexpr int kSentAlertMs = 1500;
    static constexpr int kBurstGapMs = 3000;
    static constexpr qsizetype kBatch = 50;            // messages shown per event-loop turn
    static constexpr int kMaxSavesInFlight = 4;        // web posts running at once
    static constexpr qsizetype kMaxSavesWaiting = 500; // posts waiting their turn, and their text
    static constexpr qsizetype kMaxSaveChars = 2 * 1024 * 1024;
    static constexpr qsizetype kMaxUnsentAcks = 200; // rider acknowledgements waiting for the link

    MessageCenter(const Clock &clock, MessagePanel &panel, DeliveryStateLabel &delayLabel, SoundPlayer &sounds,
                  MessageCenterPorts ports, QObject *parent = nullptr);

    void setStore(const MessageStore &store) { store_ = store; }
    // The window switch: bring the window forward when a message arrives.
    void setShowOnMessage(bool on) { showOnMessage_ = on; }
    // The dispatch link's state: the resend of undelivered messages waits for it, and
    // rider acknowledgements the link did not take go out once it is up again.
    void setLinkUp(bool up);
    // Rider acknowledgements waiting for the link.
    int unsentAcknowledgements() const { return int(unsentAcks_.size()); }

    // A received message or notice ("TD2001", "TD1200", "TD2100", "TPHONE002_1", "TD1070").
    void ShowIncomingMessage(const QString &code, const QString &text, const QString &flag,
                             const QString &riderPhone = QString());
    // A received message, shown after the current line's handling (see above).
    void queueIncoming(const QString &code, const QString &text, const QString &flag,
                       const QString &riderPhone = QString());
    qsizetype incomingWaiting() const { return incoming_.size(); }
    qsizetype incomingWaitingChars() const { return incomingChars_; }
    qsizetype incomingDropped() const { return incomingDropped_; }
    int savesInFlight() const { return savesInFlight_; }
    qsizetype savesWaiting() const { return saves_.size(); }

    // Saves one of the store's own messages ("3" to the agency, "4" to a rider) and shows it.
    void SaveStoreMessage(const QString &type, const QString &text, const QString &riderPhone = QString());

    // "메세지전송": the selector's text to the agency. False when nothing was delivered.
    bool sendToAgency();
    // The rider message of the delivery detail window: true when it went out. An empty text
    // or phone sends nothing; a link that does not take it shows it as undelivered.
    bool SendRiderMessage(const QString &text, const QString &riderPhone);
    // Sends again every message the link did not take, in order; those it still refuses stay.
    void resendUndelivered();
    int undeliveredCount() const { return int(undelivered_.size()); }

    // Both boxes from the web server; an unreadable or empty reply leaves them as they are.
    QCoro::Task<> LoadMessageHistory();
    // The ready-made texts: the agency's into the selector; both lists are returned to the
    // window for the order entry's memo and the detail window's rider selector.
    void LoadMessageTexts(const QList<MessageTemplate> &agency, const QList<MessageTemplate> &rider);
    QStringList agencyTexts() const { return agencyTexts_; }
    QStringList riderTexts() const { return riderTexts_; }

    // The payload of "msgsave" after key1 and key2.
    static web::FormItems saveItems(const QString &type, const MessageStore &store, const QString &riderPhone,
                                    const QString &text);

signals:
    // The agency's texts changed: the order entry's memo presets follow them.
    void agencyTextsChanged(const QStringList &texts);
    void riderTextsChanged(const QStringList &texts);

private:
    struct Incoming {
        QString code, text, flag, riderPhone;
    };
    struct Save {
        web::Action action;
        web::FormItems items;
        qsizetype chars = 0;
    };
    struct Pending {
        QString type; // "3" or "4"
        QString text;
        QString riderPhone;
    };
    web::WebRequest historyRequest() const;
    void postAndForget(web::Action action, web::FormItems items);
    void startSaves();
    void drainIncoming();
    bool startsBurst();
    bool deliver(const Pending &message);
    void markUndelivered(const Pending &message);
    void refreshResend();

    const Clock &clock_;
    QPointer<MessagePanel> panel_;
    QPointer<DeliveryStateLabel> delayLabel_;
    SoundPlayer &sounds_;
    MessageCenterPorts ports_;
    MessageStore store_;
    bool showOnMessage_ = false;
    bool linkUp_ = false;
    QList<Pending> undelivered_;
    QStringList unsentAcks_; // oldest first
    QList<Incoming> incoming_;
    qsizetype incomingChars_ = 0;
    qsizetype incomingDropped_ = 0;
    bool drainQueued_ = false;
    bool incomingFull_ = false; // dropping since the queue last reached its bound (logged once)
    QList<Save> saves_;
    qsizetype saveChars_ = 0;
    int savesInFlight_ = 0;
    bool startingSaves_ = false;
    QDateTime lastIncomingAt_;
    QStringList agencyTexts_;
    QStringList riderTexts_;
};

// Hands a received message to the center after the current line's handling has ended.
void QueueIncomingMessage(MessageCenter *center, const QString &code, const QString &text, const QString &flag,
                          const QString &riderPhone = QString());
