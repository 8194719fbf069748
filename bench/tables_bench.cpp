// Table work of the local store at realistic sizes: the program's call intake (customer
// lookup across the five phone columns, then the call-list insert) and opening all six
// tables at program start. Each fixture (a working folder with filled table files)
// is built once per process in a temporary folder.

#include "bench_main.h"
#include "core/clock.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/table_rows.h"
#include "customers/call_intake.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <utility>

namespace {

// Runs `sql` over the numbers i = 1..rows (?1); ?2 is `extra`.
void FillTable(LocalTables &dmf, const QString &sql, qint64 rows, const QVariant &extra = {}) {
    QSqlQuery q = dmf.query();
    QVariantList binds{rows};
    if (extra.isValid())
        binds << extra;
    if (!ExecLocalQuery(q, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) ") + sql,
                        QStringLiteral("Bench: "), binds))
        qFatal("fixture statement failed");
}

struct Fixture {
    QTemporaryDir dir;
    qint64 members;
    Fixture(qint64 memberRows, qint64 callRows) : members(memberRows) {
        qputenv("QUENBYPC_HOME", dir.path().toLocal8Bit());
        LocalTables dmf;
        dmf.database().transaction();
        FillTable(dmf, QStringLiteral("INSERT INTO Setup (key1, key2, value1) SELECT 'key' || i, 'row', 'value' FROM n"), 100);
        FillTable(dmf, QStringLiteral("INSERT INTO AddrMaster (code, addr, sido, gugun, dong) "
                                 "SELECT i, '경기 수원시 팔달구 인계' || i || '동', '경기', '수원시 팔달구', '인계' || i || '동' FROM n"),
             2000);
        FillTable(dmf, QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno, dcho) "
                                 "SELECT 'JU' || (i % 2000), i, '한빛아파트 ' || i || '동', i % 900 || '-' || i % 40, i % 500, 'ㅎㅂㅇㅍㅌ' FROM n"),
             50000);
        FillTable(dmf, QStringLiteral("INSERT INTO AddrGroup (gno, gname) SELECT i, '단지 ' || i FROM n"), 500);
        FillTable(dmf, QStringLiteral("INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL2, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, M_MAPY, M_REGDATE) "
                                 "SELECT i, printf('010%08d', i), CASE WHEN i % 3 = 0 THEN printf('031%07d', i) END, "
                                 "'경기 수원시 팔달구 인계동', i % 900 || '-' || i % 40, (i % 30) || '동 ' || (i % 1500) || '호', "
                                 "'308000.5', '515000.25', '2025-01-01 10:00:00' FROM n"),
             memberRows);
        FillTable(dmf, QStringLiteral("INSERT INTO TELLIST (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1, TL_ADDR2, TL_ADDR3, TL_MAPX, TL_MAPY, TL_REGDATE) "
                                 "SELECT printf('010%08d', i % ?2 + 1), '1', '1', '경기 수원시 팔달구 인계동', '12-3', '101동 1203호', "
                                 "'308000.5', '515000.25', printf('2025-%02d-%02d %02d:%02d:%02d', i % 12 + 1, i % 28 + 1, i % 24, i % 60, i % 59) FROM n"),
             callRows, memberRows);
        dmf.database().commit();
    }
};

Fixture &SharedFixture(qint64 members, qint64 calls) {
    static std::map<std::pair<qint64, qint64>, std::unique_ptr<Fixture>> built;
    auto &slot = built[{members, calls}];
    if (!slot)
        slot = std::make_unique<Fixture>(members, calls);
    qputenv("QUENBYPC_HOME", slot->dir.path().toLocal8Bit());
    return *slot;
}

// The program's own intake (RecordIncomingCall) of a known caller: the lookup over the
// five numbers and the call row, with the statements it keeps for the run. The tables'
// idle step runs between calls, outside the timing, as it does between a store's calls.
void BM_CallIntake(benchmark::State &state) {
    Fixture &fx = SharedFixture(state.range(0), state.range(1));
    LocalTables dmf;
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Clock::korea());
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 member = (i * 7919) % fx.members + 1;
        ++i;
        const CallerIdReport report{QStringLiteral("1"), QStringLiteral("1"),
                                    QStringLiteral("010%1").arg(member, 8, 10, QLatin1Char('0'))};
        const std::optional<IncomingCall> call = RecordIncomingCall(dmf, report, now);
        if (!call || call->customerNo != QString::number(member)) {
            state.SkipWithError("the caller was not found");
            break;
        }
        state.PauseTiming();
        dmf.checkpointLogs();
        state.ResumeTiming();
    }
}

// The same lookup and call row as BM_CallIntake on the same connection and files, run by
// the SQL engine alone: the statements prepared once with the engine's own interface, the
// number bound as text, no Qt in between. What the engine needs for a call is the floor
// under the program's own intake.
class EngineStatement {
public:
    EngineStatement(sqlite3 *engine, const QString &sql) {
        if (sqlite3_prepare_v3(engine, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK)
            qFatal("cannot prepare %s: %s", qPrintable(sql), sqlite3_errmsg(engine));
    }
    ~EngineStatement() { sqlite3_finalize(stmt_); }
    EngineStatement(const EngineStatement &) = delete;
    EngineStatement &operator=(const EngineStatement &) = delete;

    // Binds `texts` to the markers in order, runs the statement to its first row or its end
    // and resets it; true when it gave a row.
    bool run(std::initializer_list<QByteArrayView> texts = {}) {
        int marker = 1;
        for (QByteArrayView text : texts)
            sqlite3_bind_text(stmt_, marker++, text.data(), int(text.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            qFatal("statement failed: %s", sqlite3_errstr(rc));
        return rc == SQLITE_ROW;
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

void BM_CallIntakeEngineAlone(benchmark::State &state) {
    Fixture &fx = SharedFixture(state.range(0), state.range(1));
    LocalTables dmf;
    sqlite3 *engine = TableRows::directHandle(dmf.database());
    if (!engine) {
        state.SkipWithError("the tables' engine cannot be reached straight");
        return;
    }
    EngineStatement begin(engine, QStringLiteral("BEGIN"));
    EngineStatement lookup(engine, CallerLookupStatement());
    EngineStatement callRow(engine, CallRowStatement());
    EngineStatement commit(engine, QStringLiteral("COMMIT"));
    const QByteArray when("2026-03-01 12:00:00");
    qint64 i = 0;
    for (auto _ : state) {
        const qint64 member = (i * 7919) % fx.members + 1;
        ++i;
        const QByteArray phone = QByteArray::number(member).rightJustified(8, '0').prepend("010");
        begin.run();
        if (!lookup.run({phone, phone, phone, phone, phone})) {
            state.SkipWithError("the caller was not found");
            break;
        }
        callRow.run({phone, "1", "1", "경기 수원시 팔달구 인계동", "12-3", "101동 1203호", "", "", "308000", "515000", when});
        commit.run();
        state.PauseTiming();
        dmf.checkpointLogs();
        state.ResumeTiming();
    }
}

void BM_OpenTables(benchmark::State &state) {
    SharedFixture(state.range(0), state.range(1));
    for (auto _ : state) {
        LocalTables dmf;
        benchmark::DoNotOptimize(dmf.isOpen());
    }
}

} // namespace

BENCHMARK(BM_CallIntake)->Args({200000, 1000000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallIntakeEngineAlone)->Args({200000, 1000000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenTables)->Args({20000, 100000})->Args({200000, 1000000})->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
