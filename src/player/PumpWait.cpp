#include "PumpWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QVariant>

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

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
constexpr const char* kPaintOnly = "paintOnly";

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
                       !receiver.property(kPaintOnly).toBool();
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

// The kernel wakes a sleeper some 50 to 100 us after the time it asked for,
// which would stretch each of a frame's 36 one-millisecond waits by a tenth.
// A wait sleeps until this long before its deadline and spends the rest
// dispatching without sleeping.
constexpr auto kAwakeStretch = std::chrono::microseconds(200);

// Wakes the event dispatcher at an exact time. A Qt timer rounds to whole
// milliseconds and restarts from "now" after every early wake-up, so a 1 ms
// wait that a repaint interrupted would last 2 ms; a timer file descriptor
// armed at the absolute deadline does not drift.
class Wake {
public:
    Wake() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {
        // The columns are paced by 1 ms waits; the kernel's default timer
        // slack of 50 us would stretch each of them by 5%.
        ::prctl(PR_SET_TIMERSLACK, 1UL);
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

    void ArmAt(Clock::time_point when) { Set(when.time_since_epoch()); }
    void Disarm() {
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
        [[maybe_unused]] const auto n = ::read(fd_, &expirations, sizeof expirations);
    }

    int fd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// One wake per level of nested waits, kept for the next wait at that level.
std::vector<std::unique_ptr<Wake>> wakes;
// The deadlines of the waits in progress, the innermost last: one per level.
std::vector<Clock::time_point> deadlines;

// The wake for the wait at the current level, made when the level is new,
// and room for its deadline.
void MakeWakeForThisLevel() {
    if (wakes.size() <= deadlines.size()) wakes.push_back(std::make_unique<Wake>());
    deadlines.reserve(wakes.size());
}

class WaitLevel {
public:
    explicit WaitLevel(Clock::time_point deadline) {
        MakeWakeForThisLevel();
        wake_ = wakes[deadlines.size()].get();
        deadlines.push_back(deadline);
    }
    ~WaitLevel() {
        deadlines.pop_back();
        wake_->Disarm();
    }
    WaitLevel(const WaitLevel&) = delete;
    WaitLevel& operator=(const WaitLevel&) = delete;
    Wake& wake() { return *wake_; }

private:
    Wake* wake_;
};

}  // namespace

std::uint32_t GetTickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count();
    return static_cast<std::uint32_t>(ms) + tickOffset;
}

void PrepareWait() { MakeWakeForThisLevel(); }

std::optional<Clock::duration> WaitTimeLeft() {
    if (deadlines.empty()) return std::nullopt;
    return deadlines.back() - Clock::now();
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

void MarkPaintOnly(QObject& timer) { timer.setProperty(kPaintOnly, true); }
bool ApplicationEnding() { return applicationEnding; }

void PumpWait(std::int32_t ms) {
    if (ms <= 0) return;
    const std::uint32_t deadline = GetTickCount() + static_cast<std::uint32_t>(ms);
    // The millisecond tick can roll over just after the start; the finer
    // clock makes sure the wait never ends before its time.
    const Clock::time_point fineDeadline = Clock::now() + std::chrono::milliseconds(ms);
    const Clock::time_point wakeAt = fineDeadline - kAwakeStretch;
    WaitLevel level(fineDeadline);
    level.wake().ArmAt(wakeAt);
    const auto due = [&] {
        return static_cast<std::int32_t>(deadline - GetTickCount()) <= 0 && Clock::now() >= fineDeadline;
    };
    auto* dispatcher = QAbstractEventDispatcher::instance();
    for (;;) {
        const std::uint64_t before = messages ? messages->count : 0;
        const bool sleep = Clock::now() < wakeAt;
        dispatcher->processEvents(sleep ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                        : QEventLoop::AllEvents);
        // Once the application is ending, a wait that dispatched a message
        // returns at once; one in which none arrives lasts its time, so the
        // rest of the run keeps its pace.
        const bool dispatchedMessage = messages && messages->count != before;
        if ((applicationEnding && dispatchedMessage) || due()) return;
    }
}

}  // namespace Unit1
