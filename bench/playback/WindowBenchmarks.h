#pragma once
// The start the window benchmarks share: the offscreen platform unless
// QT_QPA_PLATFORM names another (xvfb.sh sets xcb), one QApplication, and
// Benchmark's own command-line options.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// `run` runs the registered benchmarks inside the application and gives the
// exit code; an option Benchmark does not know ends the program with 1.
inline int RunWindowBenchmarks(int argc, char** argv, const std::function<int()>& run) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const int code = run();
    benchmark::Shutdown();
    return code;
}

}  // namespace bench
