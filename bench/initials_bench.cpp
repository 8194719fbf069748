// Initial consonants and the consonant-key match over a realistic address book of
// 50,000 building names: one pass computes every name's initials and tests every name
// against a consonant key, as a press of a consonant button does.

#include "addresses/hangul.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

QStringList BuildingNames(int count) {
    const QStringList brands = {
        QStringLiteral("삼익"), QStringLiteral("현대"), QStringLiteral("한신"),
        QStringLiteral("대림"), QStringLiteral("우성"), QStringLiteral("롯데캐슬"),
        QStringLiteral("e편한세상"), QStringLiteral("푸르지오"), QStringLiteral("래미안"),
        QStringLiteral("SK뷰"), QStringLiteral("쌍용스윗닷홈"), QStringLiteral("꿈에그린"),
        QStringLiteral("중흥S클래스"), QStringLiteral("주공"), QStringLiteral("벽산블루밍"),
        QStringLiteral("코오롱하늘채"), QStringLiteral("GS자이"), QStringLiteral("동아"),
        QStringLiteral("극동"), QStringLiteral("신동아파밀리에"), QStringLiteral("행복한"),
        QStringLiteral("청구"), QStringLiteral("태영데시앙"), QStringLiteral("한라비발디")};
    const QStringList kinds = {
        QStringLiteral("아파트"), QStringLiteral("빌라"), QStringLiteral("오피스텔"),
        QStringLiteral("상가"), QStringLiteral("타워"), QStringLiteral("맨션"),
        QStringLiteral("연립"), QStringLiteral("프라자"), QStringLiteral("메디컬센터")};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The brand changes with every name, and the kind moves on once per full round of the 24
        // brands. That gives 216 brand and kind pairs. For example, i = 25 gives brands[1],
        // kinds[1] and number 126.
        const QString &brand = brands.at(i % brands.size());
        const QString &kind = kinds.at((i / brands.size()) % kinds.size());
        // The building number runs from 101 to 140 (101 + i % 40), followed by the 동 suffix.
        names << brand + kind + QLatin1Char(' ') + QString::number(101 + i % 40) +
                     QStringLiteral("동");
    }
    return names;
}

void BM_InitialsAndConsonantMatch(benchmark::State &state) {
    const QStringList names = BuildingNames(50000);
    // The key is a single initial consonant, as one press of a consonant button enters.
    const QString key = QStringLiteral("ㅅ");
    for (auto _ : state) {
        qsizetype letters = 0;
        int matches = 0;
        for (const QString &name : names) {
            // The initials' lengths are summed, and the sum is handed to DoNotOptimize so the
            // compiler cannot drop the work.
            letters += HangulSyllable::Initials(name).size();
            matches += MatchesInitials(name, key);
        }
        benchmark::DoNotOptimize(letters);
        benchmark::DoNotOptimize(matches);
    }
    // One item is one name per iteration, so the rate is names per second.
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_InitialsAndConsonantMatch)->Unit(benchmark::kMillisecond);

// This pass runs only the key match, with a different consonant, and computes no initials of its
// own. Comparing it with the benchmark above shows what the Initials calls add.
void BM_ConsonantMatchOnly(benchmark::State &state) {
    const QStringList names = BuildingNames(50000);
    const QString key = QStringLiteral("ㅎ");
    for (auto _ : state) {
        int matches = 0;
        for (const QString &name : names)
            matches += MatchesInitials(name, key);
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ConsonantMatchOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
