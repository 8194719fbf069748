// Splitting and reading received dispatch lines: 10,000 lines per iteration, a mix of the
// codes the store receives most (balance, counters, delay, rider events, time, coordinates).

#include "bench_main.h"
#include "dispatch/dispatch_controller.h"
#include "dispatch/dispatch_framing.h"
#include "dispatch/dispatch_handler.h"
#include "dispatch/dispatch_readers.h"
#include "core/clock.h"
#include "core/cp949.h"

#include <QCoreApplication>

#include <QString>
#include <benchmark/benchmark.h>

namespace {

// The eight samples repeat in order, each CP949-encoded and ending in a newline, so 10,000 lines
// give 1,250 of each code.
QByteArray Wire(int lines) {
    const QStringList samples{
        QStringLiteral("TD1090|  1520000\n"),
        QStringLiteral("TD3011|S100|x|12|3\n"),
        QStringLiteral("TD2100|15|1\n"),
        QStringLiteral("TD2200|240305140709|01099998888|R7\n"),
        QStringLiteral("T030|240305140709|x|1\n"),
        QStringLiteral("TD3000|2024-03-05:14:07:09\n"),
        QStringLiteral("TD1006|312345|545678\n"),
        QStringLiteral("TD2001|\"배차|지연\" 안내입니다||\n"),
    };
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += cp949::Encode(samples[i % samples.size()]);
    return bytes;
}

void SplitAndRead10k(benchmark::State &state) {
    const QByteArray bytes = Wire(10000);
    for (auto _ : state) {
        // A fresh buffer each iteration means no partial line carries over. append returns only
        // the complete lines.
        DispatchLineBuffer buffer;
        qint64 sum = 0;
        for (const QByteArray &raw : buffer.append(bytes)) {
            const DispatchLine line = DispatchFraming::DecodeLine(raw);
            const QString code = line.code();
            // Each branch adds something from the read result to `sum`, and DoNotOptimize(sum)
            // keeps that work from being dropped.
            if (code == QLatin1String("TD1090"))
                sum += DispatchRead::Balance(line.fields).value_or(0);
            else if (code == QLatin1String("TD3011"))
                sum += DispatchRead::ReadCounters(line.fields).waiting.size();
            else if (code == QLatin1String("TD2100"))
                sum += DispatchRead::ReadDelay(line.fields).silent;
            else if (code == QLatin1String("TD2200"))
                sum += DispatchRead::ReadRiderAssigned(line.fields).riderPhone.size();
            else if (code == QLatin1String("T030"))
                sum += DispatchRead::ReadDeliveryStarted(line.fields).state.size();
            else if (code == QLatin1String("TD3000"))
                sum += DispatchRead::ReadServerTime(line.fields).has_value();
            else if (code == QLatin1String("TD1006"))
                sum += DispatchRead::ReadCoordinates(line.fields).x.size();
            else
                sum += DispatchRead::AgencyText(line.fields).size();
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts lines, so the report gives lines per second rather than iterations.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(SplitAndRead10k)->Unit(benchmark::kMillisecond);

// Windows that only count what reaches them.
class CountingWindows : public DispatchWindows {
public:
    qint64 n = 0;
    // Reports detailMode as false, and every other override only counts its call in `n`.
    bool detailMode() const override { return false; }
    void OnPrecheckAnswer(bool, const QStringList &) override { ++n; }
    void applyAddressAnswer(bool, const QString &, const QString &) override { ++n; }
    void ApplyFeeAnswer(bool, const QString &, const QString &) override { ++n; }
    void showBalance(int) override { ++n; }
    void showStatusLabel(bool) override { ++n; }
    void setStatusText(const QString &) override { ++n; }
    void UpdateArrivalDisplay(int) override { ++n; }
    void showAlert(const QString &, const QString &, int) override { ++n; }
    void ShowIncomingMessage(const QString &, const QString &, const QString &, const QString &) override { ++n; }
    void setSystemClockUtc(const QDateTime &) override { ++n; }
};

// Receiving and handling 10,000 lines of codes that need no web request, through the inbox.
void ReceiveAndHandle10k(benchmark::State &state) {
    // Swaps the rider, start and time codes of the first benchmark for TD2101, TD1002 and TD7005.
    const QStringList samples{
        QStringLiteral("TD1090|  1520000"),          QStringLiteral("TD3011|S100|x|12|3"),
        QStringLiteral("TD2100|15|1"),               QStringLiteral("TD2101|5"),
        QStringLiteral("TD1002|1|1|1"),              QStringLiteral("TD7005|x|3500|2500"),
        QStringLiteral("TD1006|312345|545678"),      QStringLiteral("TD2001|\"배차|지연\" 안내입니다||"),
    };
    QByteArray bytes;
    for (int i = 0; i < 10000; ++i)
        bytes += cp949::Encode(samples[i % samples.size()] + QLatin1Char('\n'));
    ManualClock clock(QDateTime::currentDateTimeUtc());
    DispatchController controller(clock, nullptr);
    CountingWindows windows;
    DispatchLineHandler handler(controller, clock, windows, nullptr, false);
    // The handler is attached before the loop, so it is in place for the first posted line.
    controller.setHandler(&handler);
    for (auto _ : state) {
        DispatchLineBuffer buffer;
        for (const QByteArray &raw : buffer.append(bytes))
            controller.inbox().post(DispatchFraming::DecodeLine(raw));
    }
    // Keeps the count of window calls observable, so the handling cannot be discarded.
    benchmark::DoNotOptimize(windows.n);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(ReceiveAndHandle10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // No clean-up is passed, since this benchmark keeps no global fixture.
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
