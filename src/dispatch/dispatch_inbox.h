#pragma once
// The one inbox of received dispatch lines. Lines are handled strictly one after another:
// a line's handling, including any web write-back it awaits, ends before the next line's
// begins. Handling is asynchronous, so the window keeps running while a line waits.
//
// The queue is bounded. A line waits behind the one being handled, and a handling may await
// a web write-back of up to 15 s; in that time a busy agency sends some tens of lines. 2,000
// waiting lines is far past any honest backlog (a stuck handling or a flooding peer), yet
// small (a few hundred KiB for real lines). The waiting text is bounded as well (2 Mi
// characters), since a line may be as long as the framing allows (64 KiB). When a bound is
// reached the oldest waiting
// status line (balance, counters, delay, switches: a newer one says the same again) makes
// room; only when none waits does the oldest line of any kind go. Receiving never stops.
// A line identical to one still waiting is a re-send and is dropped, except a message that
// people type (agency "TD2001", rider "TPHONE002_1"): the same "네" sent twice is two messages.

#include "dispatch/dispatch_framing.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QHash>
#include <QList>

// Handles one received line. An exception ends that line's handling only; it is logged and
// the next line is handled as usual.
class DispatchHandler {
public:
    virtual ~DispatchHandler() = default;
    virtual QCoro::Task<> handle(const DispatchLine &line) = 0;
};

class DispatchInbox : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxPending = 2000;
    static constexpr qsizetype kMaxPendingChars = 2 * 1024 * 1024;

    explicit DispatchInbox(QObject *parent = nullptr);

    // Codes whose later line supersedes an earlier one, so that an old one may be dropped.
    static bool isStatusCode(const QString &code);
    // Codes of messages people type, never merged with an equal one still waiting.
    static bool isMessageCode(const QString &code);

    // The handler must outlive the inbox (or be replaced before it goes).
    void setHandler(DispatchHandler *handler) { handler_ = handler; }

    // Queues a line; handling starts at once when no other line is being handled. A line
    // identical to one still waiting is dropped (not a message); a full queue drops as
    // described above.
    void post(const DispatchLine &line);

    bool busy() const { return draining_; }
    qsizetype pending() const { return queue_.size(); }
    qsizetype pendingChars() const { return waitingChars_; }
    // Lines dropped because the queue was full, and re-sent duplicates dropped, so far.
    qsizetype droppedForRoom() const { return droppedForRoom_; }
    qsizetype droppedDuplicates() const { return droppedDuplicates_; }

signals:
    // Every line whose handling has ended (normally or by an error), in order.
    void handled(const QString &code);

private:
    QCoro::Task<> drain();
    void makeRoom();
    DispatchLine takeFirst();
    void forget(const QString &text); // a line left the queue

    DispatchHandler *handler_ = nullptr;
    QList<DispatchLine> queue_;
    QHash<QString, int> waitingTexts_; // texts of the waiting lines, with their counts
    qsizetype waitingChars_ = 0;       // their length together
    bool draining_ = false;
    bool full_ = false; // dropping since the queue last reached its bound (logged once)
    qsizetype droppedForRoom_ = 0;
    qsizetype droppedDuplicates_ = 0;
};
