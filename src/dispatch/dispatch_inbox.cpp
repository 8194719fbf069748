/*
 * Receives split dispatch lines, queues them and hands them one at a time to the handler through a
 * single draining coroutine. post drops a re-send of a waiting line that is not a message, appends
 * the rest, trims the queue to its line and character bounds through makeRoom, and starts drain
 * only when none is running. waitingTexts_ and waitingChars_ follow every line that enters or
 * leaves the queue, through forget.
 */
#include "dispatch/dispatch_inbox.h"

#include "dispatch/dispatch_log.h"
#include "core/logs.h"

#include <QPointer>

#include <exception>

Q_LOGGING_CATEGORY(lcDispatch, "quenbypc.dispatch")

DispatchInbox::DispatchInbox(QObject *parent) : QObject(parent) {}

bool DispatchInbox::isStatusCode(const QString &code) {
    static const QLatin1String codes[] = {
        QLatin1String("TD1090"), QLatin1String("TD3011"), QLatin1String("TD2100"), QLatin1String("TD2101"),
        QLatin1String("TD1002"), QLatin1String("TD3000"), QLatin1String("TD1060"), QLatin1String("TD1070"),
        QLatin1String("TD1072"), QLatin1String("TD1077"), QLatin1String("TPHONE1003_1"),
    };
    for (const QLatin1String c : codes)
        if (code == c)
            return true;
    return false;
}

bool DispatchInbox::isMessageCode(const QString &code) {
    return code == QLatin1String("TD2001") || code == QLatin1String("TPHONE002_1");
}

void DispatchInbox::post(const DispatchLine &line) {
    // Only lines still waiting are compared; a line already taken by drain no longer counts, so
    // its re-send arriving during its handling is queued.
    if (waitingTexts_.contains(line.text) && !isMessageCode(line.code())) {
        ++droppedDuplicates_;
        qCInfo(lcDispatch) << "re-sent line dropped while its copy waits:" << line.code();
        return;
    }
    queue_.append(line);
    ++waitingTexts_[line.text];
    waitingChars_ += line.text.size();
    // Requiring more than one line keeps the line just added: a single line left is never dropped,
    // even when it alone passes the character bound.
    while (queue_.size() > 1 && (queue_.size() > kMaxPending || waitingChars_ > kMaxPendingChars))
        makeRoom();
    // full_ clears only below half of both bounds, so a queue hovering at a bound logs once rather
    // than on every line.
    if (queue_.size() < kMaxPending / 2 && waitingChars_ < kMaxPendingChars / 2)
        full_ = false;
    if (!draining_)
        drain(); // runs until it first waits; the queue keeps the order meanwhile
}

// Drops one waiting line, never the newest.
void DispatchInbox::makeRoom() {
    qsizetype victim = 0;
    // The last index is never scanned, so the newest line stays; when no status line is found,
    // victim stays 0 and the oldest line of any kind goes.
    for (qsizetype i = 0; i + 1 < queue_.size(); ++i) {
        if (isStatusCode(queue_.at(i).code())) {
            victim = i;
            break;
        }
    }
    if (!full_) {
        full_ = true;
        WriteInfoLog(QStringLiteral("HandleDispatchLine: %1 lines waiting; the oldest status lines are dropped "
                                    "until the handling catches up")
                         .arg(queue_.size()));
    }
    forget(queue_.takeAt(victim).text);
    ++droppedForRoom_;
}

void DispatchInbox::forget(const QString &text) {
    if (--waitingTexts_[text] <= 0)
        waitingTexts_.remove(text);
    waitingChars_ -= text.size();
}

DispatchLine DispatchInbox::takeFirst() {
    DispatchLine line = queue_.takeFirst();
    forget(line.text);
    return line;
}

QCoro::Task<> DispatchInbox::drain() {
    draining_ = true;
    QPointer<DispatchInbox> self(this);
    while (!queue_.isEmpty()) {
        const DispatchLine line = takeFirst();
        if (handler_) {
            try {
                co_await handler_->handle(line);
            } catch (const std::exception &e) {
                WriteInfoLog(QStringLiteral("HandleDispatchLine: %1: %2").arg(line.code(), QString::fromLocal8Bit(e.what())));
            } catch (...) {
                WriteInfoLog(QStringLiteral("HandleDispatchLine: %1: unknown error").arg(line.code()));
            }
        }
        // handle may destroy the inbox; checking self first keeps the loop from touching queue_ or
        // emitting on a dead object.
        if (!self)
            co_return; // the inbox went away while the line was handled
        emit handled(line.code());
    }
    draining_ = false;
}
