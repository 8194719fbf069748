// The map from the option on at login to the page loaded and the store marked, against
// agency-sim's map page: the time (the browser engine's start included) and the memory the
// engine adds (the program and the engine's processes together, resident and proportional
// set sizes, and how much of the resident memory is the engine's library itself, mapped
// in each of its processes). Each run is a fresh process, since the engine starts once per
// process; the benchmark starts itself again in its child mode for every iteration.

#include "addresses/geo_conv.h"
#include "addresses/map_panel.h"
#include "bench_main.h"
#include "map/webengine_map_view.h"
#include "support/sim_harness.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

const char *kChildUrl = "QUENBYPC_MAP_BENCH_URL";

// A field of a /proc status-like file, in kB; 0 when missing.
qint64 ProcKb(const QString &file, const QByteArray &field) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// This process and every process below it (the engine's zygote and renderers).
QList<int> ProcessTree() {
    QMap<int, int> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parentOf[pid] = rest.value(1).toInt();
    }
    QList<int> tree{int(getpid())};
    for (bool grew = true; grew;) {
        grew = false;
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it)
            if (tree.contains(it.value()) && !tree.contains(it.key())) {
                tree << it.key();
                grew = true;
            }
    }
    return tree;
}

// The resident kB of a process's mappings of the library whose file name starts with
// `library`.
qint64 LibraryRssKb(int pid, const QByteArray &library) {
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 kb = 0;
    bool inLibrary = false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0).contains('-') && !fields.value(0).endsWith(':'))
            inLibrary = fields.size() > 5 && fields.last().mid(fields.last().lastIndexOf('/') + 1).startsWith(library);
        else if (inLibrary && fields.value(0) == "Rss:")
            kb += fields.value(1).toLongLong();
    }
    return kb;
}

struct Memory {
    qint64 rssKb = 0, pssKb = 0, engineLibraryKb = 0;
};
Memory TreeMemory() {
    Memory m;
    for (int pid : ProcessTree()) {
        m.rssKb += ProcKb(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:");
        m.pssKb += ProcKb(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss:");
        m.engineLibraryKb += LibraryRssKb(pid, "libQt6WebEngineCore.so");
    }
    return m;
}

template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The child: one map panel, the option on, the page loaded and the store marked.
int RunChild(const QUrl &page) {
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "map_bench";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const GeoConverter::Point store = GeoConverter::GeoToTm128().Convert(37.5010, 127.0363);

    const Memory before = TreeMemory();
    QElapsedTimer t;
    t.start();
    MapPanel panel;
    auto owned = std::make_unique<WebEngineMapView>();
    WebEngineMapView *view = owned.get();
    panel.setView(std::move(owned));
    panel.resize(300, 230);
    panel.show();
    panel.setPageUrl(page);
    panel.setStorePosition(QString::number(store.x, 'f', 2), QString::number(store.y, 'f', 2));
    panel.setMapEnabled(true);
    panel.ShowMapPanel(true);
    panel.MarkStoreAndCentre();
    bool marked = false;
    bool asking = false;
    const bool done = WaitFor([&] {
        if (!marked && !asking && view->pageLoaded()) {
            asking = true;
            QCoro::connect(view->evaluate(QStringLiteral("markerAt('0') !== null")), view, [&](const QVariant &v) {
                marked = v.toBool();
                asking = false;
            });
        }
        return marked;
    }, 30000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!done)
        return 2;
    const Memory after = TreeMemory();
    printf("map-bench %.1f %lld %lld %lld %lld\n", ms, after.rssKb - before.rssKb, after.pssKb - before.pssKb,
           after.rssKb, after.engineLibraryKb - before.engineLibraryKb);
    fflush(stdout);
    return 0;
}

void BM_MapOnToStoreMarked(benchmark::State &state) {
    // agency-sim sits in the build folder's sim/, one level above the benchmarks.
    if (qEnvironmentVariableIsEmpty("QUENBYPC_BUILD_DIR"))
        qputenv("QUENBYPC_BUILD_DIR", QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath().toLocal8Bit());
    SimProcess sim;
    if (!sim.start()) {
        state.SkipWithError("agency-sim did not start");
        return;
    }
    const QString page = QStringLiteral("http://127.0.0.1:%1/api/daum/dmap.html").arg(sim.httpPort);
    double ms = 0, rssMb = 0, pssMb = 0, totalMb = 0, libraryMb = 0;
    int runs = 0;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildUrl), page);
        if (geteuid() == 0)
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            state.SkipWithError("the map page was not loaded and marked within 30 s");
            return;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.trimmed().split(' ');
            if (f.value(0) != "map-bench")
                continue;
            ms += f.value(1).toDouble();
            rssMb += f.value(2).toDouble() / 1024.0;
            pssMb += f.value(3).toDouble() / 1024.0;
            totalMb += f.value(4).toDouble() / 1024.0;
            libraryMb += f.value(5).toDouble() / 1024.0;
            ++runs;
        }
    }
    sim.stop();
    if (runs == 0) {
        state.SkipWithError("no figures from the child");
        return;
    }
    state.counters["to_store_marked_ms"] = ms / runs;
    state.counters["engine_added_rss_MB"] = rssMb / runs;
    state.counters["engine_added_pss_MB"] = pssMb / runs;
    state.counters["total_rss_MB"] = totalMb / runs;
    // Of engine_added_rss_MB, the engine's library's own pages, counted once in each process
    // that maps it (the program and the page process).
    state.counters["engine_library_rss_MB"] = libraryMb / runs;
}
BENCHMARK(BM_MapOnToStoreMarked)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    const QByteArray page = qgetenv(kChildUrl);
    if (!page.isEmpty())
        return RunChild(QUrl(QString::fromUtf8(page)));
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
