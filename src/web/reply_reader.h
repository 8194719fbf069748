#pragma once
// The one reader of an HTTP reply, used by every client of this program (web client,
// geocoding, road search, safe numbers, update check): the body is read as it arrives under
// the size cap of web/reply_limit.h, the request as a whole is bounded by its time-out, and
// the reply is disposed of once read.
//
// The time-out belongs to the reply: a timer owned by the reply aborts it, and the only
// thing awaited is the reply's own end. (A time-out kept by the awaiting side resumed the
// caller while the reply's end was already on its way to an awaiter that no longer existed;
// under a burst of requests on one host that wrote into freed memory.)

#include "web/reply_limit.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <qcoro/qcorotask.h>

namespace web {

struct ReplyRead {
    enum class End {
        Finished,  // the reply ended by itself: an answer, or a failure below HTTP
        TimedOut,  // no end within the time-out; the reply was aborted
        TooLarge,  // the body passed the cap; the reply was aborted and nothing kept
        Cancelled, // the reply went away before it ended (its manager was destroyed)
    };
    End end = End::Cancelled;
    int httpStatus = 0;                                     // 0: no HTTP answer came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString failureText;                                    // for the log (web::ReplyFailureText); empty when fine
    QByteArray body;                                        // the whole body, when it ended by itself

    bool finished() const { return end == End::Finished; }
    // Ended with a 2xx answer and no network error.
    bool ok() const { return finished() && error == QNetworkReply::NoError; }
};

// Reads the reply to its end. timeoutMs <= 0: no time-out of ours. The reply is deleted
// later, whatever the outcome; the caller must not touch it after the await.
QCoro::Task<ReplyRead> ReadReply(QNetworkReply *reply, qint64 cap = kMaxReplyBytes, int timeoutMs = 0);

} // namespace web
