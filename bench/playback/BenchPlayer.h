#pragma once
// The window as the program shows it, with a card that does nothing but say
// when a frame's last column step is done and, when asked, what goes to its
// analog outputs, in a working folder of its own, after its first tick. The
// card calls reach the card through the watch that feeds the "Matrix"
// window, as in the program. The playback benchmarks share it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../EnvironmentCount.h"
#include "card/CardOutputs.h"
#include "card/WatchedCard.h"
#include "player/MatrixWindow.h"
#include "player/Unit1.h"
#include "support/FixtureXml.h"
#include "support/RecordingReports.h"
#include "support/TempFolder.h"

namespace bench {

inline constexpr int kCallsPerFrame = 18 * 6;
inline constexpr int kFrameDurationMs = 5;
inline constexpr int kPlaylistFrameMs = 10;

class SilentCard : public card::CardLibrary {
public:
    std::function<void()> atFrameEnd;
    std::function<void(int channel, int value)> atAnalog;
    int OpenDevice(int) override { return -1; }
    void WriteAllDigital(int) override { Count(); }
    void OutputAnalogChannel(int channel, int value) override {
        if (atAnalog) atAnalog(channel, value);
        Count();
    }

private:
    void Count() {
        if (++calls_ % kCallsPerFrame == 0 && atFrameEnd) atFrameEnd();
    }
    long calls_ = 0;
};

// A movie of `frames` frames whose rows are all on and all off by turns.
inline std::string AlternatingMovieXml(int frames, int durationMs) {
    std::vector<std::vector<std::string>> rows(frames);
    for (int f = 0; f < frames; ++f)
        for (int k = 0; k < 8; ++k) rows[f].push_back(std::string(18, (f + k) % 2 ? '1' : '0'));
    return testsupport::MovieXml(rows, durationMs, "bench");
}

// frames.xml (BENCH_PLAYBACK_FRAMES frames of 5 ms), wait.xml (one frame of
// BENCH_FRAME_WAIT_MS) and round.xml (BENCH_PLAYLIST_FRAMES frames of 10 ms),
// with a playlist of frames.xml.
struct BenchPlayer {
    testsupport::TempFolder folder;
    SilentCard card;
    card::CardOutputs outputs;
    card::WatchedCard watched{card, outputs};
    testsupport::RecordingReports reports;
    std::unique_ptr<Unit1::TForm1> form;
    std::unique_ptr<player::MatrixWindow> matrix;

    BenchPlayer() {
        folder.Write("frames.xml",
                     AlternatingMovieXml(CountFromEnvironment("BENCH_PLAYBACK_FRAMES", 50), kFrameDurationMs));
        folder.Write("wait.xml", AlternatingMovieXml(1, CountFromEnvironment("BENCH_FRAME_WAIT_MS", 2000)));
        folder.Write("round.xml",
                     AlternatingMovieXml(CountFromEnvironment("BENCH_PLAYLIST_FRAMES", 30), kPlaylistFrameMs));
        folder.Write("playlist.xml", testsupport::PlaylistXml("bench", {{"f", "frames.xml", "0"}}));
        folder.Enter();
        form = std::make_unique<Unit1::TForm1>(watched, &reports);
        matrix = std::make_unique<player::MatrixWindow>(outputs);
        form->Timer1Timer();
        form->show();
    }

    // Plays the loaded movie once from frame 0; false when the run failed.
    bool Play() {
        form->Edit9->setText("0");
        try {
            form->PlayMovie();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "run failed: %s\n", e.what());
            return false;
        }
        return reports.shown.empty();
    }

    // Makes round.xml alone the playlist, with the refresh timer running as
    // in the program, the displays as `shown` says and the "Matrix" window
    // as `matrixShown` says.
    void PrepareRounds(bool shown, bool matrixShown) {
        form->CheckBox1->setChecked(shown);
        form->CheckBox2->setChecked(shown);
        if (matrixShown) matrix->show();
        else matrix->hide();
        folder.Write("playlist.xml", testsupport::PlaylistXml("bench", {{"r", "round.xml", "0"}}));
        form->Timer1Timer();
        form->Timer1->start();
        QApplication::processEvents();
    }

    // One "Play Playlist": the frames it played, or 0 when the run failed.
    int PlayRound() {
        form->Button5->click();
        if (!reports.shown.empty()) return 0;
        return Unit1::Movie->Get_Frame()->GetCount();
    }
};

}  // namespace bench
