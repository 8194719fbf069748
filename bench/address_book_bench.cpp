// The address book with 20,000 details over 40 areas: loading it from the tables into
// the panel (LoadAddressBook), and one consonant press or typed initials filtering the
// detail list and redrawing the detail grid.

#include "bench_main.h"
#include "addresses/address_book_panel.h"
#include "core/local_tables.h"
#include "core/local_query.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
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
        const QStringList dongs{QStringLiteral("역삼동"), QStringLiteral("삼성동"), QStringLiteral("대치동"),
                                QStringLiteral("개포동"), QStringLiteral("논현동"), QStringLiteral("신사동"),
                                QStringLiteral("청담동"), QStringLiteral("압구정동")};
        const QStringList brands{QStringLiteral("삼익"), QStringLiteral("현대"), QStringLiteral("한신"),
                                 QStringLiteral("대림"), QStringLiteral("우성"), QStringLiteral("롯데캐슬"),
                                 QStringLiteral("푸르지오"), QStringLiteral("래미안"), QStringLiteral("SK뷰"),
                                 QStringLiteral("쌍용"), QStringLiteral("꿈에그린"), QStringLiteral("주공")};
        const QStringList kinds{QStringLiteral("아파트"), QStringLiteral("빌라"), QStringLiteral("오피스텔"),
                                QStringLiteral("상가"), QStringLiteral("타워")};
        QSqlDatabase db = dmf->database();
        db.transaction();
        QSqlQuery q = dmf->query();
        for (int a = 0; a < kAreas; ++a)
            ExecLocalQuery(q,
                           QStringLiteral("INSERT INTO AddrMaster (code, sido, gugun, dong, ri, datatype, int1) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           QStringLiteral("Bench: "),
                           {QString::number(1000 + a), QStringLiteral("서울"), QStringLiteral("강남구"),
                            dongs[a % dongs.size()] + QString::number(a / dongs.size() + 1), QString(),
                            QStringLiteral("1"), a});
        for (int i = 0; i < kDetails; ++i)
            ExecLocalQuery(q,
                           QStringLiteral("INSERT INTO AddrDetail (code, dcode, daddr, dbunji, gno, dcho) "
                                          "VALUES (?, ?, ?, ?, ?, ?)"),
                           QStringLiteral("Bench: "),
                           {QStringLiteral("JU%1").arg(1000 + i % kAreas), QString::number(i),
                            brands[i % brands.size()] + kinds[(i / brands.size()) % kinds.size()] +
                                QString::number(101 + i % 30) + QStringLiteral("동"),
                            QString::number(100 + i % 900), QString::number(i % 4), QString()});
        db.commit();
        panel = std::make_unique<AddressBookPanel>();
        panel->resize(1200, 500);
        panel->LoadAddressBook(dmf->database());
        panel->grd_addrgroupClickCell(0); // the consonant buttons act on the detail grid
    }
};

// Made on first use and destroyed before the application object.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_LoadAddressBook(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.panel->LoadAddressBook(f.dmf->database()));
    state.counters["details"] = static_cast<double>(f.panel->book().details.size());
}
BENCHMARK(BM_LoadAddressBook)->Unit(benchmark::kMillisecond);

void BM_ConsonantPress(benchmark::State &state) {
    Fixture &f = fixture();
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
    Fixture &f = fixture();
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
