/*
 * SignalWait keeps only the first of arrival or time-out and emits ended once; later calls, the
 * timer's included, do nothing.
 */
#include "web/signal_wait.h"

namespace web {

SignalWait::SignalWait(std::chrono::milliseconds timeout, QObject *parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { end(false); });
    timer_.start(timeout);
}

void SignalWait::end(bool arrived) {
    if (ended_)
        return;
    ended_ = true;
    arrived_ = arrived;
    timer_.stop();
    emit ended();
}

} // namespace web
