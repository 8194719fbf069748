// One WGS84 -> KATEC -> WGS84 round trip per point, over points spread across Korea.

#include "addresses/geo_conv.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_GeoConvRoundTrip(benchmark::State &state) {
    std::vector<std::pair<double, double>> points;
    // The 1,000 points form a grid of 50 latitudes by 20 longitudes: i % 50 steps latitude from
    // 33.2 to 38.1 by 0.1, and i / 50 steps longitude from 124.7 to 130.4 by 0.3.
    for (int i = 0; i < 1000; ++i)
        points.emplace_back(33.2 + (i % 50) * 0.1, 124.7 + (i / 50) * 0.3);
    const GeoConverter toKatec = GeoConverter::GeoToTm128();
    const GeoConverter toGeo = GeoConverter::Tm128ToGeo();
    for (auto _ : state) {
        double sum = 0;
        for (const auto &[lat, lon] : points) {
            const auto k = toKatec.Convert(lat, lon);
            // The KATEC point goes back in y, x order, the same order as lat, lon above.
            const auto g = toGeo.Convert(k.y, k.x);
            sum += g.x + g.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Each iteration converts every point, so the reported rate is round trips per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_GeoConvRoundTrip);

} // namespace

BENCHMARK_MAIN();
