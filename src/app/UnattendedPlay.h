#pragma once
// Unattended play, for a matrix that nobody looks after. Once the window is
// up the card is connected as "Connect" does, and "Play Playlist" pressed;
// after each run it started ends, it presses again, so the playlist plays
// round and round and picks up edits to it. It presses only while no run is
// going and playback is not halted: a halt stops the rounds where they
// stand until "Weiter" or "Play Playlist" by hand, and a run the user
// started is never nested into. Rounds are also held while the hold given to
// HoldWhile says so (a Stop from outside the window, until Play). While no
// card answers, "Connect" is pressed again before each round. A round that
// plays no frame is tried again after 1, 2, 4 ... up to 60 seconds.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "RepeatedLines.h"
#include "player/Unit1.h"

namespace app {

class UnattendedPlay : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kLongestBackoffMs = 60'000;

    // The first round comes once the event loop runs. `form` and `lines`
    // (where failures are logged, repeats held back) must outlive this
    // object; lines about the card go to `log`. `firstPress` is called once,
    // as the first press of "Play Playlist" is made.
    UnattendedPlay(Unit1::TForm1& form, RepeatedLines& lines, std::function<void(const std::string&)> log,
                   std::function<void()> firstPress = {});

    // The pause before the next round, after `roundsWithoutFrame` rounds in
    // a row that played no frame: one interval, or after n of them
    // 2^(n-1) intervals, at most kLongestBackoffMs and never under one interval.
    static int RoundDelayMs(int intervalMs, int roundsWithoutFrame);

    // Rounds are held, as while halted, whenever `held` returns true.
    void HoldWhile(std::function<bool()> held) { held_ = std::move(held); }

    // The pause the next round was armed with, in milliseconds (-1: none is
    // armed). The armed interval, not the time left: that shrinks with load.
    int NextRoundDelayMs() const { return next_.isActive() ? next_.interval() : -1; }

    // Label1's text ("Card 0 not found") while the latest "Connect" found no card.
    const std::optional<std::string>& MissingCard() const { return missingCard_; }

    // While the next round waits out a back-off after rounds that played no
    // frame: its pause, and the first failure that came since the round
    // before (without the program's name), or what else held it up.
    struct Backoff {
        int delayMs;
        std::string reason;
    };
    std::optional<Backoff> BackingOff() const;

signals:
    // A round has been pressed or held: what the accessors say may have changed.
    void RoundDone();

private:
    void Round();
    void Connect();
    void FrameStarted();

    Unit1::TForm1& form_;
    RepeatedLines& lines_;
    std::function<void(const std::string&)> log_;
    std::function<void()> firstPress_;
    std::function<bool()> held_;
    // A child named "rounds": its ticks are the rounds, pressed or held.
    QTimer next_{this};
    bool connected_ = false;  // "Connect" has been pressed and the card did answer
    std::optional<std::string> missingCard_;
    std::string backoffReason_;
    bool pressing_ = false;  // inside its press of "Play Playlist"
    bool played_ = false;    // the round in progress has begun a frame
    int roundsWithoutFrame_ = 0;
    Clock::time_point press_, previousPress_;
};

}  // namespace app
