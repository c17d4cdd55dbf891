// Benchmarks of the movie maker: writing a 1,000-frame scroller against the
// player's reader opening the result, converting a 200-frame 64 x 32 animated
// GIF, and the peak memory of the program converting animations of large
// frames, against what the animation's decoded frames would take together.
// BENCH_GIF_FRAMES shrinks the animations for smoke runs. The GIFs are
// written by ImageMagick's convert, from frames drawn here.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include <benchmark/benchmark.h>

#include "../EnvironmentCount.h"
#include "../TargetReporter.h"
#include "documents/movie.h"
#include "moviemaker/AtomicFile.h"
#include "moviemaker/MovieText.h"
#include "moviemaker/TextFrames.h"
#include "movietool/PictureDecoding.h"
#include "support/RunProgram.h"
#include "support/TempFolder.h"

namespace {

// 245 digits and "(" are 982 columns; with the 18 to cross the matrix, 1,000 frames.
std::string ThousandFrameText() {
    std::string text;
    for (int i = 0; i < 245; ++i) text += static_cast<char>('0' + i % 10);
    return text + "(";
}

void WriteScroller(benchmark::State& state, const std::string& file) {
    const std::string text = ThousandFrameText();
    std::size_t frames = 0;
    for (auto _ : state) {
        const auto made = moviemaker::ScrollFrames(moviemaker::TextColumns(text), 80, 0);
        frames = made.size();
        moviemaker::WriteNewFile(file, moviemaker::MovieText(made, text), true);
    }
    if (frames != 1000) state.SkipWithError(("made " + std::to_string(frames) + " frames, not 1000").c_str());
}

// What the player does when it opens a movie: load, bind, list.
void PlayerOpens(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        xml::TXMLDocument document;
        document.LoadFile(file);
        const auto Movie = movie::GetBlm(document);
        const auto header = Movie->Get_Header();
        std::string title = header->Get_Title();
        benchmark::DoNotOptimize(title);
        benchmark::DoNotOptimize(header->Get_Duration() + Movie->Get_Frame()->GetCount() + Movie->Get_Width());
    }
}

// An animation of `frames` frames of width x height: eight bands, lit by
// the bits of the frame number's Gray code, so that neighbours differ in one
// band, wide enough to show on the matrix, and none is merged.
bool WriteGif(const testsupport::TempFolder& folder, const std::string& name, int frames, int width, int height) {
    std::string command = "cd '" + folder.Path().string() + "' && convert";
    for (int f = 0; f < frames; ++f) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(qRgb(0, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (((f ^ f >> 1) >> (x * 8 / width)) & 1) image.setPixel(x, y, qRgb(255, 255, 255));
        const std::string png = name + "-" + std::to_string(f) + ".png";
        if (!image.save(QString::fromStdString(folder.File(png)))) return false;
        command += " -delay 5 " + png;
    }
    command += " " + name + ".gif >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    for (int f = 0; f < frames; ++f) std::remove(folder.File(name + "-" + std::to_string(f) + ".png").c_str());
    return made;
}

void ConvertGif(benchmark::State& state, const std::string& gif, const std::string& out, int expected) {
    moviemaker::Options options;
    options.command = moviemaker::Options::Command::Image;
    options.images = {gif};
    std::size_t frames = 0;
    for (auto _ : state) {
        const auto made = movietool::PictureMovieFrames(options);
        frames = made.size();
        moviemaker::WriteNewFile(out, moviemaker::MovieText(made, "gif"), true);
    }
    if (static_cast<int>(frames) != expected)
        state.SkipWithError(("made " + std::to_string(frames) + " frames, not " + std::to_string(expected)).c_str());
}

// The peak resident memory (kB) of the program run with `arguments`, or -1.
long PeakKb(const std::vector<std::string>& arguments) {
    const auto run = testsupport::RunProgram(MOVIE_TOOL, std::filesystem::current_path(), arguments);
    return run.code == 0 ? run.peakKb : -1;
}

struct LargeGifs {
    std::string few, many;
    int fewFrames, manyFrames, width, height;
};

// Converting a few or many large frames: with one frame held at a time, the
// peak stays about the same; holding the animation, it would grow by
// decoded_MiB.
void ConvertMemory(benchmark::State& state, const LargeGifs& gifs, const std::string& out) {
    long idle = 0, few = 0, many = 0;
    for (auto _ : state) {
        idle = PeakKb({"--version"});
        few = PeakKb({"image", gifs.few, "-o", out, "--force"});
        many = PeakKb({"image", gifs.many, "-o", out, "--force"});
    }
    if (idle < 0 || few < 0 || many < 0) state.SkipWithError("the program failed");
    const double decodedMiB =
        static_cast<double>(gifs.manyFrames - gifs.fewFrames) * gifs.width * gifs.height * 4 / (1 << 20);
    state.counters["idle_MiB"] = idle / 1024.0;
    state.counters["few_frames_MiB"] = few / 1024.0;
    state.counters["many_frames_MiB"] = many / 1024.0;
    state.counters["growth_MiB"] = (many - few) / 1024.0;
    state.counters["decoded_MiB"] = decodedMiB;
    state.counters["growth_of_decoded"] = (many - few) / 1024.0 / decodedMiB;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const int gifFrames = bench::CountFromEnvironment("BENCH_GIF_FRAMES", 200);
    const testsupport::TempFolder folder;
    const std::string scroller = folder.File("scroller.xml");
    const std::string out = folder.File("gif.xml");
    if (std::system("command -v convert >/dev/null") != 0) {
        std::fprintf(stderr, "needs ImageMagick's convert to write the animations\n");
        return 1;
    }
    const bool small = WriteGif(folder, "small", gifFrames, 64, 32);
    const LargeGifs large{
        folder.File("few.gif"), folder.File("many.gif"), std::max(1, gifFrames / 10), gifFrames, 640, 320};
    const bool big = WriteGif(folder, "few", large.fewFrames, large.width, large.height) &&
                     WriteGif(folder, "many", large.manyFrames, large.width, large.height);
    if (!small || !big) {
        std::fprintf(stderr, "convert could not write the animations\n");
        return 1;
    }

    benchmark::RegisterBenchmark("ScrollerWrite/1000", WriteScroller, scroller)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ScrollerPlayerOpen/1000", PlayerOpens, scroller)->Unit(benchmark::kMillisecond);
    const std::string gifName = "GifConvert/64x32/" + std::to_string(gifFrames);
    benchmark::RegisterBenchmark(gifName.c_str(), ConvertGif, folder.File("small.gif"), out, gifFrames)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GifConvertPeakMemory/640x320", ConvertMemory, large, out)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

    bench::TargetReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.RealTimeAtMost("ScrollerWrite/1000", 100);
    reporter.RealTimeAtMost(gifName, 1000);
    // Holding the animation would grow the peak by all its decoded frames.
    reporter.CounterAtMost("GifConvertPeakMemory/640x320", "growth_of_decoded", 0.1);
    const int code = reporter.Finish();
    benchmark::Shutdown();
    return code;
}
