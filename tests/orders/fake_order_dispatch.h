#pragma once
// A dispatch port for the order-entry tests: records every line and address request.

#include "orders/order_dispatch_port.h"

#include <QStringList>

class FakeOrderDispatch : public OrderDispatchPort {
public:
    bool isUp() const override { return up; }
    bool sendLine(const QString &line) override {
        lines << line;
        return up && takesLines;
    }
    bool sendAddressRequest(const QString &addr1, const QString &addr2, const QString &addr3) override {
        addressRequests << QStringList{addr1, addr2, addr3};
        return up;
    }
    bool orderWait() const override { return wait; }
    void setOrderWait(bool on) override { wait = on; }

    // The fields of the recorded lines with this code.
    QList<QStringList> sent(const QString &code) const {
        QList<QStringList> out;
        for (const QString &l : lines) {
            const QStringList f = l.trimmed().split(QLatin1Char('|'));
            if (f.value(0) == code)
                out << f;
        }
        return out;
    }

    bool up = true;
    bool takesLines = true; // false: the link is up but a line is not handed over
    bool wait = true; // the `orderwait` flag
    QStringList lines;
    QList<QStringList> addressRequests;
};
