#pragma once
// What the order entry needs of the dispatch link: whether it is up, handing over a
// line, the address request with its reply watchdog, and the `orderwait` flag. The main
// window implements it over DispatchController; tests use a fake that records lines.

#include <QString>

#include <qcoro/qcorotask.h>

class OrderDispatchPort {
public:
    virtual ~OrderDispatchPort() = default;
    virtual bool isUp() const = 0;
    // False when the line could not be handed to the connection (it is then lost).
    virtual bool sendLine(const QString &line) = 0;
    // "TD1006" for the three address lines, the reply watchdog started first.
    virtual bool sendAddressRequest(const QString &addr1, const QString &addr2, const QString &addr3) = 0;
    // The `orderwait` flag: true while an address answer for the order detail is awaited.
    virtual bool orderWait() const = 0;
    virtual void setOrderWait(bool on) = 0;
    // One connection attempt when the link is down, without the reconnection timer (the
    // order detail's resend and cancel); true when the link is up afterwards. By default
    // nothing is attempted and the answer is whether the link is up.
    virtual QCoro::Task<bool> connectOnce() { co_return isUp(); }
};
