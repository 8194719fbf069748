// The customer-management window over 200,000 customers and 1,000,000 calls: the
// customer list to its first screen (load, first page, count, the grid painted), a
// phone search, the call lists of a day and of a year, and the export of every customer
// (CSV, and an Excel workbook with the memory it takes).

#include "bench_main.h"
#include "core/clock.h"
#include "core/local_query.h"
#include "core/local_tables.h"
#include "core/workbook_writer.h"
#include "customers/customer_management_dialog.h"
#include "ui_common/alert_window.h"
#include "ui_common/message_box.h"
#include "ui_common/save_file_chooser.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kCustomers = 200000;
constexpr int kCalls = 1000000;

// Every box answered at once, never shown.
class SilentBoxes : public MessageBoxPresenter {
public:
    // Answers every request with Ok, so any confirmation the dialog asks for counts as accepted
    // and never blocks a timed loop.
    int show(const MessageBoxRequest &) override { return QMessageBox::Ok; }
};

// Returns `path` whatever title or filter is asked for. It stays empty until a benchmark sets it.
class FixedFile : public SaveFileChooser {
public:
    QString path;
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, QString *) override {
        return path;
    }
};

struct Fixture {
    QTemporaryDir home;
    std::unique_ptr<LocalTables> dmf;
    SilentBoxes boxes;
    std::unique_ptr<EventAlertWindow> alert;
    // Starts from a null time and is set to the Korean evening of 2026-12-20 in the constructor.
    ManualClock clock{QDateTime()};
    FixedFile file;
    std::unique_ptr<CustomerManagementDialog> dialog;
    QTableView *memberGrid = nullptr;
    QTableView *callGrid = nullptr;

    // The dialog is destroyed while the silent presenter is still installed, and only then is the
    // global presenter cleared.
    ~Fixture() {
        dialog.reset();
        SetMessageBoxPresenter(nullptr);
    }

    Fixture() {
        qputenv("QUENBYPC_HOME", home.path().toUtf8());
        clock.setKoreanTime(QDateTime(QDate(2026, 12, 20), QTime(18, 0)));
        dmf = std::make_unique<LocalTables>();
        QSqlQuery q = dmf->query();
        // Customers numbered 1..N with scattered mobile numbers; calls over the year, one
        // in four from a number that is no customer's.
        ExecLocalQuery(q,
                       QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                      "INSERT INTO MEMBER (M_NO, M_TEL1, M_TEL2, M_ADDR1, M_ADDR2, M_ADDR3, M_MAPX, "
                                      "M_MAPY, M_BIGO, M_REGDATE) SELECT i, '010' || printf('%08d', (i * 7919) % "
                                      "100000000), '', '서울 강남구 역삼동', (i % 900) || '-' || (i % 7), '101동 ' || "
                                      "(i % 30) || '호', '311000', '552000', '벨 누르지 마세요', "
                                      "datetime('2025-01-01', '+' || ((i * 97) % 63072000) || ' seconds') FROM n"),
                       QStringLiteral("Bench: "), {kCustomers});
        // Calls are spread over 365 days from 2026-01-01. Every fourth call (i % 4 == 0) comes
        // from a 0209 number that no customer has. The rest use customer (i % N) + 1's mobile,
        // e.g. i = 1 gives customer 2, 010 + printf('%08d', 15838).
        const bool callsMade = ExecLocalQuery(
            q,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                           "INSERT INTO TELLIST (TL_TEL, TL_BLOCK, TL_LINE, TL_ADDR1, TL_ADDR2, TL_ADDR3, "
                           "TL_MAPX, TL_MAPY, TL_REGDATE) SELECT CASE WHEN i % 4 = 0 THEN '0209' || "
                           "printf('%07d', i % 10000000) ELSE '010' || printf('%08d', ((i % ?) + 1) * 7919 "
                           "% 100000000) END, '1', '1', '서울 강남구 역삼동', '12-3', '', '311000', "
                           "'552000', datetime('2026-01-01', '+' || ((i * 31) % 31536000) || ' seconds') "
                           "FROM n"),
            QStringLiteral("Bench: "), {kCalls, kCustomers});
        // Only the call insert is checked, and the process stops here because every call-list
        // figure depends on it.
        if (!callsMade)
            qFatal("calls: %s", qPrintable(q.lastError().text()));
        alert = std::make_unique<EventAlertWindow>(QStringLiteral("Alert"));
        SetMessageBoxPresenter(&boxes);
        dialog = std::make_unique<CustomerManagementDialog>(*dmf, *alert, clock, file, home.path());
        dialog->resize(1000, 700);
        // Shown so that grab() paints the grids at their real size.
        dialog->show();
        memberGrid = dialog->findChild<QTableView *>(QStringLiteral("grid_member1"));
        callGrid = dialog->findChild<QTableView *>(QStringLiteral("grid_tellist2"));
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &SharedFixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_MemberListFirstScreen(benchmark::State &state) {
    Fixture &f = SharedFixture();
    for (auto _ : state) {
        // An empty filter lists every customer.
        f.dialog->LoadMemberList(QString());
        benchmark::DoNotOptimize(f.memberGrid->grab()); // the grid's first paint reads its rows
    }
    // Reports the model's row count after the last paint next to the full customer total.
    state.counters["rows_read"] = f.memberGrid->model()->rowCount();
    state.counters["customers"] = kCustomers;
}
BENCHMARK(BM_MemberListFirstScreen)->Unit(benchmark::kMillisecond);

void BM_MemberSearch(benchmark::State &state) {
    Fixture &f = SharedFixture();
    for (auto _ : state) {
        f.dialog->LoadMemberList(QStringLiteral("1234"));
        benchmark::DoNotOptimize(f.memberGrid->grab());
    }
    // The count label's thousands separators are dropped first, so "12,345" becomes 12345.
    state.counters["found"] =
        f.dialog->findChild<QLabel *>(QStringLiteral("lbl_count1"))->text().remove(',').toDouble();
}
BENCHMARK(BM_MemberSearch)->Unit(benchmark::kMillisecond);

void BM_MemberSearchRare(benchmark::State &state) {
    Fixture &f = SharedFixture();
    for (auto _ : state) {
        // Runs the same search path with a longer number, for comparison with the "1234" search.
        f.dialog->LoadMemberList(QStringLiteral("99999999"));
        benchmark::DoNotOptimize(f.memberGrid->grab());
    }
    state.counters["found"] =
        f.dialog->findChild<QLabel *>(QStringLiteral("lbl_count1"))->text().remove(',').toDouble();
}
BENCHMARK(BM_MemberSearchRare)->Unit(benchmark::kMillisecond);

void CallList(benchmark::State &state, const QDate &first) {
    Fixture &f = SharedFixture();
    // The two date edits bound the call list. This one is the first day and the next is the last,
    // 2026-12-20, so the year case covers nearly every seeded call.
    f.dialog->findChild<QDateEdit *>(QStringLiteral("dtp_date2_1"))->setDate(first);
    f.dialog->findChild<QDateEdit *>(QStringLiteral("dtp_date2_2"))->setDate(QDate(2026, 12, 20));
    for (auto _ : state) {
        f.dialog->LoadCallList(QString());
        benchmark::DoNotOptimize(f.callGrid->grab());
    }
    state.counters["calls"] =
        f.dialog->findChild<QLabel *>(QStringLiteral("lbl_count2"))->text().remove(',').toDouble();
}

void BM_CallListOneDay(benchmark::State &state) {
    CallList(state, QDate(2026, 12, 20));
}
BENCHMARK(BM_CallListOneDay)->Unit(benchmark::kMillisecond);

void BM_CallListWholeYear(benchmark::State &state) {
    CallList(state, QDate(2026, 1, 1));
}
BENCHMARK(BM_CallListWholeYear)->Unit(benchmark::kMillisecond);

void BM_ExportAllCustomers(benchmark::State &state) {
    Fixture &f = SharedFixture();
    f.dialog->LoadMemberList(QString());
    // FixedFile hands this path to the export, so all three iterations overwrite the same CSV.
    f.file.path = f.home.filePath(QStringLiteral("export.csv"));
    auto *excel = f.dialog->findChild<QPushButton *>(QStringLiteral("btn_excel1"));
    for (auto _ : state)
        excel->click();
    // Checked once after the loop. A missing file makes the whole run an error instead of
    // reporting a size.
    if (!QFileInfo::exists(f.file.path)) {
        state.SkipWithError("the workbook was not written");
        return;
    }
    state.counters["bytes"] = QFileInfo(f.file.path).size();
}
BENCHMARK(BM_ExportAllCustomers)->Unit(benchmark::kMillisecond)->Iterations(3);

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:").
qint64 StatusKb(const char *field) {
    // Reads a line such as "VmRSS:   123456 kB": the text after the field name is trimmed and
    // split on spaces, which gives 123456. Returns -1 if the file cannot be opened or the field is
    // absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Every customer to an Excel workbook, and the memory that costs above what the process held
// before: the peak resident size is reset before each export (clear_refs) and read after it.
void BM_ExportAllCustomersWorkbook(benchmark::State &state) {
    Fixture &f = SharedFixture();
    // The workbook module as the build writes it, beside the program.
    SetWorkbookModuleFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/quenbypc-workbook.so"));
    f.dialog->LoadMemberList(QString());
    f.file.path = f.home.filePath(QStringLiteral("export.xlsx"));
    auto *excel = f.dialog->findChild<QPushButton *>(QStringLiteral("btn_excel1"));
    qint64 extraKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Resetting the peak and reading the baseline both happen with timing paused, so only the
        // click is measured.
        QFile peak(QStringLiteral("/proc/self/clear_refs"));
        if (peak.open(QIODevice::WriteOnly))
            peak.write("5"); // the peak resident size starts again from the present one
        peak.close();
        const qint64 before = StatusKb("VmRSS:");
        state.ResumeTiming();
        excel->click();
        state.PauseTiming();
        // Keeps the largest peak above the baseline over the three exports, in kB.
        extraKb = std::max(extraKb, StatusKb("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["bytes"] = QFileInfo(f.file.path).size();
    state.counters["extra_peak_MB"] = static_cast<double>(extraKb) / 1024.0;
}
BENCHMARK(BM_ExportAllCustomersWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The fixture's widgets are destroyed in the clean-up, while the QApplication still exists.
int main(int argc, char **argv) {
    return RunBenchmarks<QApplication>(argc, argv, [] { g_fixture.reset(); });
}
