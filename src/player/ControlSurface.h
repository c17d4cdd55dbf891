#pragma once
// The one way to steer the player from outside its window: commands that do
// what the window's own controls do, and a snapshot of what plays. Every
// remote front-end (desktop media controls, the web page) talks to this
// object and to nothing else of the window.
//
// Commands arrive through the event loop, which also runs inside playback's
// waits; none of them acts inside a column step. A command that starts a run
// ("Play Playlist", "Weiter") is carried out from a later turn of the loop,
// so the caller (a D-Bus or HTTP request) gets its answer at once rather
// than when the run ends.

#include <QObject>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card/CardOutputs.h"

namespace Unit1 {
class TForm1;
}
namespace movie {
class IXMLBlmType;
}

namespace player {

enum class PlaybackStatus { Stopped, Playing, Paused };

// What plays now. Texts are UTF-8.
struct PlayerState {
    PlaybackStatus status = PlaybackStatus::Stopped;
    std::int32_t entryIndex = -1;  // the playlist entry last loaded, from 0; -1: none yet
    std::int32_t entryCount = 0;   // entries in the playlist as last read
    std::string entryName;         // the entry's name, as the playlist lists it
    std::string entryFile;         // the entry's path, as the playlist gives it
    std::string movieFile;         // the loaded movie's file, absolute
    std::string title, author;     // from the loaded movie's header; empty when it has none
    std::int32_t frame = 0;        // the frame number as Edit9 shows it
    std::int32_t frameCount = 0;   // frames of the loaded movie
    std::int32_t replaysLeft = 0;
    std::int64_t lengthUs = 0;    // the sum of the loaded movie's frame durations
    std::int64_t positionUs = 0;  // the durations of the frames before the current one
    std::string cardState;        // as Label1 says it
    std::string lastError;        // the latest failure report's text; empty: none yet
    std::chrono::system_clock::time_point lastErrorTime;
    bool operator==(const PlayerState&) const = default;
};

// The LEDs the matrix shows now: bits 0..4 (top row first) of columns 0..17
// (left first), as the Matrix window draws them.
using MatrixColumns = std::array<std::uint8_t, card::kMatrixColumns>;

class ControlSurface : public QObject {
    Q_OBJECT

public:
    // `form` and `outputs` must outlive the surface.
    ControlSurface(Unit1::TForm1& form, const card::CardOutputs& outputs, QObject* parent = nullptr);

    // "Play Playlist" when no run is going; "Weiter" when halted; nothing while playing.
    void Play();
    // "Halt" while a run plays; otherwise nothing.
    void Pause();
    // Pause while playing, else Play.
    void PlayPause();
    // Every run going, halted or not, ends at its next frame boundary, and a
    // halt is lifted; the program goes on. A start asked before it is dropped.
    void Stop();
    // The current frame completes, then the run goes on with the next entry,
    // as at a movie's end with no replays left. Nothing when no run is going.
    void Next();
    // As Next, with the entry before; at entry 0 the movie starts again from frame 0.
    void Previous();
    // "Play Playlist" from entry `index` (from 0). Returns why it was
    // refused (out of range, no playlist), or nullopt when it was taken.
    std::optional<std::string> PlayEntry(std::int32_t index);

    // Whether Stop holds unattended rounds (--play) now; Play and
    // PlayEntry let them go on.
    bool StoppedByCommand() const { return stoppedByCommand_; }

    PlayerState State() const;
    MatrixColumns Matrix() const;

signals:
    // Status, entry, card state or the latest error changed; at most ten
    // times a second, never once per frame.
    void Changed();

private:
    using Clock = std::chrono::steady_clock;

    PlaybackStatus Status() const;
    // Runs `start` (a run's start) from a later turn of the event loop; once
    // runs told to stop have returned, when they are still completing their
    // frames then; never after a Stop that came meanwhile.
    void StartLater(std::function<void()> start);
    void WindowStateChanged();
    void SignalWhenChanged();
    // The start of each frame of the loaded movie in microseconds, and its
    // end last, read once per movie.
    const std::vector<std::int64_t>& FrameStarts() const;

    Unit1::TForm1& form_;
    const card::CardOutputs& outputs_;
    bool stoppedByCommand_ = false;
    std::uint64_t stops_ = 0;                     // Stop commands so far
    std::deque<std::function<void()>> deferred_;  // starts waiting for stopped runs to return
    QTimer changed_;                              // holds Changed to its pace
    Clock::time_point lastSignal_;
    PlayerState signalled_;  // as of the latest Changed, without the frame's values
    mutable std::weak_ptr<movie::IXMLBlmType> timedMovie_;
    mutable std::vector<std::int64_t> frameStarts_;
};

}  // namespace player
