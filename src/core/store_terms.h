#pragma once
// The terms the agency sets for the logged-in store: its two sending switches, its
// default arrival minutes, its card terminal and its display switches. Read once from
// the login reply (or the stored copy of the last login) and handed whole to the order
// entry, the submission and the detail window; the texts the agency sends for them are
// read here and nowhere else.

#include <QString>

// A sending switch of the agency. Its text is "1" (on), "0" (off) or another text, which
// is neither: the checks asking for "on" and the one asking for "off" both pass it by.
// The stored copy keeps the switch as a number, so the switch remembers that number.
class SendSwitch {
public:
    enum class State { Off, On, Neither };

    SendSwitch() = default;
    static SendSwitch fromText(const QString &text);
    static SendSwitch fromStored(int number);
    static SendSwitch on() { return fromStored(1); }
    static SendSwitch off() { return fromStored(0); }

    State state() const { return state_; }
    bool isOn() const { return state_ == State::On; }
    bool isOff() const { return state_ == State::Off; }
    // The number the stored copy keeps: the text read as a number, 0 when it holds none.
    int stored() const { return stored_; }

    bool operator==(const SendSwitch &) const = default;

private:
    SendSwitch(State state, int stored) : state_(state), stored_(stored) {}
    State state_ = State::Off;
    int stored_ = 0;
};

struct StoreTerms {
    // "sendtype1": a request needs the customer's whole address and exact position, the
    // store's own position must be known, and a change keeps to the distance limit.
    SendSwitch positionRequired;
    // "sendtype2": a request needs a plausible customer phone number.
    SendSwitch phoneRequired;
    int arriveMinutes = 15;      // "arriveminute": minutes from request to arrival
    QString vanCode;             // "vanzcode": the card terminal's code
    bool arriveMinus5 = false;   // "arrivetimeminus": the "-5분" arrival option is offered
    bool pickupToSettle = false; // "pickupToSettle": the payment may change after the pick-up
    bool severalCopies = false;  // "multishow": several running copies allowed
    bool detailView1 = false;    // "detailview1": the history screen's display switch
    bool detailView2 = true;     // "detailview2": the list's elapsed-minutes column

    // Card payment is offered when the terminal code has six or more characters.
    bool cardPayment() const { return vanCode.size() >= 6; }

    bool operator==(const StoreTerms &) const = default;
};

// The default arrival minutes of a stored or received number: 0 means 15.
int ArriveMinutesOrDefault(int minutes);
