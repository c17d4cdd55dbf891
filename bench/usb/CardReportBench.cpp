// The time one report takes from WriteAllDigital through libk8055d.so and the
// real libusb to a card on umockdev's emulated USB bus: the cost of the
// library and of the usbdevfs calls it makes, without a real bus's wait for
// the endpoint's service slot. Runs under umockdev-wrapper.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "../TargetReporter.h"
#include "EmulatedCards.h"
#include "k8055d.h"

namespace {

// The reports among the card's log lines ("0: 05 ...").
std::int64_t Reports(const std::vector<std::string>& log) {
    std::int64_t reports = 0;
    for (const auto& line : log) reports += line.starts_with("0: 05 ");
    return reports;
}

void ReportToEmulatedCard(benchmark::State& state) {
    try {
        // One bus for every run: the library holds the card open across runs,
        // and a handle to a device of a bus gone would wait for it forever.
        static usbtest::EmulatedCards bus;
        static const bool plugged = (bus.Plug(0), true);
        bus.TakeLog();
        if (!plugged || OpenDevice(0) != 0) {
            state.SkipWithError("the emulated card did not open");
            return;
        }
        std::int64_t written = 0;
        std::int64_t arrived = 0;
        for (auto _ : state) {
            WriteAllDigital(static_cast<int>(++written & 0xFF));
            // The card's log would grow with every report; emptied now and then.
            if (written % 4096 == 0) arrived += Reports(bus.TakeLog());
        }
        arrived += Reports(bus.TakeLog());
        if (arrived != written) state.SkipWithError("not every report reached the card");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(ReportToEmulatedCard)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::TargetReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int code = reporter.Finish();
    benchmark::Shutdown();
    return code;
}
