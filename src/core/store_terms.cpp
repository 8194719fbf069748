/*
 * Turns the agency's switch texts and stored numbers into SendSwitch values, and gives the default
 * arrival minutes.
 */
#include "core/store_terms.h"

#include "core/numbers.h"

SendSwitch SendSwitch::fromText(const QString &text) {
    const QString t = text.trimmed();
    // A trimmed "1" is on and "0" off; " 2 " is neither yet stores 2, "x" neither with 0.
    const State state = t == QLatin1String("1") ? State::On : t == QLatin1String("0") ? State::Off : State::Neither;
    return SendSwitch(state, TryToInt(t).value_or(0));
}

SendSwitch SendSwitch::fromStored(int number) {
    const State state = number == 1 ? State::On : number == 0 ? State::Off : State::Neither;
    return SendSwitch(state, number);
}

int ArriveMinutesOrDefault(int minutes) {
    return minutes == 0 ? 15 : minutes;
}
