// Benchmarks of the document views on large generated files: the row reads of
// playback at the first and the last frame, opening and listing a playlist
// against plain pugixml, and the memory a loaded movie holds against plain
// pugixml. BENCH_MOVIE_FRAMES and BENCH_PLAYLIST_ENTRIES shrink the files for
// smoke runs. Each target, met or missed, is printed at the end.

#include <malloc.h>

#include <string>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "EnvironmentCount.h"
#include "GeneratedFiles.h"
#include "ResidentMemory.h"
#include "TargetReporter.h"
#include "documents/movie.h"
#include "documents/playlist.h"
#include "support/TempFolder.h"

namespace {

// Playback reads the 8 rows once for the display and once per column.
constexpr int kRowReadsPerFrame = 8 + 18 * 8;

struct Inputs {
    std::string movie;
    std::string playlist;
};

// Like playback, every read goes through the root view, the frame list and
// the frame afresh.
void FrameRowReads(benchmark::State& state, const Inputs& in, int frame) {
    xml::TXMLDocument document;
    document.LoadFile(in.movie);
    const auto Movie = movie::GetBlm(document);
    // The frame index is built on the first access after a load; that cost
    // belongs to the load, not to whichever frame comes first.
    Movie->Get_Frame()->Get_Item(frame);
    for (auto _ : state) {
        for (int k = 0; k < kRowReadsPerFrame; ++k) {
            std::string row = Movie->Get_Frame()->Get_Item(frame)->Get_Row(k % 8);
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRowReadsPerFrame);
}

// The count is read again before every entry, as the listing loop does.
void OpenAndListPlaylist(benchmark::State& state, const Inputs& in) {
    for (auto _ : state) {
        xml::TXMLDocument document;
        document.LoadFile(in.playlist);
        const auto Playlist = playlist::GetPlaylist(document);
        std::string name = Playlist->Get_Header()->Get_Name();
        benchmark::DoNotOptimize(name);
        for (int i = 0; i < Playlist->Get_Ani()->GetCount(); ++i) {
            std::string entry = Playlist->Get_Ani()->Get_Item(i)->Get_Name();
            benchmark::DoNotOptimize(entry);
        }
    }
}

void PugixmlLoadPlaylist(benchmark::State& state, const Inputs& in) {
    for (auto _ : state) {
        pugi::xml_document document;
        const pugi::xml_parse_result result =
            document.load_file(in.playlist.c_str(), pugi::parse_default | pugi::parse_comments);
        if (!result) state.SkipWithError(result.description());
        benchmark::DoNotOptimize(document);
    }
}

void ResidentMovieMemory(benchmark::State& state, const Inputs& in) {
    long component = 0;
    long plain = 0;
    for (auto _ : state) {
        try {
            component = bench::LoadedResidentKb(bench::Loader::Component, in.movie);
            plain = bench::LoadedResidentKb(bench::Loader::Pugixml, in.movie);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
    }
    state.counters["component_MiB"] = static_cast<double>(component) / 1024;
    state.counters["pugixml_MiB"] = static_cast<double>(plain) / 1024;
    state.counters["ratio"] = plain > 0 ? static_cast<double>(component) / static_cast<double>(plain) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto code = bench::RunAsMeasuringChild(argc, argv)) return *code;
    // Handing freed memory back to the system and faulting it in again costs
    // more than parsing on a virtual machine, and how much depends on which
    // benchmark ran before; keeping it makes the timings about the code.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    const int frames = bench::CountFromEnvironment("BENCH_MOVIE_FRAMES", 100'000);
    const int entries = bench::CountFromEnvironment("BENCH_PLAYLIST_ENTRIES", 10'000);
    const testsupport::TempFolder folder;
    const Inputs in{folder.File("movie.xml"), folder.File("playlist.xml")};
    const Inputs unnamed{in.movie, folder.File("unnamed.xml")};
    bench::WriteMovie(in.movie, frames);
    bench::WritePlaylist(in.playlist, entries);
    bench::WritePlaylist(unnamed.playlist, entries, true);

    const std::string first = "MovieFrameRows/0";
    const std::string last = "MovieFrameRows/" + std::to_string(frames - 1);
    benchmark::RegisterBenchmark(first.c_str(), FrameRowReads, in, 0);
    benchmark::RegisterBenchmark(last.c_str(), FrameRowReads, in, frames - 1);
    benchmark::RegisterBenchmark("PlaylistOpenAndList", OpenAndListPlaylist, in)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlaylistPugixmlLoad", PugixmlLoadPlaylist, in)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UnnamedPlaylistOpenAndList", OpenAndListPlaylist, unnamed)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UnnamedPlaylistPugixmlLoad", PugixmlLoadPlaylist, unnamed)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("MovieResidentMemory", ResidentMovieMemory, in)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

    bench::TargetReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.CpuTimeRatioAtMost(last, first, 2);
    reporter.CpuTimeRatioAtMost("PlaylistOpenAndList", "PlaylistPugixmlLoad", 3);
    reporter.CpuTimeRatioAtMost("UnnamedPlaylistOpenAndList", "UnnamedPlaylistPugixmlLoad", 3);
    const int code = reporter.Finish();
    benchmark::Shutdown();
    return code;
}
