// Playback pacing, with a card that does nothing and the window shown under
// the offscreen platform.
//
// FramePeriod: a movie of BENCH_PLAYBACK_FRAMES frames (50) of 5 ms plays
// from frame 0. What a frame takes beyond its duration is set against the
// floor of its 36 one-millisecond waits (ratio_to_36ms), with both display
// options on and both off. Targets: at most 1.15 on, 1.08 off.
//
// CpuDuringFrameWait: one frame of BENCH_FRAME_WAIT_MS (2000) ms. The
// process's CPU time over the wall time from the frame's last card call to
// the run's end (cpu_percent), with the refresh timer stopped and running.
// Target: at most 2 %.
//
// ShortWait: PumpWait(1) alone, the floor each of the 36 waits rests on.
//
// PlayPlaylistPeriod: "Play Playlist" on a playlist of one movie of
// BENCH_PLAYLIST_FRAMES frames (30) of 10 ms, with the refresh timer running
// as in the program, with both display options on and both off, each with the
// "Matrix" window hidden and shown. Meant for a real X server (xvfb.sh beside
// this file), where painting costs what it costs on a desktop. Targets: at
// most 1.10 on, 1.08 off, with or without the matrix window. cpu_ms_per_run
// is the process's CPU time per run of the playlist.

#include <time.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "../TargetReporter.h"
#include "BenchPlayer.h"
#include "WindowBenchmarks.h"
#include "player/PumpWait.h"

namespace {

using bench::kFrameDurationMs;
using bench::kPlaylistFrameMs;

constexpr double kShortWaitsMs = 36;

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bench::BenchPlayer* running = nullptr;

void FramePeriod(benchmark::State& state) {
    Unit1::TForm1& form = *running->form;
    const bool shown = state.range(0) != 0;
    form.CheckBox1->setChecked(shown);
    form.CheckBox2->setChecked(shown);
    form.Timer1->stop();
    form.XMLDocument1.LoadFile("frames.xml");
    const int frames = Unit1::Movie->Get_Frame()->GetCount();
    double wallS = 0;
    for (auto _ : state) {
        const double start = Seconds(CLOCK_MONOTONIC);
        if (!running->Play()) {
            state.SkipWithError("the run failed");
            break;
        }
        wallS += Seconds(CLOCK_MONOTONIC) - start;
    }
    if (state.error_occurred()) return;
    const double frameMs = wallS * 1000 / static_cast<double>(state.iterations() * frames);
    state.counters["frame_ms"] = frameMs;
    state.counters["ratio_to_36ms"] = (frameMs - kFrameDurationMs) / kShortWaitsMs;
}
BENCHMARK(FramePeriod)->ArgName("display")->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void CpuDuringFrameWait(benchmark::State& state) {
    Unit1::TForm1& form = *running->form;
    if (state.range(0)) form.Timer1->start();
    else form.Timer1->stop();
    form.XMLDocument1.LoadFile("wait.xml");
    double cpuAtEnd = 0, wallAtEnd = 0, cpuS = 0, wallS = 0;
    running->card.atFrameEnd = [&] {
        cpuAtEnd = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        wallAtEnd = Seconds(CLOCK_MONOTONIC);
    };
    for (auto _ : state) {
        if (!running->Play()) {
            state.SkipWithError("the run failed");
            break;
        }
        cpuS += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuAtEnd;
        wallS += Seconds(CLOCK_MONOTONIC) - wallAtEnd;
    }
    running->card.atFrameEnd = nullptr;
    form.Timer1->stop();
    if (state.error_occurred()) return;
    state.counters["wait_ms"] = wallS * 1000 / static_cast<double>(state.iterations());
    state.counters["cpu_percent"] = 100 * cpuS / wallS;
}
BENCHMARK(CpuDuringFrameWait)
    ->ArgName("refresh_timer")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// round.xml alone makes the playlist from here on.
void PlayPlaylistPeriod(benchmark::State& state) {
    Unit1::TForm1& form = *running->form;
    running->PrepareRounds(state.range(0) != 0, state.range(1) != 0);
    double wallS = 0, cpuS = 0;
    int frames = 0;
    for (auto _ : state) {
        const double start = Seconds(CLOCK_MONOTONIC), cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
        const int played = running->PlayRound();
        wallS += Seconds(CLOCK_MONOTONIC) - start;
        cpuS += Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        frames += played;
        if (played == 0) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    form.Timer1->stop();
    running->matrix->hide();
    if (state.error_occurred()) return;
    const double frameMs = wallS * 1000 / frames;
    state.counters["frame_ms"] = frameMs;
    state.counters["ratio_to_36ms"] = (frameMs - kPlaylistFrameMs) / kShortWaitsMs;
    state.counters["cpu_ms_per_run"] = cpuS * 1000 / static_cast<double>(state.iterations());
    state.counters["awake_stretch_us"] = std::chrono::duration<double, std::micro>(Unit1::AwakeStretch()).count();
}
BENCHMARK(PlayPlaylistPeriod)
    ->ArgNames({"display", "matrix"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ShortWait(benchmark::State& state) {
    for (auto _ : state) Unit1::PumpWait(1);
}
BENCHMARK(ShortWait)->Iterations(2000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWindowBenchmarks(argc, argv, [] {
        bench::BenchPlayer shown;
        running = &shown;
        bench::TargetReporter reporter(false);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        running = nullptr;
        reporter.CounterAtMost("FramePeriod/display:1", "ratio_to_36ms", 1.15);
        reporter.CounterAtMost("FramePeriod/display:0", "ratio_to_36ms", 1.08);
        reporter.CounterAtMost("CpuDuringFrameWait/refresh_timer:0", "cpu_percent", 2);
        reporter.CounterAtMost("CpuDuringFrameWait/refresh_timer:1", "cpu_percent", 2);
        for (const char* matrix : {"0", "1"}) {
            reporter.CounterAtMost(std::string("PlayPlaylistPeriod/display:1/matrix:") + matrix, "ratio_to_36ms", 1.10);
            reporter.CounterAtMost(std::string("PlayPlaylistPeriod/display:0/matrix:") + matrix, "ratio_to_36ms", 1.08);
        }
        const int code = reporter.Finish();
        return shown.reports.shown.empty() ? code : 1;
    });
}
