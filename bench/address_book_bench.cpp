// The address book with 20,000 details over 40 areas: loading it from the tables into
// the panel (LoadAddressBook), and one consonant press or typed initials filtering the
// detail list and redrawing the detail grid.

#include "bench_main.h"
#include "address_book_seed.h"
#include "addresses/address_book_panel.h"
#include "core/local_tables.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kAreas = 40;
constexpr int kDetails = 20000;

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<LocalTables> dmf;
    std::unique_ptr<AddressBookPanel> panel;

    Fixture() {
        qputenv("QUENBYPC_HOME", home.path().toUtf8());
        dmf = std::make_unique<LocalTables>();
        SeedAddressBook(*dmf, kAreas, kDetails);
        panel = std::make_unique<AddressBookPanel>();
        panel->resize(1200, 500);
        panel->LoadAddressBook(dmf->database());
        panel->grd_addrgroupClickCell(0); // the consonant buttons act on the detail grid
    }
};

// Made on first use and destroyed before the application object.
std::unique_ptr<Fixture> g_fixture;

Fixture &SharedFixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_LoadAddressBook(benchmark::State &state) {
    Fixture &f = SharedFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.panel->LoadAddressBook(f.dmf->database()));
    state.counters["details"] = static_cast<double>(f.panel->book().details.size());
}
BENCHMARK(BM_LoadAddressBook)->Unit(benchmark::kMillisecond);

void BM_ConsonantPress(benchmark::State &state) {
    Fixture &f = SharedFixture();
    f.panel->grd_addrgroupClickCell(0);
    for (auto _ : state) {
        f.panel->btn_initial_1Click(QStringLiteral("ㅅ"));
        state.PauseTiming();
        f.panel->btn_initial_1Click(QStringLiteral("reset"));
        state.ResumeTiming();
    }
    f.panel->btn_initial_1Click(QStringLiteral("ㅅ"));
    state.counters["shown"] = static_cast<double>(f.panel->shownDetailNames().size());
}
BENCHMARK(BM_ConsonantPress)->Unit(benchmark::kMillisecond);

void BM_TypedInitials(benchmark::State &state) {
    Fixture &f = SharedFixture();
    f.panel->grd_addrgroupClickCell(0);
    auto *cho = f.panel->findChild<QLineEdit *>(QStringLiteral("txt_cho_detail"));
    cho->setText(QStringLiteral("ㅇㅍ"));
    for (auto _ : state)
        f.panel->txt_cho_detailKeyUp();
    state.counters["shown"] = static_cast<double>(f.panel->shownDetailNames().size());
}
BENCHMARK(BM_TypedInitials)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QApplication>(argc, argv, [] { g_fixture.reset(); });
}
