// A frame's time when the card takes one report per service interval, as a
// full-speed bus serves its interrupt OUT endpoint: the player's own playback
// (the window under the offscreen platform, displays on, the refresh timer
// running, as at start) through libk8055d.so and the real libusb to a card
// on umockdev's emulated bus that completes each report at the next slot of
// its polling interval. Runs under umockdev-wrapper.
//
// FrameOnPacedCard: BENCH_PACED_FRAMES frames (5) of 20 ms on a card polled
// every 1, 2, 4, 8 or 10 ms. A frame is 108 reports (18 columns of 6: the
// column, the strobe up on channels 1 and 2, down on 1 and 2, all off), one
// a slot, so a frame takes 108 x interval + its duration: the floor (less up
// to one interval, as the wait for the next frame's first slot overlaps the
// duration). Reported: frame_ms, floor_ms, and over_floor_percent, what the
// program adds to the floor. Target: at most 5 %. On a card polled every
// 1 ms the column's two 1 ms waits each end after the next slot has gone,
// which costs 36 slots a frame: a third over the floor by design.

#include <time.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "../EnvironmentCount.h"
#include "../TargetReporter.h"
#include "../playback/WindowBenchmarks.h"
#include "EmulatedCards.h"
#include "card/CardLibrary.h"
#include "k8055d.h"
#include "player/Unit1.h"
#include "support/FixtureXml.h"
#include "support/RecordingReports.h"
#include "support/TempFolder.h"

namespace {

constexpr int kReportsPerFrame = 18 * 6;
constexpr int kFrameDurationMs = 20;
constexpr int kIntervalsMs[] = {1, 2, 4, 8, 10};

// The card library linked into this program, through the player's interface.
class LinkedCardLibrary final : public card::CardLibrary {
public:
    int OpenDevice(int address) override { return ::OpenDevice(address); }
    void WriteAllDigital(int word) override { ::WriteAllDigital(word); }
    void OutputAnalogChannel(int channel, int level) override { ::OutputAnalogChannel(channel, level); }
};

// A movie of `frames` frames whose rows are all on and all off by turns.
std::string MovieXml(int frames) {
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f)
        for (int k = 0; k < 8; ++k)
            rows[static_cast<std::size_t>(f)].push_back(std::string(18, (f + k) % 2 ? '1' : '0'));
    return testsupport::MovieXml(rows, kFrameDurationMs, "bench");
}

double Seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window as the program shows it, in a working folder of its own, with
// the movie loaded by its first tick.
struct Player {
    testsupport::TempFolder folder;
    LinkedCardLibrary card;
    testsupport::RecordingReports reports;
    std::unique_ptr<Unit1::TForm1> form;
    int frames = bench::CountFromEnvironment("BENCH_PACED_FRAMES", 5);

    Player() {
        folder.Write("frames.xml", MovieXml(frames));
        folder.Write("playlist.xml", testsupport::PlaylistXml("bench", {{"f", "frames.xml", "0"}}));
        folder.Enter();
        form = std::make_unique<Unit1::TForm1>(card, &reports);
        form->Timer1Timer();
        form->show();
    }
};

Player* running = nullptr;

// The reports among the card's log lines, and whether any other line came.
bool OnlyReports(const std::vector<std::string>& log, std::int64_t& reports) {
    for (const auto& line : log) {
        if (line.find(": 05 ") == std::string::npos) return false;
        ++reports;
    }
    return true;
}

void FrameOnPacedCard(benchmark::State& state) {
    try {
        // One bus for every run, made before the library's first call: the
        // library holds the card open until the program ends, and a handle to
        // a device of a bus gone would wait for it forever.
        static usbtest::EmulatedCards bus;
        static int plugged = 0;
        const int intervalMs = static_cast<int>(state.range(0));
        if (plugged++ > 0) bus.Unplug(0);
        bus.Plug(0, {.intervalMs = intervalMs, .paced = true});
        Unit1::TForm1& form = *running->form;
        form.Button3Click();
        if (form.Label1->text() != "Card 0 connected") {
            state.SkipWithError("the emulated card did not open");
            return;
        }
        bus.TakeLog();
        double wallS = 0;
        std::int64_t reports = 0;
        bool clean = true;
        for (auto _ : state) {
            form.Edit9->setText("0");
            // Starts the run just after a slot, as every frame after the first does.
            running->card.WriteAllDigital(0);
            const double start = Seconds();
            form.PlayMovie();
            wallS += Seconds() - start;
            clean = OnlyReports(bus.TakeLog(), reports) && clean;
        }
        const std::int64_t frames = state.iterations() * running->frames;
        if (!running->reports.shown.empty()) return state.SkipWithError("the run failed");
        if (!clean || reports != frames * kReportsPerFrame + state.iterations())
            return state.SkipWithError("not every report reached the card, or one was not taken");
        const double frameMs = wallS * 1000 / static_cast<double>(frames);
        const double floorMs = kReportsPerFrame * intervalMs + kFrameDurationMs;
        if (frameMs < kReportsPerFrame * intervalMs)
            return state.SkipWithError("faster than the bus allows: not paced");
        state.counters["frame_ms"] = frameMs;
        state.counters["floor_ms"] = floorMs;
        state.counters["over_floor_percent"] = 100 * (frameMs / floorMs - 1);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(FrameOnPacedCard)
    ->ArgName("interval_ms")
    ->Arg(kIntervalsMs[0])
    ->Arg(kIntervalsMs[1])
    ->Arg(kIntervalsMs[2])
    ->Arg(kIntervalsMs[3])
    ->Arg(kIntervalsMs[4])
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWindowBenchmarks(argc, argv, [] {
        Player player;
        running = &player;
        bench::TargetReporter reporter(true);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        running = nullptr;
        for (const int intervalMs : kIntervalsMs)
            reporter.CounterAtMost("FrameOnPacedCard/interval_ms:" + std::to_string(intervalMs), "over_floor_percent",
                                   5);
        return reporter.Finish();
    });
}
