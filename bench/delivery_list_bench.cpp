// The open-request list with 300 open orders: reading a load's reply and filling the grid
// (LoadDeliveryList without the network), and the minute refresh of the elapsed column.

#include "bench_main.h"
#include "orders/delivery_list_panel.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "core/local_query.h"
#include "web/web_reply.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kOrders = 300;
constexpr int kCustomers = 20000;

// Order numbers are "2026121" plus 50000 + i, e.g. i = 7 gives "202612150007". With 300 orders
// they stay five digits.
QString Saleno(int i) { return QStringLiteral("2026121%1").arg(50000 + i, 5, 10, QLatin1Char('0')); }

QByteArray ReplyBody() {
    QJsonArray rows;
    for (int i = 0; i < kOrders; ++i) {
        // Arrivals cycle over 240 minutes from 10:00, so order 250 arrives at 10:10.
        const QTime arrival = QTime(10, 0).addSecs(60 * (i % 240));
        // Statuses cycle 1 to 4, and every third order (i % 3 == 0) has no rider name or phone.
        rows.append(QJsonObject{
            {"saleno", Saleno(i)}, {"status", QString::number(1 + i % 4)}, {"status_txt", "배차"},
            {"price1", QString::number(12000 + 500 * (i % 20))}, {"cardtype", "01"}, {"cardtype_txt", "현금"},
            {"datetime2", "2026-12-15 " + arrival.toString("HH:mm:ss")},
            {"deliveryprice", "3500"}, {"tel2", "010-1234-" + QString::number(1000 + i)},
            {"addr1", "서울 강남구 역삼동"}, {"addr2", QString::number(600 + i)}, {"addr3", "삼익아파트 101동 1201호"},
            {"ktm_x", "315100"}, {"ktm_y", "544500"}, {"note1", "문 앞에 놓아 주세요"},
            {"sawon", i % 3 ? "010-9876-5432" : ""}, {"sawon_name", i % 3 ? "김배달" : ""},
            {"deliveryspace", QString::number(800 + 7 * i)}, {"limitspace", "5000"},
            {"datetime1", "2026-12-15 09:40:12"}, {"newaddress", "테헤란로"}, {"newbunji", "152"},
            {"tel1", "050-1234-5678"}});
    }
    QJsonObject o{{"results", "1"}, {"records", QString::number(kOrders)}, {"rows", rows}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<LocalTables> dmf;
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    std::unique_ptr<DeliveryListPanel> panel;
    QByteArray body = ReplyBody();

    Fixture() {
        qputenv("QUENBYPC_HOME", home.path().toUtf8());
        dmf = std::make_unique<LocalTables>();
        QSqlDatabase db = dmf->database();
        db.transaction();
        QSqlQuery q = dmf->query();
        // Customers, every tenth of them with one of the open orders as the last order.
        for (int i = 0; i < kCustomers; ++i)
            ExecLocalQuery(q, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_SALENO) VALUES (?, ?, ?)"),
                           QStringLiteral("Bench: "),
                           {i + 1, QStringLiteral("0101234%1").arg(i, 4, 10, QLatin1Char('0')),
                            i % 10 == 0 && i / 10 < kOrders ? Saleno(i / 10) : QStringLiteral("2025%1").arg(i)});
        db.commit();
        // Same day as the reply's datetime2 values, so elapsed minutes are measured from arrivals
        // between 10:00 and 13:59.
        clock.setKoreanTime(QDateTime(QDate(2026, 12, 15), QTime(12, 0, 40)));
        panel = std::make_unique<DeliveryListPanel>(clock);
        panel->setTables(dmf->database());
        panel->resize(1200, 400);
        panel->show();
        panel->showElapsedColumn();
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &SharedFixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Reply parsing, row reading with the customer lookups, the model reset and one paint.
void BM_LoadDeliveryList300(benchmark::State &state) {
    Fixture &f = SharedFixture();
    for (auto _ : state) {
        const auto reply = web::WebReply::parse(f.body);
        // A reply that fails to parse is passed on as a null pointer.
        f.panel->fillFromReply(reply ? &*reply : nullptr);
        // repaint() paints synchronously, so the paint falls inside the timed iteration.
        f.panel->grid()->viewport()->repaint();
    }
    state.counters["rows"] = f.panel->model().rowCount();
}
BENCHMARK(BM_LoadDeliveryList300)->Unit(benchmark::kMillisecond);

void BM_UpdateElapsedMinutes300(benchmark::State &state) {
    Fixture &f = SharedFixture();
    const auto reply = web::WebReply::parse(f.body);
    // Parsed once outside the loop, so only the elapsed-column refresh is timed.
    f.panel->fillFromReply(&*reply);
    for (auto _ : state) {
        f.panel->UpdateElapsedMinutes();
        // One minute per iteration, so each refresh sees every elapsed value change.
        f.clock.advanceMs(60000);
    }
    state.counters["rows"] = f.panel->model().rowCount();
}
BENCHMARK(BM_UpdateElapsedMinutes300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QApplication>(argc, argv, [] { g_fixture.reset(); });
}
