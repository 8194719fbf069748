#pragma once
// How the order detail sends a short message to the rider carrying the request. The main
// window adapts the message center to it (the message goes out over the dispatch link and
// is added to the rider-message view), so the orders know nothing of the message panel.

#include <QString>

class RiderMessageSender {
public:
    virtual ~RiderMessageSender() = default;
    // True when the message went out.
    virtual bool send(const QString &text, const QString &riderPhone) = 0;
};
