#pragma once
// How agency-sim behaves right now: the switches the control interface sets to make
// it refuse, stall, fail or hurry, so that tests reach every failure path.

#include <QHash>
#include <QString>

// The pre-check answer ("TD1000") the dispatch server gives.
enum class PrecheckMode {
    Accept,       // "Y", the balance, the prepaid flag
    Closed,       // "N" "D": the agency has closed for the day
    Unregistered, // "N" with another reason
    SelfHandle,   // "C": the store must handle the order itself
    Busy,         // "P": the agency's staff are settling payments
};

// What the dispatch server does with a message of one code.
struct CodeRule {
    bool silent = false;  // no answer at all
    bool swallow = false; // the line is lost: journalled, never acted on
    int delayMs = 0;     // answer after this long
};

// How a web action (or public service) misbehaves.
enum class WebFault { None, Http500, Html, BadJson, Results0, Silent, Late };

struct WebRule {
    WebFault fault = WebFault::None;
    int remaining = -1; // how many requests it still applies to; -1 for all
    int delayMs = 0;    // for Late
};

struct RiderTimings {
    int assignMs = 15000;  // accepted -> rider assigned ("TD2200")
    int startMs = 30000;   // assigned -> set off ("T030")
    int deliverMs = 60000; // set off -> delivered ("TD3071"/"TD3072")
    int ackMs = 20000;     // an unacknowledged report is sent again after this long
    int maxResends = 5;
};

struct Behaviour {
    PrecheckMode precheck = PrecheckMode::Accept;
    QHash<QString, CodeRule> codes; // by the code the store sent
    QHash<QString, WebRule> web;    // by action (key1) or service name
    RiderTimings timings;
    double speed = 1.0;   // the sim's clock runs this much faster
    bool extras = true;   // now-and-then events (rider messages, delays, address fixes...)
    int assignMessagePercent = 15; // with extras: how often an assigned rider messages the store
    QString doorPayment;  // "", or "K"/"C"/"A": the payment type every delivery reports
    QString callerIdSocket; // the program's caller-ID socket that /_sim/call rings through

    int scaled(int ms) const { return speed > 0 ? static_cast<int>(ms / speed) : ms; }

    // The rule for a web action, counting one use of it.
    WebRule takeWebRule(const QString &action) {
        auto it = web.find(action);
        if (it == web.end() || it->fault == WebFault::None)
            return {};
        WebRule r = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            web.erase(it);
        return r;
    }
};
