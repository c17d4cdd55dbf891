#include "PumpWait.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace Unit1 {
namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point kStart = Clock::now();
std::uint32_t tickOffset = 0;
bool applicationEnding = false;

}  // namespace

std::uint32_t GetTickCount() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - kStart).count();
    return static_cast<std::uint32_t>(ms) + tickOffset;
}

void SetTickOffset(std::uint32_t offset) { tickOffset = offset; }
void SetApplicationEnding(bool ending) { applicationEnding = ending; }
bool ApplicationEnding() { return applicationEnding; }

void PumpWait(std::int32_t ms) {
    if (ms <= 0) return;
    const std::uint32_t deadline = GetTickCount() + static_cast<std::uint32_t>(ms);
    // The millisecond tick can roll over just after the start; the finer
    // clock makes sure the wait never ends before its time.
    const Clock::time_point fineDeadline = Clock::now() + std::chrono::milliseconds(ms);
    QTimer wake;  // only wakes the dispatcher; nothing is connected to it
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        auto remaining = static_cast<std::int32_t>(deadline - GetTickCount());
        if (remaining <= 0 && Clock::now() < fineDeadline) remaining = 1;
        if (applicationEnding) remaining = 0;
        if (remaining > 0) wake.start(remaining);
        QCoreApplication::processEvents(remaining > 0 ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                                      : QEventLoop::AllEvents);
        if (applicationEnding) return;
        if (static_cast<std::int32_t>(deadline - GetTickCount()) <= 0 && Clock::now() >= fineDeadline) return;
    }
}

}  // namespace Unit1
