// Resident memory over many movie loads, as a player left running for weeks
// opens movie after movie: the window loads one small movie again and again,
// first BENCH_WARMUP_LOADS (5000) times, so that everything bounded has
// reached its bound, then BENCH_MOVIE_LOADS (5000) times more. The info memo
// is full (10,000 lines) long before 2000 loads, but the heap behind it still
// grows by about half a megabyte in all until some 4000 loads, then stays put
// (measured at 4000 and 8000 warm-up loads). Reported: the
// process's VmRSS before and after those loads, and the growth per load
// (kb_per_load), and the same for the bytes the heap has handed out and not
// got back (heap_kb_per_load), which leaves out what the allocator keeps in
// reserve. Target: flat, well below 0.1 kB per load.

#include <malloc.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "../EnvironmentCount.h"
#include "../ResidentMemory.h"
#include "../TargetReporter.h"
#include "WindowBenchmarks.h"
#include "player/Unit1.h"
#include "support/FixtureXml.h"
#include "support/RecordingCard.h"
#include "support/RecordingReports.h"
#include "support/TempFolder.h"

namespace {

long HeapInUseKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

void MovieLoads(benchmark::State& state) {
    testsupport::TempFolder folder;
    folder.Write("m.xml",
                 "<blm width=\"18\" height=\"8\" bits=\"1\" channels=\"1\"><header><title>A title of some length"
                 "</title><description>A description</description><creator/><author/><email/><loop/>"
                 "<duration>0</duration></header><frame duration=\"5\"><row>000000000000000000</row></frame></blm>");
    folder.Write("playlist.xml", testsupport::PlaylistXml("bench", {{"m", "m.xml", "0"}}));
    folder.Enter();
    testsupport::RecordingCard card;
    testsupport::RecordingReports reports;
    Unit1::TForm1 form(card, &reports);
    form.Timer1->stop();
    form.show();
    const int warmup = bench::CountFromEnvironment("BENCH_WARMUP_LOADS", 5000);
    const int loads = bench::CountFromEnvironment("BENCH_MOVIE_LOADS", 5000);
    long before = 0, after = 0, heapBefore = 0, heapAfter = 0;
    for (auto _ : state) {
        for (int i = 0; i < warmup; ++i) form.XMLDocument1.LoadFile("m.xml");
        QApplication::processEvents();
        before = bench::VmRssKb();
        heapBefore = HeapInUseKb();
        for (int i = 0; i < loads; ++i) form.XMLDocument1.LoadFile("m.xml");
        QApplication::processEvents();
        after = bench::VmRssKb();
        heapAfter = HeapInUseKb();
    }
    if (!reports.shown.empty()) state.SkipWithError("a load failed");
    state.counters["rss_before_kb"] = static_cast<double>(before);
    state.counters["rss_after_kb"] = static_cast<double>(after);
    state.counters["kb_per_load"] = static_cast<double>(after - before) / loads;
    state.counters["heap_kb_per_load"] = static_cast<double>(heapAfter - heapBefore) / loads;
    state.counters["memo_lines"] = Unit1::MemoLines(form.Memo1).size();
}
BENCHMARK(MovieLoads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWindowBenchmarks(argc, argv, [] {
        bench::TargetReporter reporter(false);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.CounterAtMost("MovieLoads", "kb_per_load", 0.1);
        reporter.CounterAtMost("MovieLoads", "heap_kb_per_load", 0.1);
        return reporter.Finish();
    });
}
