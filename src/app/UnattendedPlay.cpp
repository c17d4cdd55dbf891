#include "UnattendedPlay.h"

#include <algorithm>
#include <utility>

#include "player/ErrorReport.h"
#include "player/PumpWait.h"

namespace app {
namespace {

std::string WithoutProgramName(const std::string& line) {
    const std::string prefix = Unit1::ProgramFileName() + ": ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

}  // namespace

UnattendedPlay::UnattendedPlay(Unit1::TForm1& form, RepeatedLines& lines, std::function<void(const std::string&)> log,
                               std::function<void()> firstPress)
    : form_(form), lines_(lines), log_(std::move(log)), firstPress_(std::move(firstPress)) {
    next_.setObjectName("rounds");
    next_.setSingleShot(true);
    next_.setTimerType(Qt::PreciseTimer);
    connect(&next_, &QTimer::timeout, this, &UnattendedPlay::Round);
    connect(&form_, &Unit1::TForm1::FrameStarted, this, &UnattendedPlay::FrameStarted);
    next_.start(0);
}

void UnattendedPlay::Round() {
    // A closed or stopping window ends the program once its runs are over; nothing more to press.
    if (!form_.isVisible() || Unit1::ApplicationEnding() || form_.Stopping()) return;
    const int intervalMs = form_.Timer1->interval();
    // A run the user started goes on undisturbed; a halt holds the rounds.
    if (form_.RunDepth() > 0 || Unit1::Halted || (held_ && held_())) {
        next_.start(intervalMs);
        emit RoundDone();
        return;
    }
    if (!connected_) Connect();
    previousPress_ = press_ == Clock::time_point() ? Clock::now() : press_;
    press_ = Clock::now();
    played_ = false;
    if (firstPress_) std::exchange(firstPress_, nullptr)();
    pressing_ = true;
    // The click runs the whole run, with its report of a failure, before it returns.
    form_.Button5->click();
    pressing_ = false;
    if (!form_.isVisible() || Unit1::ApplicationEnding() || form_.Stopping()) return;
    roundsWithoutFrame_ = played_ ? 0 : roundsWithoutFrame_ + 1;
    // What failed between the rounds (the refresh that cannot read the
    // playlist) tells more than the round's own failure it led to.
    const auto firstFailure = lines_.TakeFirstSinceAsked();
    if (!played_) backoffReason_ = WithoutProgramName(firstFailure.value_or("no frame to play"));
    next_.start(RoundDelayMs(intervalMs, roundsWithoutFrame_));
    emit RoundDone();
}

std::optional<UnattendedPlay::Backoff> UnattendedPlay::BackingOff() const {
    if (roundsWithoutFrame_ == 0 || !next_.isActive() || pressing_) return std::nullopt;
    return Backoff{next_.interval(), backoffReason_};
}

int UnattendedPlay::RoundDelayMs(int intervalMs, int roundsWithoutFrame) {
    if (roundsWithoutFrame <= 1) return intervalMs;
    const long long backoffMs = static_cast<long long>(intervalMs) << std::min(roundsWithoutFrame - 1, 20);
    return static_cast<int>(std::max<long long>(std::min<long long>(backoffMs, kLongestBackoffMs), intervalMs));
}

// As a click on "Connect"; Label1 says what came of it.
void UnattendedPlay::Connect() {
    form_.Button3->click();
    const std::string status = form_.Label1->text().toStdString();
    const bool missing = form_.Label1->text().endsWith(" not found");
    if (missing && !missingCard_) log_(Unit1::ProgramFileName() + ": " + status + ", trying again before each round");
    if (!missing && missingCard_) log_(Unit1::ProgramFileName() + ": " + status);
    missingCard_ = missing ? std::optional(status) : std::nullopt;
    connected_ = !missing;
}

// The first frame of a round: failures of the rounds before that did not
// come again are over. Those of rounds that played no frame end here; others
// (a refresh that fails every second) only once a whole round went by
// without them.
void UnattendedPlay::FrameStarted() {
    if (!pressing_ || played_) return;
    played_ = true;
    lines_.EndThoseQuietSince(roundsWithoutFrame_ > 0 ? press_ : previousPress_);
}

}  // namespace app
