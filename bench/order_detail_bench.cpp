// Opening the order detail for a listed request: the window filled from the list row, its
// own address book of 20,000 details over 40 areas read from the tables, and the window
// shown. Closing it (emptying the fields) is not measured.

#include "address_book_seed.h"
#include "addresses/address_book_panel.h"
#include "bench_main.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/local_tables.h"
#include "customers/safe_number.h"
#include "orders/delivery_detail_dialog.h"
#include "orders/delivery_list_model.h"
#include "orders/delivery_list_rules.h"
#include "orders/order_dispatch_port.h"
#include "orders/pending_dispatches.h"
#include "orders/rider_message_sender.h"
#include "web/web_client.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The seeded address book spreads 20,000 details over 40 areas.
constexpr int kAreas = 40;
constexpr int kDetails = 20000;

// A dispatch link that is up and takes every line; nothing is sent while opening.
class IdleDispatch : public OrderDispatchPort {
public:
    bool isUp() const override { return true; }
    bool sendLine(const QString &) override { return true; }
    bool sendAddressRequest(const QString &, const QString &, const QString &) override { return true; }
    // The order-wait flag is only stored and returned back.
    bool orderWait() const override { return wait_; }
    void setOrderWait(bool on) override { wait_ = on; }

private:
    bool wait_ = false;
};

// No rider message is sent while opening.
class NoRiderMessages : public RiderMessageSender {
public:
    bool send(const QString &, const QString &) override { return false; }
};

// The row is a list row as the window receives it. Columns not set here keep their default values.
DeliveryList::Row ListedRequest() {
    using namespace DeliveryList;
    Row r;
    r[ColSaleNo] = QStringLiteral("261214180237");
    r[ColStatus] = QStringLiteral("2");
    r[ColAmount] = QStringLiteral("15000");
    r[ColPaymentCode] = QStringLiteral("02");
    r[ColArrival] = QStringLiteral("2026-12-14 18:40");
    r[ColFee] = QStringLiteral("3000");
    r[ColPhone] = QStringLiteral("010-2222-3333");
    r[ColAddr1] = QStringLiteral("서울 강남구 역삼동");
    r[ColAddr2] = QStringLiteral("736-1");
    r[ColAddr3] = QStringLiteral("102동 1203호");
    r[ColX] = QStringLiteral("315987");
    r[ColY] = QStringLiteral("544750");
    r[ColMemo] = QStringLiteral("벨 누르지 마세요");
    r[ColRiderPhone] = QStringLiteral("010-7777-8888");
    r[ColDistance] = QStringLiteral("1000");
    r[ColLimit] = QStringLiteral("2500");
    r[ColRequestTime] = QStringLiteral("2026-12-14 18:02:37");
    r[ColRoadName] = QStringLiteral("테헤란로");
    r[ColBuildingNo] = QStringLiteral("152");
    r[ColSafeNumber] = QStringLiteral("05012345678");
    return r;
}

// Members are declared so that each comes after everything it refers to. The dialog is therefore
// destroyed first, and the temporary home last.
struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<LocalTables> dmf;
    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(18, 50), Clock::korea())};
    Config config;
    IdleDispatch dispatch;
    std::unique_ptr<web::WebClient> web;
    std::unique_ptr<SafeNumberService> safe;
    std::unique_ptr<PendingDispatches> pending;
    std::unique_ptr<OrderServices> services;
    DeliveryListModel requestRows; // the window reads the list's rows only to cancel
    NoRiderMessages rider;
    std::unique_ptr<DeliveryDetailDialog> detail;

    Fixture() {
        // The home is set before any of the tables or services below are built.
        qputenv("QUENBYPC_HOME", home.path().toUtf8());
        dmf = std::make_unique<LocalTables>();
        // Seeding happens once, inside the fixture, so it is never timed.
        SeedAddressBook(*dmf, kAreas, kDetails);
        web = std::make_unique<web::WebClient>(config, clock);
        safe = std::make_unique<SafeNumberService>(config, clock);
        pending = std::make_unique<PendingDispatches>(dispatch);
        // The order services are built from references to the web client, safe-number service,
        // tables and pending dispatches, so all four must outlive it.
        services = std::make_unique<OrderServices>(OrderServices{*web, *safe, *dmf, *pending});
        detail = std::make_unique<DeliveryDetailDialog>(clock, dispatch, config, *services, requestRows, rider);
        // The window reads its address book from the seeded tables' database.
        detail->setAddressBookSource(dmf->database());
        detail->setRiderMessagesOn(true);
    }
};

// The fixture is built on the first benchmark call and then reused by every later run, so seeding
// happens only once. main hands RunBenchmarks a callback that drops it.
std::unique_ptr<Fixture> g_fixture;

void BM_OpenOrderDetail(benchmark::State &state) {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    Fixture &f = *g_fixture;
    const DeliveryList::Row row = ListedRequest();
    for (auto _ : state) {
        // A failed open ends the loop and marks the run as skipped.
        if (!f.detail->OpenOrderDetail(row)) {
            state.SkipWithError("the listed request did not open");
            break;
        }
        // Pending events are handled inside the timing, so showing the window is measured.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(f.detail->isVisible());
        // Closing the window and its event handling are paused out of the timing, so each
        // iteration measures opening alone.
        state.PauseTiming();
        f.detail->CloseOrderDetail();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // This counter reports how many details the window's address book actually holds after
    // opening.
    state.counters["details"] = static_cast<double>(f.detail->addressBook().book().details.size());
}
BENCHMARK(BM_OpenOrderDetail)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QApplication>(argc, argv, [] { g_fixture.reset(); });
}
