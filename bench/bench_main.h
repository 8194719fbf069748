#pragma once
// The main of the benchmark programs that need a Qt application: the application (a
// widget one on the offscreen platform when widgets are measured), Google Benchmark's
// run, then the program's own clean-up while the application still exists.

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <type_traits>

template <typename Application>
int RunBenchmarks(int argc, char **argv, const std::function<void()> &cleanup = {}) {
    if constexpr (std::is_base_of_v<QApplication, Application>)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (cleanup)
        cleanup();
    return 0;
}
