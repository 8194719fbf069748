#pragma once
// The logged-in store's identity and profile, read once from the login reply (or the stored
// copy) and handed as they are to the parts that speak for the store: the dispatch link,
// the order entry and submission, the write-backs.

#include <QString>

// The store's position in tm128 coordinates, as texts ("0" or empty when unknown).
struct StorePosition {
    QString x; // tm128 x
    QString y; // tm128 y
};

// Who the store is and where its agency centre is.
// Both are filled field by field (no positional braces: four texts in a row are too easy
// to swap).
struct StoreIdentity {
    StoreIdentity() = default;
    QString storeid;    // typed ID, trimmed, lower case
    QString terminalid; // typed ID, trimmed, + "-pc", lower case
    QString centerid;
    QString centerip;   // host of the dispatch server

    // The centre ID and dispatch address are long enough to be real.
    bool agencyInfoValid() const { return centerid.size() > 2 && centerip.size() >= 7; }
};

// The store as its customers and riders see it.
struct StoreProfile {
    StoreProfile() = default;
    QString company;
    QString tel1;
    QString addr1, addr2, addr3;
    QString sido, gugun;    // words 0 and 1 of addr1
    StorePosition position; // tm128 texts; "0" or empty when unknown

    // A position long enough to be a real one (x at least 4 characters, y more than 3).
    bool hasPosition() const { return position.x.size() >= 4 && position.y.size() >= 4; }
};
