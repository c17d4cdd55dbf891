/*
 * Translates outside commands into calls on the window's form, and the form's controls and the
 * playback globals into snapshots. Starts go through StartLater, which queues them and, while
 * stopped runs are still returning, parks them in deferred_ until WindowStateChanged finds the run
 * depth back at zero. That slot also arms the single-shot timer whose timeout compares a new
 * snapshot with signalled_ and emits Changed only on a difference.
 */
#include "ControlSurface.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <utility>

#include "PumpWait.h"
#include "Unit1.h"
#include "runtime/IntegerText.h"

namespace player {
namespace {

constexpr std::chrono::milliseconds kChangedSpacing{100};  // ten a second at most

// What Changed is about: the values that move with every frame are left out.
PlayerState WithoutFrameValues(PlayerState state) {
    state.frame = 0;
    state.positionUs = 0;
    state.replaysLeft = 0;
    return state;
}

}  // namespace

ControlSurface::ControlSurface(Unit1::TForm1& form, const card::CardOutputs& outputs, QObject* parent)
    : QObject(parent), form_(form), outputs_(outputs) {
    // The state at construction is the baseline, so the first Changed needs a real difference from
    // it.
    signalled_ = WithoutFrameValues(State());
    changed_.setSingleShot(true);
    changed_.setTimerType(Qt::PreciseTimer);
    // Its ticks are no message: once the window is closing they must not end a wait.
    Unit1::MarkHousekeeping(changed_);
    connect(&changed_, &QTimer::timeout, this, &ControlSurface::SignalWhenChanged);
    connect(&form_, &Unit1::TForm1::StateChanged, this, &ControlSurface::WindowStateChanged);
}

void ControlSurface::Play() {
    stoppedByCommand_ = false;
    // The form is examined when the start is carried out, not when it is asked for, because a run
    // may begin, halt or end in between.
    StartLater([this] {
        if (Unit1::Halted) form_.Dispatch([this] { form_.Button2Click(); });
        else if (form_.RunDepth() == 0) form_.Dispatch([this] { form_.Button5Click(); });
    });
}

void ControlSurface::Pause() {
    // Button2Click both halts and resumes, so without this test a second Pause would set the run
    // going again.
    if (Status() == PlaybackStatus::Playing) form_.Dispatch([this] { form_.Button2Click(); });
}

void ControlSurface::PlayPause() {
    if (Status() == PlaybackStatus::Playing) Pause();
    else Play();
}

void ControlSurface::Stop() {
    stoppedByCommand_ = true;
    // The new count voids starts still queued in the event loop, while clearing deferred_ drops
    // the parked ones, which carry no count. A Play queued at count 3 finds 4 after a Stop and
    // does nothing.
    ++stops_;
    deferred_.clear();
    form_.EndRunsAtFrameBoundary();
}

void ControlSurface::Next() { form_.StepEntryAtFrameBoundary(Unit1::TForm1::EntryStep::Next); }

void ControlSurface::Previous() { form_.StepEntryAtFrameBoundary(Unit1::TForm1::EntryStep::Previous); }

std::optional<std::string> ControlSurface::PlayEntry(std::int32_t index) {
    if (!Unit1::Playlist) return "no playlist has been read";
    const std::int32_t count = Unit1::Playlist->Get_Ani()->GetCount();
    // With 3 entries the valid indexes are 0 to 2; an empty playlist refuses every index.
    if (index < 0 || index >= count)
        return "entry " + runtime::IntToStr(index) + " is out of range: the playlist has " + runtime::IntToStr(count) +
               (count == 1 ? " entry" : " entries") + ", from 0";
    stoppedByCommand_ = false;
    StartLater([this, index] { form_.Dispatch([this, index] { form_.PlayPlaylistFrom(index); }); });
    return std::nullopt;
}

void ControlSurface::StartLater(std::function<void()> start) {
    // The lambda keeps the stop count as it was when the start was asked for and compares it with
    // the member when it runs.
    const auto later = [this, start = std::move(start), stops = stops_] {
        if (stops != stops_) return;
        if (form_.RunsEnding()) deferred_.push_back(start);
        else start();
    };
    // With this object as context, Qt discards the queued call if the surface is destroyed first.
    QMetaObject::invokeMethod(this, later, Qt::QueuedConnection);
}

PlaybackStatus ControlSurface::Status() const {
    if (Unit1::Halted) return PlaybackStatus::Paused;
    // A run told to stop reads as Stopped at once, even while it is still completing its frame.
    if (form_.RunDepth() > 0 && !form_.RunsEnding()) return PlaybackStatus::Playing;
    return PlaybackStatus::Stopped;
}

PlayerState ControlSurface::State() const {
    PlayerState state;
    state.status = Status();
    state.entryIndex = std::max<std::int32_t>(Unit1::PlaylistIndex, -1);
    state.replaysLeft = Unit1::ReplaysLeft;
    state.cardState = form_.Label1->text().toStdString();
    if (const auto& failure = form_.LatestFailure()) {
        state.lastError = failure->text;
        state.lastErrorTime = failure->time;
    }
    // The views throw on values they cannot read; the run that needs them
    // reports that, and the snapshot leaves them out.
    try {
        state.frame = runtime::StrToInt(form_.Edit9->text().toStdString());
    } catch (const std::exception&) {}
    // Each group of values has its own try block, so a failure in one keeps the fields already
    // filled and still lets the next be read.
    try {
        if (Unit1::Playlist) {
            const auto entries = Unit1::Playlist->Get_Ani();
            state.entryCount = entries->GetCount();
            if (state.entryIndex >= 0 && state.entryIndex < state.entryCount) {
                const auto entry = entries->Get_Item(state.entryIndex);
                state.entryName = entry->Get_Name();
                state.entryFile = entry->Get_Path();
            }
        }
    } catch (const std::exception&) {}
    try {
        if (Unit1::Movie) {
            const QString file = QString::fromStdString(form_.XMLDocument1.FileName());
            if (!file.isEmpty()) state.movieFile = QFileInfo(file).absoluteFilePath().toStdString();
            const auto header = Unit1::Movie->Get_Header();
            state.title = header->Get_Title();
            state.author = header->Get_Author();
            const auto& starts = FrameStarts();
            // The table has one element more than there are frames. Durations of 100, 50 and 200
            // ms give 0, 100000, 150000, 350000: three frames, a length of 350000, and frame 2 at
            // 150000.
            state.frameCount = static_cast<std::int32_t>(starts.size() - 1);
            state.lengthUs = starts.back();
            // Edit9 can be typed into, so its number may lie outside the movie; it is clamped, and
            // frameCount itself selects the end.
            state.positionUs = starts[static_cast<std::size_t>(std::clamp(state.frame, 0, state.frameCount))];
        }
    } catch (const std::exception&) {}
    return state;
}

const std::vector<std::int64_t>& ControlSurface::FrameStarts() const {
    // Unit1::Movie must be set here, as State makes sure. The weak pointer does not keep an old
    // movie alive, and once that movie is gone it locks to null, so a new movie at the same
    // address is not mistaken for it.
    if (timedMovie_.lock() == Unit1::Movie && !frameStarts_.empty()) return frameStarts_;
    const auto frames = Unit1::Movie->Get_Frame();
    const std::int32_t count = frames->GetCount();
    std::vector<std::int64_t> starts{0};
    starts.reserve(static_cast<std::size_t>(count) + 1);
    for (std::int32_t n = 0; n < count; ++n) {
        std::int64_t durationMs = 0;
        try {
            // Below zero a frame does not wait at all.
            durationMs = std::max(frames->Get_Item(n)->Get_Duration(), 0);
        } catch (const std::exception&) {
            // A duration that cannot be read ends the run there: it adds nothing.
        }
        // The product needs 64 bits: in 32 it would overflow beyond 2147483 ms, about 36 minutes.
        starts.push_back(starts.back() + durationMs * 1000);
    }
    // The cache is replaced only once the table is complete, so an exception on the way leaves the
    // old table with its own movie.
    frameStarts_ = std::move(starts);
    timedMovie_ = Unit1::Movie;
    return frameStarts_;
}

MatrixColumns ControlSurface::Matrix() const {
    // Row r sets bit r: a column with only rows 0 and 4 lit reads 1 + 16 = 17.
    MatrixColumns columns{};
    for (int c = 0; c < card::kMatrixColumns; ++c)
        for (int r = 0; r < card::kMatrixRows; ++r)
            if (outputs_.Lit(r, c)) columns[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(1u << r);
    return columns;
}

// No snapshot is taken here, so a burst of form changes costs one State call when the timer fires.
void ControlSurface::WindowStateChanged() {
    // Starts held back by runs told to stop go once those have returned.
    if (!deferred_.empty() && form_.RunDepth() == 0)
        for (auto& start : std::exchange(deferred_, {})) StartLater(std::move(start));
    // The pending timeout will cover this change too; restarting it each time could put the signal
    // off for as long as changes keep coming.
    if (changed_.isActive()) return;
    const auto since = Clock::now() - lastSignal_;
    // If the last signal was 30 ms ago the timer gets 70 ms. Rounding up keeps it from firing a
    // fraction early, and even 0 ms waits for the event loop.
    changed_.start(since >= kChangedSpacing ? std::chrono::milliseconds(0)
                                            : std::chrono::ceil<std::chrono::milliseconds>(kChangedSpacing - since));
}

void ControlSurface::SignalWhenChanged() {
    // Checked again because a change during the Changed handlers arms the timer against the old
    // lastSignal_, which moves forward when they finish.
    const auto since = Clock::now() - lastSignal_;
    if (since < kChangedSpacing) {
        changed_.start(std::chrono::ceil<std::chrono::milliseconds>(kChangedSpacing - since));
        return;
    }
    PlayerState now = WithoutFrameValues(State());
    // A value that changed and went back within the spacing causes no signal, and lastSignal_
    // stays as it was.
    if (now == signalled_) return;
    // Stored before emitting, so a timeout that fires while a handler runs events compares with
    // the state being announced.
    signalled_ = std::move(now);
    emit Changed();
    // Taken after the handlers: the next signal keeps its distance from their end.
    lastSignal_ = Clock::now();
}

}  // namespace player
