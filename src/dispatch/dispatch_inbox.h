#pragma once
// The one inbox of received dispatch lines. Lines are handled strictly one after another:
// a line's handling, including any web write-back it awaits, ends before the next line's
// begins. Handling is asynchronous, so the window keeps running while a line waits.

#include "dispatch/dispatch_framing.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQueue>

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
    explicit DispatchInbox(QObject *parent = nullptr);

    // The handler must outlive the inbox (or be replaced before it goes).
    void setHandler(DispatchHandler *handler) { handler_ = handler; }

    // Queues a line; handling starts at once when no other line is being handled.
    void post(const DispatchLine &line);

    bool busy() const { return draining_; }
    qsizetype pending() const { return queue_.size(); }

signals:
    // Every line whose handling has ended (normally or by an error), in order.
    void handled(const QString &code);

private:
    QCoro::Task<> drain();

    DispatchHandler *handler_ = nullptr;
    QQueue<DispatchLine> queue_;
    bool draining_ = false;
};
