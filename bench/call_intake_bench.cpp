// A call's intake with 200,000 customers and 1,000,000 recorded calls in the tables: the
// caller-ID event read, the customer looked up over the five numbers (or registered), the
// call recorded, listed and taken into the idle order form. "known" calls come from a
// customer's fourth number, "new" ones from numbers nobody has.
// Between two calls the program is idle, as it is between a store's calls, and its idle
// step (the tables' checkpoint of a long log) runs outside the timing; "in a burst" the
// calls follow each other with no idle moment, so a commit that makes a log too long moves
// it on the call's way.

#include "bench_main.h"
#include "callerid/call_list_panel.h"
#include "core/clock.h"
#include "core/local_tables.h"
#include "orders/order_entry_panel.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCustomers = 200000;
constexpr int kCalls = 1000000;

QString PhoneOf(int n, int kind) { return QStringLiteral("010%1%2").arg(kind).arg(n, 7, 10, QLatin1Char('0')); }

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<LocalTables> tables;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<OrderEntryPanel> form;
    std::unique_ptr<CallListPanel> calls;

    Fixture() {
        qputenv("QUENBYPC_HOME", home.path().toUtf8());
        tables = std::make_unique<LocalTables>();
        QSqlDatabase db = tables->database();
        db.transaction();
        QSqlQuery member(db);
        member.prepare(QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL4, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, "
                                      "M_MAPY, M_BIGO, M_REGDATE) VALUES (?, ?, ?, '서울 강남구 역삼동', ?, '2층', "
                                      "'312000', '549000', '문 앞에 두세요', '2026-01-01 10:00:00')"));
        for (int n = 1; n <= kCustomers; ++n) {
            member.addBindValue(n);
            member.addBindValue(PhoneOf(n, 1));
            member.addBindValue(PhoneOf(n, 4));
            member.addBindValue(QString::number(100 + n % 900));
            member.exec();
        }
        QSqlQuery call(db);
        call.prepare(QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1, TL_REGDATE) "
                                    "VALUES (?, '1', '1', '서울 강남구 역삼동', ?)"));
        const QDateTime start(QDate(2026, 1, 1), QTime(9, 0));
        for (int n = 0; n < kCalls; ++n) {
            call.addBindValue(PhoneOf(1 + n % kCustomers, 1));
            call.addBindValue(start.addSecs(n * 25).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            call.exec();
        }
        db.commit();
        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Clock::korea()));
        form = std::make_unique<OrderEntryPanel>(*clock, nullptr, nullptr, tables.get());
        calls = std::make_unique<CallListPanel>(*tables, *clock, *form);
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &SharedFixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void Intake(benchmark::State &state, int kind, bool idleBetweenCalls) {
    Fixture &f = SharedFixture();
    int n = 0;
    bool filled = true;
    for (auto _ : state) {
        const QString number = kind == 4 ? PhoneOf(1 + (n * 7919) % kCustomers, 4) : PhoneOf(n, 9);
        f.calls->Multicid1CidMsgRx(QStringLiteral("0  ") + number, 0);
        state.PauseTiming();
        filled = filled && f.form->customerNo().size() > 0 && f.calls->calls().isEmpty();
        f.form->ClearOrderEntry();
        if (idleBetweenCalls)
            f.tables->checkpointLogs();
        ++n;
        state.ResumeTiming();
    }
    if (!filled)
        state.SkipWithError("a call did not reach the order form");
}

void BM_IntakeOfAKnownCaller(benchmark::State &state) { Intake(state, 4, true); }
void BM_IntakeOfANewCaller(benchmark::State &state) { Intake(state, 9, true); }
void BM_IntakeOfAKnownCallerInABurst(benchmark::State &state) { Intake(state, 4, false); }
BENCHMARK(BM_IntakeOfAKnownCaller)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_IntakeOfANewCaller)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_IntakeOfAKnownCallerInABurst)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QApplication>(argc, argv, [] { g_fixture.reset(); });
}
