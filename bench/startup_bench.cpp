// Start-up of the program on the offscreen platform: from process start to the login
// timer armed (the main window shown and activated) and to the login window on screen,
// with the peak resident memory at that point. The login window comes one tick of the
// 1000 ms login timer after the first stage. The program's own part is the whole less
// the timer's real wait (from armed to its time up, as the program reports both): the
// system lets such a timer fire up to a twentieth early or late, so taking a fixed
// 1000 ms off would add or hide up to 50 ms of the program's work.

#include "bench_main.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString ProgramPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../src/app/quenbypc");
}

void BM_StartToLoginWindow(benchmark::State &state) {
    double armedMs = 0, timerMs = 0, loginMs = 0, peakKb = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        // A configured store (no server answers there): the start goes to the login window,
        // not to the first-start window.
        QFile conf(home.filePath(QStringLiteral("quenbypc.conf")));
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write("[hosts]\norder=127.0.0.1\n[endpoints]\norder.80=127.0.0.1:9\n") < 0) {
            state.SkipWithError("cannot write the configuration");
            return;
        }
        conf.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUENBYPC_HOME"), home.path());
        env.insert(QStringLiteral("QUENBYPC_STARTUP_PROBE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(ProgramPath(), {});
        double armed = -1, timer = -1;
        bool done = false;
        while (!done && p.waitForReadyRead(10000)) {
            while (p.canReadLine()) {
                const QList<QByteArray> f = p.readLine().trimmed().split(' ');
                if (f.value(0) != "startup-probe")
                    continue;
                const double at = static_cast<double>(t.nsecsElapsed()) / 1e6;
                if (f.value(1) == "armed") {
                    armed = at;
                } else if (f.value(1) == "timer") {
                    timer = at;
                } else if (f.value(1) == "login") {
                    done = true;
                    if (armed < 0 || timer < armed) {
                        state.SkipWithError("the program did not report the login timer's stages");
                        return;
                    }
                    armedMs += armed;
                    timerMs += timer;
                    loginMs += at;
                    peakKb += f.value(2).toDouble();
                }
            }
        }
        p.waitForFinished(5000);
        if (!done) {
            state.SkipWithError("the program did not report the login window");
            return;
        }
        ++runs;
    }
    state.counters["armed_ms"] = armedMs / runs;
    state.counters["login_window_ms"] = loginMs / runs;
    state.counters["timer_wait_ms"] = (timerMs - armedMs) / runs;
    state.counters["own_part_ms"] = (armedMs + loginMs - timerMs) / runs;
    state.counters["peak_rss_MB"] = peakKb / runs / 1024.0;
}
BENCHMARK(BM_StartToLoginWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    return RunBenchmarks<QCoreApplication>(argc, argv);
}
