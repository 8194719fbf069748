#include "web/reply_limit.h"

#include <QNetworkReply>
#include <QTimer>

#include <utility>

namespace web {

namespace {
constexpr qint64 kReadAheadBytes = 256 * 1024;
// Room kept after the body's end: a JSON parser that reads a little past the end (simdjson
// reads up to 64 bytes) then reads the body where it lies instead of copying it.
constexpr qsizetype kTailRoom = 64;
} // namespace

ReplyLimit::ReplyLimit(QNetworkReply *reply, qint64 cap) : QObject(reply), reply_(reply), cap_(cap) {
    // The reply holds no more than this before it is read here, however fast the server sends.
    reply->setReadBufferSize(kReadAheadBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyLimit::checkAnnouncedLength);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyLimit::readAvailable);
    // Connected before anyone awaits the reply, so the count is final when they hear of its end.
    connect(reply, &QNetworkReply::finished, this, &ReplyLimit::readAvailable);
}

void ReplyLimit::startDeadline(int ms) {
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        if (!reply_ || reply_->isFinished())
            return;
        timedOut_ = true;
        body_.clear();
        body_.squeeze();
        reply_->abort();
    });
    timer->start(ms);
}

void ReplyLimit::checkAnnouncedLength() {
    if (oversize_ || !reply_)
        return;
    bool ok = false;
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && announced > cap_)
        abortOversize();
    else if (ok && announced > 0 && body_.capacity() < announced + kTailRoom)
        body_.reserve(announced + kTailRoom); // one block for the whole body, no copies as it grows
}

void ReplyLimit::readAvailable() {
    // An aborted reply is closed: there is nothing left to read from it.
    if (oversize_ || timedOut_ || !reply_ || !reply_->isOpen())
        return;
    checkAnnouncedLength();
    if (oversize_)
        return;
    const qint64 room = cap_ - body_.size();
    const qint64 available = reply_->bytesAvailable();
    if (available > room) {
        abortOversize();
        return;
    }
    body_.append(reply_->read(available));
}

void ReplyLimit::abortOversize() {
    oversize_ = true;
    body_.clear();
    body_.squeeze();
    if (reply_)
        reply_->abort();
}

QByteArray ReplyLimit::take() {
    if (oversize_ || timedOut_)
        return {};
    if (reply_) {
        readAvailable();
        if (oversize_)
            return {};
    }
    if (body_.capacity() - body_.size() < kTailRoom)
        body_.reserve(body_.size() + kTailRoom);
    return std::exchange(body_, QByteArray());
}

QString ReplyLimit::oversizeText() const {
    return QStringLiteral("The reply is larger than %1 bytes and was not read").arg(cap_);
}

} // namespace web
