/*
 * Carries each received message through the plan PlanIncoming gives it: a web save, raising the
 * window, a line in the panel, the rider's acknowledgement, the delay label and the sound.
 * Received messages go through queueIncoming into a bounded queue that drainIncoming empties in
 * batches on queued event-loop turns. Web saves go through postAndForget into a second bounded
 * queue that startSaves pumps with at most kMaxSavesInFlight posts running, each finished post
 * pumping again. Messages the link refuses wait in undelivered_ for resendUndelivered, and refused
 * acknowledgements wait in unsentAcks_ for setLinkUp; panel and label are QPointers, checked
 * before each use.
 */
#include "messaging/message_center.h"

#include "core/clock.h"
#include "core/numbers.h"
#include "core/wire_text.h"
#include "core/logs.h"
#include "dispatch/dispatch_inbox.h"
#include "dispatch/dispatch_messages.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_panel.h"
#include "messaging/sound_player.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcMessages, "quenbypc.messages")

namespace {

const QString kSendCaption = QStringLiteral("메세지전송");

web::FormItem Item(const QString &name, const QString &value) {
    return {name, value};
}

// The agency's and riders' texts as the selectors list them.
QStringList TemplateTexts(const QList<MessageTemplate> &rows) {
    // Trimmed texts in list order; duplicates are kept.
    QStringList out;
    for (const MessageTemplate &t : rows)
        out << t.text.trimmed();
    return out;
}

} // namespace

MessageCenter::MessageCenter(const Clock &clock, MessagePanel &panel, DeliveryStateLabel &delayLabel,
                             SoundPlayer &sounds, MessageCenterPorts ports, QObject *parent)
    : QObject(parent), clock_(clock), panel_(&panel), delayLabel_(&delayLabel), sounds_(sounds),
      ports_(std::move(ports)) {
    connect(&panel, &MessagePanel::sendRequested, this, [this] { sendToAgency(); });
    connect(&panel, &MessagePanel::resendRequested, this, &MessageCenter::resendUndelivered);
    connect(&panel, &MessagePanel::loadRequested, this, [this] { QCoro::connect(LoadMessageHistory(), this, [] {}); });
}

web::FormItems MessageCenter::saveItems(const QString &type, const MessageStore &store, const QString &riderPhone,
                                        const QString &text) {
    return {Item(QStringLiteral("key3"), type), Item(QStringLiteral("param1"), store.storeid),
            Item(QStringLiteral("param4"), store.centerid), Item(QStringLiteral("param21"), riderPhone),
            Item(QStringLiteral("param31"), text)};
}

void MessageCenter::postAndForget(web::Action action, web::FormItems items) {
    // Without a poster nothing is queued at all.
    if (!ports_.post)
        return;
    // Names and values both count toward kMaxSaveChars.
    qsizetype chars = 0;
    for (const web::FormItem &i : items)
        chars += i.name.size() + i.value.size();
    saves_.append(Save{action, std::move(items), chars});
    saveChars_ += chars;
    // The newest save always stays, even alone over kMaxSaveChars; with 501 waiting, the oldest
    // goes and 500 remain, each dropped save logging a line.
    while (saves_.size() > 1 && (saves_.size() > kMaxSavesWaiting || saveChars_ > kMaxSaveChars)) {
        saveChars_ -= saves_.takeFirst().chars;
        qCInfo(lcMessages) << "too many messages waiting to be saved: the oldest is not saved";
    }
    startSaves();
}

void MessageCenter::startSaves() {
    // A post whose task finishes at once calls back into startSaves from inside the loop;
    // returning here lets that outer loop use the slot just freed.
    if (startingSaves_)
        return; // a post that ended at once is followed by the loop below
    startingSaves_ = true;
    // With 6 saves waiting, 4 start now and the other 2 start as replies come back.
    while (savesInFlight_ < kMaxSavesInFlight && !saves_.isEmpty()) {
        Save save = saves_.takeFirst();
        saveChars_ -= save.chars;
        ++savesInFlight_;
        // The reply changes nothing and a failure is only noted: the message has gone out over
        // the dispatch link (or come in over it) and is shown already.
        QCoro::connect(ports_.post(web::WebRequest{web::ActionOf(save.action), std::move(save.items), {}, {}}), this,
                       [this, action = web::ActionOf(save.action).key1](const web::WebResult &result) {
                           if (!result.ok)
                               qCInfo(lcMessages) << action << "not saved:" << result.errorText;
                           // The slot is freed before pumping again, so the next waiting save can
                           // take it.
                           --savesInFlight_;
                           startSaves();
                       });
    }
    startingSaves_ = false;
}

void MessageCenter::queueIncoming(const QString &code, const QString &text, const QString &flag,
                                  const QString &riderPhone) {
    incoming_.append(Incoming{code, text, flag, riderPhone});
    incomingChars_ += text.size();
    // The same bounds as the dispatch inbox's waiting lines: the oldest message makes room.
    while (incoming_.size() > 1 &&
           (incoming_.size() > DispatchInbox::kMaxPending || incomingChars_ > DispatchInbox::kMaxPendingChars)) {
        incomingChars_ -= incoming_.takeFirst().text.size();
        ++incomingDropped_;
        if (!incomingFull_) {
            incomingFull_ = true;
            WriteInfoLog(QStringLiteral("Messages: %1 waiting; the oldest are dropped until they are shown")
                             .arg(incoming_.size()));
        }
    }
    // One drain turn is queued at a time; later messages join the queue that turn will read.
    if (drainQueued_)
        return;
    drainQueued_ = true;
    QMetaObject::invokeMethod(this, &MessageCenter::drainIncoming, Qt::QueuedConnection);
}

void MessageCenter::drainIncoming() {
    drainQueued_ = false;
    // At most kBatch a turn: 120 waiting are shown as 50, 50 and 20 over three turns.
    for (qsizetype n = 0; n < kBatch && !incoming_.isEmpty(); ++n) {
        const Incoming m = incoming_.takeFirst();
        incomingChars_ -= m.text.size();
        ShowIncomingMessage(m.code, m.text, m.flag, m.riderPhone);
    }
    // Only an emptied queue ends an overflow, so the next overflow is logged again.
    if (incoming_.isEmpty()) {
        incomingFull_ = false;
        return;
    }
    // The rest in the next turn, so that the window keeps answering meanwhile.
    drainQueued_ = true;
    QMetaObject::invokeMethod(this, &MessageCenter::drainIncoming, Qt::QueuedConnection);
}

bool MessageCenter::startsBurst() {
    const QDateTime now = clock_.now();
    // qAbs measures a clock set backwards as a gap too. Every message moves the mark, so messages
    // at 0, 2 and 4 s form one burst, and one at 8 s starts another.
    const bool first = !lastIncomingAt_.isValid() || qAbs(lastIncomingAt_.msecsTo(now)) > kBurstGapMs;
    lastIncomingAt_ = now;
    return first;
}

void MessageCenter::setLinkUp(bool up) {
    linkUp_ = up;
    // The rider's app waits for the store's acknowledgement: one the link did not take
    // when the message came goes out as soon as the link is back, in the order received.
    while (up && !unsentAcks_.isEmpty() && ports_.send && ports_.send(unsentAcks_.constFirst()))
        unsentAcks_.removeFirst();
    // The resend button follows the link: shown while messages wait, pressable only while the link
    // is up.
    refreshResend();
}

void MessageCenter::ShowIncomingMessage(const QString &code, const QString &rawText, const QString &flag,
                                        const QString &riderPhone) {
    const QString text = CollapseEightBlanks(rawText);
    const IncomingPlan plan = PlanIncoming(code, flag);
    // Called for every message, including those that play no sound, so any message lengthens the
    // burst.
    const bool firstOfBurst = startsBurst();
    if (plan.save)
        postAndForget(web::Action::MsgSave, saveItems(code, store_, riderPhone, text));
    if (plan.bringToFront && firstOfBurst && showOnMessage_ && ports_.bringToFront)
        ports_.bringToFront();
    if (plan.box && panel_) {
        // Stamped with the clock's current time at display.
        panel_->addLine(*plan.box, MessageLineAt(MessageLineKind::Received, clock_.now(), text));
        panel_->openPanel();
    }
    if (plan.acknowledge && ports_.send) {
        const QString ack = DispatchMessages::RiderMessageAck(store_.storeid, riderPhone);
        // An empty acknowledgement is neither sent nor kept; a refused one is kept, and the 201st
        // waiting pushes out the oldest.
        if (!ack.isEmpty() && !ports_.send(ack)) {
            unsentAcks_ << ack;
            if (unsentAcks_.size() > kMaxUnsentAcks)
                unsentAcks_.removeFirst();
        }
    }
    if (plan.delay && delayLabel_) {
        // The label gets the parsed number written out again, not the raw text.
        if (const std::optional<int> minutes = TryToInt(text))
            delayLabel_->setDelay(QString::number(*minutes));
        else // an unreadable delay leaves the label as it was
            qCInfo(lcMessages) << "unreadable delay:" << text;
    }
    if (plan.sound && firstOfBurst)
        sounds_.PlayEventSound(QStringLiteral("delivery_message"));
}

void MessageCenter::SaveStoreMessage(const QString &type, const QString &rawText, const QString &riderPhone) {
    const QString text = rawText.trimmed();
    postAndForget(web::Action::MsgSave, saveItems(type, store_, riderPhone, text));
    // Agency messages are also posted as "ctod", with the company where a rider message carries
    // the phone.
    if (type == QLatin1String("3"))
        postAndForget(web::Action::Ctod,
                      {Item(QStringLiteral("param1"), store_.storeid), Item(QStringLiteral("param4"), store_.centerid),
                       Item(QStringLiteral("param21"), store_.company), Item(QStringLiteral("param31"), text)});
    if (panel_)
        panel_->addLine(
            BoxForType(type),
            MessageLineAt(IsOwnType(type) ? MessageLineKind::Own : MessageLineKind::Received, clock_.now(), text));
}

bool MessageCenter::deliver(const Pending &message) {
    // Type "3" builds an agency line; any other type builds a rider line.
    const QString line = message.type == QLatin1String("3")
                             ? DispatchMessages::AgencyMessage(store_.storeid, message.text)
                             : DispatchMessages::RiderMessageLine(store_.storeid, message.riderPhone, message.text);
    // An empty line, a missing sender and a refusing link all count as undelivered; only a line
    // the link took is saved and shown as own.
    if (line.isEmpty() || !ports_.send || !ports_.send(line))
        return false;
    SaveStoreMessage(message.type, message.text, message.riderPhone);
    return true;
}

void MessageCenter::markUndelivered(const Pending &message) {
    // Not saved on the web server: the history would call it sent.
    undelivered_ << message;
    if (panel_)
        panel_->addLine(BoxForType(message.type),
                        MessageLineAt(MessageLineKind::Undelivered, clock_.now(), message.text));
    refreshResend();
}

void MessageCenter::refreshResend() {
    if (panel_)
        panel_->setUndelivered(int(undelivered_.size()), linkUp_);
}

bool MessageCenter::sendToAgency() {
    if (!panel_)
        return false;
    // Trimmed again after stripping, since removing characters can leave blanks at the ends.
    const QString text = StripProtocolChars(panel_->typedText().trimmed()).trimmed();
    if (text.isEmpty()) {
        if (ports_.infoBox)
            ports_.infoBox(kSendCaption, QStringLiteral("전송할 메세지를 입력하세요."));
        if (panel_)
            panel_->focusSelector();
        return false;
    }
    const Pending message{QStringLiteral("3"), text, QString()};
    if (!deliver(message)) {
        // The typed text is cleared anyway; it lives on in undelivered_ for the resend button.
        markUndelivered(message);
        if (panel_)
            panel_->clearTyped();
        if (ports_.infoBox)
            ports_.infoBox(kSendCaption,
                           QStringLiteral("배달대행 서버에 연결되어 있지 않아 메세지가 전송되지 않았습니다.\n"
                                          "연결되면 \"미전송 메세지 다시 전송\"으로 다시 보낼 수 있습니다."));
        return false;
    }
    if (ports_.alert)
        ports_.alert(kSendCaption, QStringLiteral("메세지가 전송되었습니다."), kSentAlertMs);
    if (panel_)
        panel_->clearTyped();
    return true;
}

bool MessageCenter::SendRiderMessage(const QString &rawText, const QString &riderPhone) {
    const QString text = StripProtocolChars(rawText).trimmed();
    const QString phone = riderPhone.trimmed();
    if (text.isEmpty() || phone.isEmpty())
        return false;
    const Pending message{QStringLiteral("4"), text, phone};
    if (!deliver(message)) {
        markUndelivered(message);
        return false;
    }
    // The order detail that sends it shows the alert in its own window.
    return true;
}

void MessageCenter::resendUndelivered() {
    QList<Pending> waiting;
    // Swapped out so the messages still refused go back in their old order without a second
    // undelivered line in the box.
    waiting.swap(undelivered_);
    int sent = 0;
    for (const Pending &message : waiting) {
        if (deliver(message))
            ++sent;
        else
            undelivered_ << message; // still refused: it keeps waiting, shown once already
    }
    refreshResend();
    // One alert for the whole resend, and only if at least one message went out.
    if (sent > 0 && ports_.alert)
        ports_.alert(kSendCaption, QStringLiteral("메세지가 전송되었습니다."), kSentAlertMs);
}

web::WebRequest MessageCenter::historyRequest() const {
    return web::WebRequest{
        web::ActionOf(web::Action::DeliveryMsg2),
        {Item(QStringLiteral("param1"), store_.storeid), Item(QStringLiteral("param4"), store_.centerid)},
        {},
        {}};
}

QCoro::Task<> MessageCenter::LoadMessageHistory() {
    if (!ports_.post)
        co_return;
    // The center can be destroyed while the post is awaited; the pointer is checked after
    // resuming.
    QPointer<MessageCenter> self(this);
    const web::WebResult result = co_await ports_.post(historyRequest());
    // A failed, missing or unreadable reply leaves both boxes as they were.
    if (!self || !panel_ || !result.ok || !result.reply)
        co_return;
    if (const std::optional<MessageHistory> history = ReadMessageHistory(*result.reply))
        panel_->loadHistory(*history);
}

void MessageCenter::LoadMessageTexts(const QList<MessageTemplate> &agency, const QList<MessageTemplate> &rider) {
    agencyTexts_ = TemplateTexts(agency);
    riderTexts_ = TemplateTexts(rider);
    if (panel_)
        panel_->setTexts(agencyTexts_);
    // The window passes these lists on through the signals.
    emit agencyTextsChanged(agencyTexts_);
    emit riderTextsChanged(riderTexts_);
}

void QueueIncomingMessage(MessageCenter *center, const QString &code, const QString &text, const QString &flag,
                          const QString &riderPhone) {
    // A null center drops the message.
    if (center)
        center->queueIncoming(code, text, flag, riderPhone);
}
