#pragma once
// Awaiting a signal with a time-out, safely. QCoro's own timed await of a signal resumes the
// caller from its timer while the signal may already be queued for the awaiter, which is
// gone by the time that queued call runs. Here the time-out and the signal both end one
// small object, which the caller awaits without a time-out and deletes only later, so
// whichever comes second finds nothing to resume.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace web {

class SignalWait : public QObject {
    Q_OBJECT
public:
    explicit SignalWait(std::chrono::milliseconds timeout, QObject *parent = nullptr);
    // The first call counts: true when the signal came, false on the time-out.
    void end(bool arrived);
    bool arrived() const { return arrived_; }

signals:
    void ended();

private:
    QTimer timer_;
    bool ended_ = false;
    bool arrived_ = false;
};

// Waits for the sender's signal for at most `timeout`; true when it came. A sender that is
// destroyed meanwhile ends the wait as not arrived.
template <typename Sender, typename Signal>
QCoro::Task<bool> AwaitSignal(Sender *sender, Signal signal, std::chrono::milliseconds timeout) {
    if (!sender)
        co_return false;
    auto *wait = new SignalWait(timeout);
    QObject::connect(sender, signal, wait, [wait] { wait->end(true); });
    QObject::connect(sender, &QObject::destroyed, wait, [wait] { wait->end(false); });
    co_await qCoro(wait, &SignalWait::ended);
    const bool arrived = wait->arrived();
    wait->deleteLater();
    co_return arrived;
}

} // namespace web
