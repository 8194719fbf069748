/*
 * Awaits one QNetworkReply through a ReplyLimit attached to it, which enforces the byte cap and
 * the optional deadline, then folds the outcome into a ReplyRead. The limit decides the end:
 * oversize is checked before time-out, and only a reply that ended by itself hands over its body.
 */
#include "web/reply_reader.h"

#include "web/web_notices.h"

#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

namespace web {

QCoro::Task<ReplyRead> ReadReply(QNetworkReply *rawReply, qint64 cap, int timeoutMs) {
    // QPointer lets the coroutine notice, after resuming, that the reply was destroyed while it
    // was suspended.
    QPointer<QNetworkReply> reply(rawReply);
    ReplyRead read;
    if (!reply)
        co_return read;
    QPointer<ReplyLimit> limit = new ReplyLimit(reply.data(), cap); // owned by the reply
    if (timeoutMs > 0)
        limit->startDeadline(timeoutMs);
    // No time-out on the await itself: the deadline aborts the reply, which then ends.
    co_await qCoro(reply.data()).waitForFinished();
    // Either pointer cleared means the reply went away, and `read` keeps its default
    // End::Cancelled.
    if (!reply || !limit)
        co_return read; // Cancelled
    read.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    read.error = reply->error();
    if (limit->oversize()) {
        read.end = ReplyRead::End::TooLarge;
        read.failureText = limit->oversizeText();
    } else if (limit->timedOut()) {
        read.end = ReplyRead::End::TimedOut;
        read.error = QNetworkReply::TimeoutError;
        // A timed-out read reports status 0 even if headers had come, so callers treat it as no
        // HTTP answer.
        read.httpStatus = 0;
        read.failureText = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
    } else {
        read.end = ReplyRead::End::Finished;
        read.body = limit->take();
        if (read.error != QNetworkReply::NoError)
            read.failureText = ReplyFailureText(*reply);
    }
    reply->deleteLater();
    co_return read;
}

} // namespace web
