/*
 * Straight-line distance in metres between two plane points, and the store-to-customer distance
 * built on it from coordinate texts.
 */
#include "addresses/geo_distance.h"

#include "core/numbers.h"

#include <cmath>

double Distance(double y1, double x1, double y2, double x2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double d = std::sqrt(dx * dx + dy * dy);
    // A NaN or infinite result becomes 0, the same value as a customer without coordinates.
    return std::isfinite(d) ? d : 0.0;
}

double StoreDistance(const QString &storeX, const QString &storeY,
                     const QString &customerX, const QString &customerY) {
    // Only the customer's texts are checked: "0" or an empty text gives 0, while the store's texts
    // are read as they are.
    if (customerX.size() <= 4 || customerY.size() <= 4)
        return 0.0;
    return Distance(ToFloatTruncated(storeY, 2), ToFloatTruncated(storeX, 2),
                    ToFloatTruncated(customerY, 2), ToFloatTruncated(customerX, 2));
}
