// Memory of reading the largest history reply the client accepts (64 MiB, some 60,000
// deliveries): the resident memory the read adds at its peak, and what is left once the
// rows are dropped. Run once: `build/bench/history_memory_bench`.
//   peak_MB   the most the read added over the reply itself (the reply's bytes held apart)
//   after_MB  what stays once the page is gone and the reader has given its buffers back

#include "bench_main.h"
#include "history/history_rules.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

qint64 StatusKib(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Forgets the peak so far (Linux): VmHWM starts again from the present size.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A reply of real rows' shape, up to `bytes` long.
QByteArray ReplyOf(qint64 bytes) {
    QByteArray rows;
    rows.reserve(bytes);
    int n = 0;
    while (rows.size() < bytes - 4096) {
        const QByteArray day = QByteArray("2027-") + (n / 20000 % 3 == 0 ? "01" : n / 20000 % 3 == 1 ? "02" : "03") +
                               '-' + QByteArray::number(10 + n / 700 % 18);
        const QByteArray at = day + ' ' + QByteArray::number(10 + n % 12) + ':' + QByteArray::number(10 + n % 50) + ":17";
        QByteArray row = "{";
        for (const char *k : {"discount_rate", "rainy_rate", "snow_rate", "accident_rate", "weekend_rate", "dong_rate",
                              "timezone_rate", "callover_rate", "manual_rate", "twotime", "twotime_rate", "modi_price",
                              "modi_time", "saleszone_rate", "addr_charge_rate", "extra_zone_rate"})
            row += QByteArray("\"") + k + "\":\"0\",";
        row += "\"saleno\":\"" + day.left(4) + day.mid(5, 2) + day.mid(8, 2) + QByteArray::number(100000 + n) + "\",";
        row += "\"servertime1\":\"" + at + "\",\"old_calltime1\":\"" + at + "\",\"calltime1\":\"" + at + "\",";
        row += "\"amount\":\"" + QByteArray::number(8000 + 500 * (n % 60)) + "\",\"fix\":\"3000\",\"divided\":\"3500\",";
        row += n % 3 ? "\"card_cash\":\"01\",\"card_sign\":\"K\",\"proval_num\":\"\",\"proval_date\":\"\","
                     : "\"card_cash\":\"02\",\"card_sign\":\"C\",\"proval_num\":\"1234" + QByteArray::number(1000 + n % 9000) +
                           "\",\"proval_date\":\"" + at + "\",";
        row += "\"proval_price\":\"15000\",\"proval_count\":\"1\",\"proval_company\":\"신한카드\",";
        row += "\"addr1\":\"서울 강남구 역삼동\",\"addr2\":\"" + QByteArray::number(100 + n % 700) + "-" +
               QByteArray::number(n % 30) + "\",\"addr3\":\"" + QByteArray::number(1 + n % 15) + "층, " +
               QByteArray::number(101 + n % 20) + "호\",";
        row += "\"twotime_saleno\":\"\",\"sawon\":\"김기사" + QByteArray::number(n % 40) +
               "\",\"sawon_tel\":\"010-1234-" + QByteArray::number(1000 + n % 40) + "\",";
        row += "\"distance\":\"" + QByteArray::number(300 + n % 3000) +
               "\",\"quick_part\":\"1\",\"part_count\":\"1\",\"part_money\":\"100\",\"status\":\"" +
               (n % 40 ? "1" : "4") + "\"}";
        if (n > 0)
            rows += ',';
        rows += row;
        ++n;
    }
    // Held as the web client's reader leaves a body: in one block with room after its end.
    QByteArray body;
    body.reserve(rows.size() + 128);
    body += "{\"results\":\"1\",\"records\":\"" + QByteArray::number(n) + "\",\"rows\":[";
    body += rows;
    body += "],\"rows_card\":[]}";
    return body;
}

void BM_HistoryReadMemory(benchmark::State &state) {
    const QByteArray body = ReplyOf(history::kMaxReplyBytes - 1024);
    const qint64 before = StatusKib("VmRSS:");
    qint64 peak = 0, after = 0, rows = 0;
    for (auto _ : state) {
        ResetPeak();
        {
            history::CompletedPage page;
            history::ReadCompletedReply(body, true, page);
            rows = page.rows.size();
            peak = StatusKib("VmHWM:") - before;
        }
        history::ReleaseReplyBuffers();
        after = StatusKib("VmRSS:") - before;
    }
    state.counters["reply_MB"] = body.size() / 1e6;
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["after_MB"] = after / 1024.0;
}
BENCHMARK(BM_HistoryReadMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
