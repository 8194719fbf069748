// The message history load: a "deliverymsg2" reply of 1,000 agency and 1,000 rider
// messages read and shown in both boxes of the message panel, each box keeping its newest
// 500 (target: under 50 ms).

#include "bench_main.h"
#include "core/clock.h"
#include "messaging/delivery_labels.h"
#include "messaging/message_center.h"
#include "messaging/message_panel.h"
#include "messaging/sound_player.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

// Plays nothing, so loading the history makes no sound during the timing.
class SilentSounds : public SoundPlayer {
public:
    void PlayEventSound(const QString &) override {}
};

QJsonObject HistoryReply(int perBox) {
    QJsonArray agency, rider;
    for (int i = 0; i < perBox; ++i) {
        // Dates cycle through days 1 to 28 of one month. The hour is i % 24 and the minute is i %
        // 60.
        const QString date = QStringLiteral("2026-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        const QString time =
            QStringLiteral("%1:%2:00").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        // Agency messages alternate between types "1" and "3", and rider messages between "2" and
        // "4".
        agency.append(QJsonObject{{"msgtype", i % 2 ? "3" : "1"},
                                  {"regdate", date},
                                  {"regtime", time},
                                  {"msg", QStringLiteral("배달대행 메세지 %1 <주문 몰림> 조금 늦어집니다").arg(i)}});
        rider.append(QJsonObject{{"msgtype", i % 2 ? "4" : "2"},
                                 {"regdate", date},
                                 {"regtime", time},
                                 {"msg", QStringLiteral("기사 메세지 %1 곧 도착합니다").arg(i)}});
    }
    return {
        {"results", "1"}, {"records", QString::number(2 * perBox)}, {"rows_delivery", agency}, {"rows_sawon", rider}};
}

void BM_LoadMessageHistory(benchmark::State &state) {
    // perBox comes from the Arg below: 1000 messages in each box.
    const int perBox = int(state.range(0));
    const QJsonObject reply = HistoryReply(perBox);
    // The clock stays at one set time, so every iteration sees the same present.
    ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(0, 0), QTimeZone::utc()));
    MessagePanel panel;
    panel.resize(1100, 580);
    panel.show();
    DeliveryStateLabel label;
    SilentSounds sounds;
    MessageCenterPorts ports;
    // Every post is answered at once with the same canned reply, so no network is involved and the
    // coroutine completes without waiting.
    ports.post = [&reply](web::WebRequest) -> QCoro::Task<web::WebResult> {
        web::WebResult result;
        result.ok = true;
        result.reply = web::WebReply(reply);
        co_return result;
    };
    MessageCenter center(clock, panel, label, sounds, ports);
    for (auto _ : state) {
        // waitFor runs the load through to completion before the iteration ends.
        QCoro::waitFor(center.LoadMessageHistory());
        benchmark::DoNotOptimize(panel.entries(MessageBoxKind::Agency).size());
    }
    // Each box keeps its newest lines only, up to its bound.
    const qsizetype shown = std::min<qsizetype>(perBox, MessagePanel::kMaxBoxLines);
    if (panel.entries(MessageBoxKind::Agency).size() != shown || panel.entries(MessageBoxKind::Rider).size() != shown)
        state.SkipWithError("the boxes were not filled");
    // Each iteration handles both boxes' messages, which is 2,000 items at perBox = 1000.
    state.SetItemsProcessed(state.iterations() * 2 * perBox);
}
BENCHMARK(BM_LoadMessageHistory)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QApplication>(argc, argv);
}
