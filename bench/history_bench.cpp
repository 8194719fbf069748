// A 90-day search of a busy store (13,500 deliveries): decoding the history server's
// reply and filling the completed list's model, its view and the daily chart, the
// network left out.

#include "bench_main.h"
#include "history/completed_list_model.h"
#include "history/daily_chart.h"
#include "history/history_rules.h"
#include "history/totals_last_proxy.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>

#include <benchmark/benchmark.h>

namespace {

// 90 days of 150 rows each gives 13,500 rows in one reply.
constexpr int kDays = 90;
constexpr int kPerDay = 150;
const QDate kFirst(2027, 1, 1);

QByteArray ReplyBody() {
    QJsonArray rows, cards;
    for (int d = 0; d < kDays; ++d) {
        for (int i = 0; i < kPerDay; ++i) {
            const QDate day = kFirst.addDays(d);
            // The hour is 10 + i / 15, so a day's 150 rows fall between 10 and 19 o'clock. The
            // minute is i % 60 and the seconds stay at 17. For example, i = 37 gives "12:37:17".
            const QString at = QStringLiteral("%1 %2:%3:17").arg(day.toString(Qt::ISODate)).arg(10 + i / 15, 2, 10, QLatin1Char('0'))
                                   .arg(i % 60, 2, 10, QLatin1Char('0'));
            // The sale number is the day's yyyyMMdd followed by i padded to five digits, for
            // example day 0 with i = 7 gives "2027010100007". This keeps every row's number
            // distinct.
            const QString saleno = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            QJsonObject row;
            // Each of these rate and adjustment fields is sent as "0".
            for (const char *k : {"discount_rate", "rainy_rate", "snow_rate", "accident_rate", "weekend_rate",
                                  "dong_rate", "timezone_rate", "callover_rate", "manual_rate", "twotime",
                                  "twotime_rate", "modi_price", "modi_time", "saleszone_rate", "addr_charge_rate",
                                  "extra_zone_rate"})
                row.insert(QLatin1String(k), QStringLiteral("0"));
            row.insert(QStringLiteral("saleno"), saleno);
            row.insert(QStringLiteral("servertime1"), at);
            row.insert(QStringLiteral("old_calltime1"), at);
            row.insert(QStringLiteral("calltime1"), at);
            // The amount cycles from 8000 to 37500 in steps of 500.
            row.insert(QStringLiteral("amount"), QString::number(8000 + 500 * (i % 60)));
            row.insert(QStringLiteral("fix"), QStringLiteral("3000"));
            row.insert(QStringLiteral("divided"), QStringLiteral("3500"));
            // One row in three (i % 3 == 0) is "02"/"C" with an approval number and date. The
            // other rows are "01"/"K" with both left empty.
            row.insert(QStringLiteral("card_cash"), i % 3 ? QStringLiteral("01") : QStringLiteral("02"));
            row.insert(QStringLiteral("card_sign"), i % 3 ? QStringLiteral("K") : QStringLiteral("C"));
            row.insert(QStringLiteral("proval_num"), i % 3 ? QString() : QStringLiteral("12345678"));
            row.insert(QStringLiteral("proval_date"), i % 3 ? QString() : at);
            row.insert(QStringLiteral("proval_price"), QStringLiteral("15000"));
            row.insert(QStringLiteral("proval_count"), QStringLiteral("1"));
            row.insert(QStringLiteral("proval_company"), QStringLiteral("신한카드"));
            row.insert(QStringLiteral("addr1"), QStringLiteral("서울 강남구 역삼동"));
            row.insert(QStringLiteral("addr2"), QStringLiteral("123-4"));
            row.insert(QStringLiteral("addr3"), QStringLiteral("2층, 201호"));
            row.insert(QStringLiteral("twotime_saleno"), QString());
            row.insert(QStringLiteral("sawon"), QStringLiteral("김기사"));
            row.insert(QStringLiteral("sawon_tel"), QStringLiteral("010-1234-5678"));
            row.insert(QStringLiteral("distance"), QStringLiteral("1850"));
            row.insert(QStringLiteral("quick_part"), QStringLiteral("1"));
            row.insert(QStringLiteral("part_count"), QStringLiteral("1"));
            row.insert(QStringLiteral("part_money"), QStringLiteral("100"));
            // Every 40th row (i % 40 == 0) gets status "4", and all the others get "1".
            row.insert(QStringLiteral("status"), i % 40 ? QStringLiteral("1") : QStringLiteral("4"));
            rows.append(row);
            // Only the "02" rows get a card approval, under the same sale number. That is 50 a
            // day, or 4,500 in all.
            if (i % 3 == 0)
                cards.append(QJsonObject{{"provaldate", at}, {"provalnum", "12345678"}, {"provalprice", "15000"},
                                         {"provalcompany", "신한카드"}, {"canceldate", ""}, {"saleno", saleno}});
        }
    }
    // "records" carries the row count as a number.
    return QJsonDocument(QJsonObject{{"results", "1"}, {"records", rows.size()}, {"rows", rows}, {"rows_card", cards}})
        .toJson(QJsonDocument::Compact);
}

void BM_HistoryNinetyDays(benchmark::State &state) {
    // The reply is built once, outside the timed loop, so only decoding, model filling and
    // painting are measured.
    const QByteArray body = ReplyBody();
    CompletedListModel model;
    // The view sees the model through this proxy, which is given the model's totals-row role and
    // sort role.
    TotalsLastProxy proxy(CompletedListModel::TotalsRowRole, CompletedListModel::SortRole);
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    view.resize(1000, 600);
    // The view is shown at a fixed size, so each iteration's processEvents lays out and paints
    // real rows.
    view.show();
    DailyChart chart;
    for (auto _ : state) {
        history::CompletedPage page;
        history::ReadCompletedReply(body, true, page);
        // The chart's figures are taken from page.rows before the page is moved into the model.
        // After std::move the page's contents can no longer be relied on.
        chart.setFigures(history::DailyFigures(page.rows, kFirst, kFirst.addDays(kDays - 1)));
        model.setPage(std::move(page), true);
        // Layout and painting of the refilled view happen here, inside the timed iteration.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(model.rowCount());
    }
    // Both counters describe the last iteration's model and the single fixed reply. reply_MB uses
    // decimal megabytes.
    state.counters["rows"] = model.dataRowCount();
    state.counters["reply_MB"] = body.size() / 1e6;
}
BENCHMARK(BM_HistoryNinetyDays)->Unit(benchmark::kMillisecond);

// The reading alone: the reply's bytes decoded into rows, totals and card approvals.
void BM_HistoryRead(benchmark::State &state) {
    const QByteArray body = ReplyBody();
    for (auto _ : state) {
        history::CompletedPage page;
        history::ReadCompletedReply(body, true, page);
        benchmark::DoNotOptimize(page.rows.size());
    }
}
BENCHMARK(BM_HistoryRead)->Unit(benchmark::kMillisecond);

// Scrolling the full list a page at a time: the view paints only the visible rows.
void BM_HistoryScroll(benchmark::State &state) {
    history::CompletedPage page;
    // The reply is decoded and loaded once, so each iteration times only a scroll and a paint.
    history::ReadCompletedReply(ReplyBody(), true, page);
    CompletedListModel model;
    model.setPage(std::move(page), true);
    QTableView view;
    // Here the view is attached to the model directly, with no proxy between them.
    view.setModel(&model);
    view.resize(1000, 600);
    view.show();
    int row = 0;
    for (auto _ : state) {
        // The row advances 25 at a time and wraps at the row count. With 100 rows it visits 25,
        // 50, 75, 0 and then repeats.
        row = (row + 25) % model.rowCount();
        view.scrollTo(model.index(row, 1));
        // repaint() paints at once rather than queueing the paint, so the painting falls inside
        // the timed iteration.
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_HistoryScroll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Widgets are created, so the benchmarks run under a QApplication rather than a
    // QCoreApplication.
    return RunBenchmarks<QApplication>(argc, argv);
}
