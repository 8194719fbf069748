#pragma once
// Plausibility of a customer telephone number before an order goes out.

#include <QString>

// True when the number, reduced to its digits (DigitsOrDefault with fallback "0"),
// looks like a Korean telephone number by its length and leading digits:
//   8 digits:  the first two, as a number, are at least 15 (a 1588-style number)
//   9 digits:  it begins with "02"
//   10 digits: "02" and digits 3 to 6, as a number, at least 200; otherwise the
//              first three, as a number, from 10 to 70
//   11 digits: the first three, as a number, from 10 to 70
//   12 digits: always; fewer than 8 or more than 12: never.
bool CheckCustomerPhone(const QString &phone);
