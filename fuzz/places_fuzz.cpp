// Random replies of the public address services and random titles of the map page: the
// geocoding reply (XML), the road-name search reply (XML) with each of its results taken
// into the order form's fields, and the title the map page sets after "coordsToAddr();".
// The first byte picks the reader.

#include "addresses/geocoding.h"
#include "addresses/map_rules.h"
#include "addresses/road_address.h"
#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const geocoding::GeocodeReading reading = geocoding::ReadGeocodeReply(body);
        fuzz::Check(reading.parsed || !reading.hit, "no position from an unreadable reply");
        break;
    }
    case 1: {
        const QStringList results = ParseRoadAddressReply(body);
        for (const QString &result : results) {
            const QStringList fields = RoadResultFields(result);
            RoadAddressToApply(fields);
        }
        break;
    }
    default:
        map::ReadCentreAddress(QString::fromUtf8(body));
        break;
    }
    return 0;
}
