#pragma once
// Every reply body read from a server has a size cap. The largest honest reply of any
// server this program talks to is a delivery history page or an address list of some
// hundred KiB; 4 MiB leaves ample room for that and still keeps a broken or hostile server
// from filling the memory. A reply that announces more (Content-Length) is refused before
// its body is read; one that sends more is cut off as soon as the count passes the cap.

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QNetworkReply;

namespace web {

inline constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

// Reads the body of a reply as it arrives (so that the reply's own buffer stays small) and
// aborts the reply once the body is known to be larger than the cap. Attach it right after
// the request is sent, before awaiting the reply; once the reply has finished, oversize()
// is final and take() gives the body.
class ReplyLimit : public QObject {
public:
    explicit ReplyLimit(QNetworkReply *reply, qint64 cap = kMaxReplyBytes);

    // Aborts the reply when it has not ended within ms. The timer belongs to the reply, so
    // it can never outlive it; the reply's end is what its reader awaits.
    void startDeadline(int ms);
    // The reply was aborted because its deadline passed.
    bool timedOut() const { return timedOut_; }

    // The reply was aborted because its body is larger than the cap.
    bool oversize() const { return oversize_; }
    qint64 cap() const { return cap_; }
    // The body read so far plus what is left in the reply; empty after an oversize abort.
    QByteArray take();
    // The failure text for the log and the caller.
    QString oversizeText() const;

private:
    void checkAnnouncedLength();
    void readAvailable();
    void abortOversize();

    QPointer<QNetworkReply> reply_;
    qint64 cap_;
    QByteArray body_;
    bool oversize_ = false;
    bool timedOut_ = false;
};

} // namespace web
