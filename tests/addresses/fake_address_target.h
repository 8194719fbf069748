#pragma once
// An order form for the address tests: fields in a map, guards settable, and a record
// of the steps the panels start there.

#include "addresses/address_target.h"

#include <QMap>
#include <QStringList>

class FakeAddressTarget : public AddressTarget {
public:
    bool sendEnabled = true;
    bool submitting = false;
    bool wait = false; // the `orderwait` flag
    QMap<OrderField, QString> fields;
    OrderField keypad = OrderField::Addr2;
    OrderField focused = OrderField::Addr1;
    bool caretAtEnd = false;
    QStringList geocoded; // geocodedAddr1, geocodedAddr2
    // "reset", "times", "check" (checkAddressOrAlert), "check address" (checkAddressWithoutAlert),
    // "import", "busy", "idle"
    QStringList steps;

    bool sendButtonEnabled() const override { return sendEnabled; }
    bool submissionRunning() const override { return submitting; }
    bool orderWait() const override { return wait; }
    void setOrderWait(bool on) override { wait = on; }
    QString fieldText(OrderField f) const override { return fields.value(f); }
    void setFieldText(OrderField f, const QString &text) override { fields[f] = text; }
    void focusField(OrderField f, bool atEnd) override {
        focused = f;
        caretAtEnd = atEnd;
    }
    void setKeypadTarget(OrderField f) override { keypad = f; }
    void resetFeeAndPosition() override { steps << QStringLiteral("reset"); }
    void rebuildArrivalTimes() override { steps << QStringLiteral("times"); }
    void checkAddressOrAlert() override { steps << QStringLiteral("check"); }
    void setGeocodedAddress(const QString &addr1, const QString &addr2) override {
        geocoded = {addr1, addr2};
    }
    QCoro::Task<> checkAddressWithoutAlert() override {
        steps << QStringLiteral("check address");
        co_return;
    }
    void startAddressImport() override { steps << QStringLiteral("import"); }
    void setRoadSearchBusy(bool busy) override { steps << (busy ? QStringLiteral("busy") : QStringLiteral("idle")); }
};
