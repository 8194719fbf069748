#pragma once
// Straight-line distance in the KATEC plane, in metres.

#include <QString>

// sqrt((x2 - x1)² + (y2 - y1)²); 0 when the arithmetic fails (a non-finite input or
// result).
double Distance(double y1, double x1, double y2, double x2);

// The distance from the store to the customer as the order form works it out: 0 unless
// the customer's x and y texts each have more than 4 characters; otherwise Distance of
// all four coordinates, each read with two decimals kept (cut, not rounded).
double StoreDistance(const QString &storeX, const QString &storeY,
                     const QString &customerX, const QString &customerY);
