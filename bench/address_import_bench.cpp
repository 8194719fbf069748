// The address import's replacement of a 20,000-detail book over 40 areas with another
// of the same size: the whole replacement (ReplaceAddressBook: writing the new table
// files, then switching them in), with its two parts as counters: "write_ms" until the
// new files are complete and on disk, "switch_ms" from there until the connection has
// the new files and the switch marker is gone.

#include "addresses/address_import.h"
#include "bench_main.h"
#include "core/local_tables.h"
#include "core/table_switch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kAreas = 40;
constexpr int kDetails = 20000;

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<LocalTables> dmf;
    QList<ZoneArea> areas;
    ZoneImport import;

    Fixture() {
        qputenv("QUENBYPC_HOME", home.path().toUtf8());
        dmf = std::make_unique<LocalTables>();
        for (int a = 0; a < kAreas; ++a) {
            ZoneArea area;
            area.code = QString::number(1000 + a);
            area.sido = QStringLiteral("서울");
            area.gugun = QStringLiteral("강남구");
            area.dong = QStringLiteral("역삼%1동").arg(a);
            area.chosen = true;
            areas << area;
        }
        for (int i = 0; i < kDetails; ++i)
            import.details << ZoneDetail{QStringLiteral("JU%1").arg(1000 + i % kAreas), QString::number(i),
                                         QStringLiteral("푸르지오%1동").arg(101 + i % 30),
                                         QString::number(100 + i % 900), QString::number(i % 4)};
        import.groups = QList<ZoneGroup>{{QStringLiteral("1"), QStringLiteral("아파트")},
                                         { QStringLiteral("2"),
                                           QStringLiteral("빌라") }};
        ReplaceAddressBook(dmf->database(), areas, import); // the book that gets replaced
    }
};

std::unique_ptr<Fixture> g_fixture;

void BM_ReplaceAddressBook(benchmark::State &state) {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    Fixture &f = *g_fixture;
    QElapsedTimer clock;
    qint64 written = 0, switched = 0, writeNs = 0, switchNs = 0;
    SetTableSwitchHook([&](TableSwitchStep step, int) {
        if (step == TableSwitchStep::NewFilesWritten)
            written = clock.nsecsElapsed();
        else if (step == TableSwitchStep::Finished)
            switched = clock.nsecsElapsed();
        return true;
    });
    bool allStored = true;
    for (auto _ : state) {
        clock.start();
        allStored = ReplaceAddressBook(f.dmf->database(), f.areas, f.import) && allStored;
        writeNs += written;
        switchNs += switched - written;
    }
    SetTableSwitchHook({});
    if (!allStored)
        state.SkipWithError("an import was not stored");
    state.counters["write_ms"] = benchmark::Counter(double(writeNs) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["switch_ms"] = benchmark::Counter(double(switchNs) / 1e6, benchmark::Counter::kAvgIterations);
    state.counters["details"] = kDetails;
}
BENCHMARK(BM_ReplaceAddressBook)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QCoreApplication>(argc, argv, [] { g_fixture.reset(); });
}
