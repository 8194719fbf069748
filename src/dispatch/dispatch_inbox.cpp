#include "dispatch/dispatch_inbox.h"

#include "dispatch/dispatch_log.h"
#include "core/logs.h"

#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcDispatch, "quenbypc.dispatch")

DispatchInbox::DispatchInbox(QObject *parent) : QObject(parent) {}

void DispatchInbox::post(const DispatchLine &line) {
    queue_.enqueue(line);
    if (!draining_)
        drain(); // runs until it first waits; the queue keeps the order meanwhile
}

QCoro::Task<> DispatchInbox::drain() {
    draining_ = true;
    QPointer<DispatchInbox> self(this);
    while (!queue_.isEmpty()) {
        const DispatchLine line = queue_.dequeue();
        if (handler_) {
            try {
                co_await handler_->handle(line);
            } catch (const std::exception &e) {
                WriteInfoLog(QStringLiteral("HandleDispatchLine: %1: %2").arg(line.code(), QString::fromLocal8Bit(e.what())));
            } catch (...) {
                WriteInfoLog(QStringLiteral("HandleDispatchLine: %1: unknown error").arg(line.code()));
            }
        }
        if (!self)
            co_return; // the inbox went away while the line was handled
        emit handled(line.code());
    }
    draining_ = false;
}
