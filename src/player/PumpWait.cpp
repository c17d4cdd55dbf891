#include "PumpWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QVariant>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/Exceptions.h"

namespace Unit1 {
namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point kStart = Clock::now();
std::uint32_t tickOffset = 0;
bool applicationEnding = false;
constexpr const char* kHousekeeping = "housekeeping";

// Counts the messages dispatched while the application is ending: input,
// closing, queued calls and the ticks of timers other than those that only
// paint. Repaints, layout and a line edit's cursor blink are left out.
class MessageCount : public QObject {
public:
    std::uint64_t count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (IsMessage(*receiver, *event)) ++count;
        return false;
    }

private:
    static bool IsMessage(const QObject& receiver, const QEvent& event) {
        switch (event.type()) {
            case QEvent::Timer:
                return (receiver.inherits("QTimer") || receiver.inherits("QSingleShotTimer")) &&
                       !receiver.property(kHousekeeping).toBool();
            case QEvent::MetaCall:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Close:
            case QEvent::Quit: return true;
            default: return false;
        }
    }
};

MessageCount* messages = nullptr;

// The kernel wakes a sleeper some tens of microseconds after the time it
// asked for, more on a busy machine, which would stretch each of a frame's
// 36 one-millisecond waits by a tenth. A wait sleeps until shortly before
// its deadline and spends the rest dispatching without sleeping. That
// stretch costs CPU time, so it follows how late the recent wake-ups were:
// their median plus a margin, within bounds.
class WakeLateness {
public:
    Clock::duration Stretch() const { return stretch_; }

    void Add(Clock::duration late) {
        samples_[next_] = late;
        next_ = (next_ + 1) % kSamples;
        filled_ = std::max(filled_, next_ == 0 ? kSamples : next_);
        if (filled_ >= kSamples / 4 && next_ % kRecomputeEvery == 0) Recompute();
    }

private:
    static constexpr std::size_t kSamples = 256;
    static constexpr std::size_t kRecomputeEvery = 16;
    // The wake-up lateness at this share of the recent ones is covered. The
    // recent ones have a long tail (other programs, interrupts), and covering
    // it would cost more awake time than the late wake-ups cost the columns.
    static constexpr double kPercentile = 0.5;
    static constexpr Clock::duration kMargin = std::chrono::microseconds(10);
    static constexpr Clock::duration kShortest = std::chrono::microseconds(20);
    static constexpr Clock::duration kLongest = std::chrono::microseconds(500);

    void Recompute() {
        std::array<Clock::duration, kSamples> sorted{};
        std::copy_n(samples_.begin(), filled_, sorted.begin());
        const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(kPercentile * static_cast<double>(filled_ - 1));
        std::nth_element(sorted.begin(), at, sorted.begin() + static_cast<std::ptrdiff_t>(filled_));
        stretch_ = std::clamp(*at + kMargin, kShortest, kLongest);
    }

    std::array<Clock::duration, kSamples> samples_{};
    std::size_t next_ = 0, filled_ = 0;
    Clock::duration stretch_ = std::chrono::microseconds(200);  // until enough wake-ups were seen
};

WakeLateness lateness;

// Wakes the event dispatcher at an exact time. A Qt timer rounds to whole
// milliseconds and restarts from "now" after every early wake-up, so a 1 ms
// wait that a repaint interrupted would last 2 ms; a timer file descriptor
// armed at the absolute deadline does not drift. Its expiry is not subject
// to the process's timer slack, which widens only the time-outs of poll and
// sleep calls (Qt's own timers): the wait needs no change to it.
class Wake {
public:
    Wake() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
        if (fd_ < 0) throw runtime::EInvalidOperation(std::string("Kein Zeitgeber verfügbar: ") + std::strerror(errno));
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
    }
    ~Wake() {
        notifier_.reset();
        ::close(fd_);
    }
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;

    void ArmAt(Clock::time_point when) {
        Set(when.time_since_epoch());
        armed_ = true;
    }
    // Nothing to do once it has gone off and been read.
    void Disarm() {
        if (!armed_) return;
        Set(Clock::duration::zero());
        Drain();
    }

private:
    // steady_clock is CLOCK_MONOTONIC on Linux, so its time points are valid
    // absolute expiry times; zero disarms.
    void Set(Clock::duration since) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
        itimerspec expiry{};
        expiry.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        expiry.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &expiry, nullptr);
    }
    // A readable descriptor left unread would wake every later wait at once.
    void Drain() {
        std::uint64_t expirations;
        if (::read(fd_, &expirations, sizeof expirations) > 0) armed_ = false;
    }

    int fd_;
    bool armed_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// One wake per level of nested waits, kept for the next wait at that level.
std::vector<std::unique_ptr<Wake>> wakes;
// The waits in progress, the innermost last: one per level.
struct Level {
    Clock::time_point deadline;
    bool endable;
    bool ended = false;  // by EndWaitsInProgress
};
std::vector<Level> levels;

// The wake for the wait at the current level, made when the level is new,
// and room for its entry.
void MakeWakeForThisLevel() {
    if (wakes.size() <= levels.size()) wakes.push_back(std::make_unique<Wake>());
    levels.reserve(wakes.size());
}

class WaitLevel {
public:
    WaitLevel(Clock::time_point deadline, bool endable) : index_(levels.size()) {
        MakeWakeForThisLevel();
        wake_ = wakes[index_].get();
        levels.push_back({deadline, endable});
    }
    ~WaitLevel() {
        levels.pop_back();
        wake_->Disarm();
    }
    WaitLevel(const WaitLevel&) = delete;
    WaitLevel& operator=(const WaitLevel&) = delete;
    Wake& wake() { return *wake_; }
    bool ended() const { return levels[index_].ended; }

private:
    std::size_t index_;
    Wake* wake_;
};

struct CallWithRoom {
    QPointer<QObject> context;
    Clock::duration room;
    std::function<void()> call;
};
std::vector<CallWithRoom> callsWithRoom;

void MakeCallsWithRoom(Clock::duration left) {
    std::vector<CallWithRoom> due;
    for (auto it = callsWithRoom.begin(); it != callsWithRoom.end();) {
        if (!it->context) {
            it = callsWithRoom.erase(it);
        } else if (it->room <= left) {
            due.push_back(std::move(*it));
            it = callsWithRoom.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& c : due)
        if (c.context) c.call();
}

}  // namespace

std::uint32_t GetTickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count();
    return static_cast<std::uint32_t>(ms) + tickOffset;
}

void PrepareWait() { MakeWakeForThisLevel(); }

std::optional<Clock::duration> WaitTimeLeft() {
    if (levels.empty()) return std::nullopt;
    return levels.back().deadline - Clock::now();
}

void EndWaitsInProgress() {
    for (Level& level : levels) level.ended = level.endable;
}

Clock::duration AwakeStretch() { return lateness.Stretch(); }

void AtNextWaitWithRoom(QObject& context, Clock::duration room, std::function<void()> call) {
    callsWithRoom.push_back({&context, room, std::move(call)});
}

void SetTickOffset(std::uint32_t offset) { tickOffset = offset; }
void SetApplicationEnding(bool ending) {
    applicationEnding = ending;
    // Watched only while ending, so that playback pays nothing for it.
    if (ending && !messages) {
        messages = new MessageCount;
        QCoreApplication::instance()->installEventFilter(messages);
    } else if (!ending && messages) {
        delete messages;  // also uninstalls the filter
        messages = nullptr;
    }
}

void MarkHousekeeping(QObject& timer) { timer.setProperty(kHousekeeping, true); }
bool ApplicationEnding() { return applicationEnding; }

void PumpWait(std::int32_t ms, WaitEnd end) {
    if (ms <= 0) return;
    const std::uint32_t startTick = GetTickCount();
    // The millisecond tick can roll over just after the start; the finer
    // clock makes sure the wait never ends before its time.
    const Clock::time_point fineDeadline = Clock::now() + std::chrono::milliseconds(ms);
    const Clock::time_point wakeAt = fineDeadline - lateness.Stretch();
    WaitLevel level(fineDeadline, end == WaitEnd::Endable);
    level.wake().ArmAt(wakeAt);
    if (!callsWithRoom.empty()) MakeCallsWithRoom(fineDeadline - Clock::now());
    // The ticks gone by since the start, not the signed distance to the
    // deadline: a handler inside the wait that holds it for more than 2^31 ms
    // would turn that distance positive again, and the wait would spin.
    const auto due = [&] {
        return Clock::now() >= fineDeadline && GetTickCount() - startTick >= static_cast<std::uint32_t>(ms);
    };
    auto* dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        const std::uint64_t before = messages ? messages->count : 0;
        const bool sleep = Clock::now() < wakeAt;
        dispatcher->processEvents(sleep ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                        : QEventLoop::AllEvents);
        if (sleep) {
            const Clock::duration late = Clock::now() - wakeAt;
            if (late >= Clock::duration::zero()) lateness.Add(late);
        }
        // Once the application is ending, a wait that dispatched a message
        // returns at once; one in which none arrives lasts its time, so the
        // rest of the run keeps its pace.
        const bool dispatchedMessage = messages && messages->count != before;
        if ((applicationEnding && dispatchedMessage) || level.ended() || due()) return;
    }
}

}  // namespace Unit1
