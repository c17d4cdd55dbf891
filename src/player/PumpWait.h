#pragma once
// The responsive wait of playback: waits while dispatching the window's
// events, so buttons, the frame-number field and the refresh tick stay live.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace Unit1 {

// Whether EndWaitsInProgress may end a wait: a frame's wait may end early,
// a column's strobe and the pause after it are never cut short.
enum class WaitEnd { Endable, Whole };

// Waits `ms` milliseconds: sleeps until new events or shortly before the
// deadline, dispatches everything pending, and loops until the deadline,
// without sleeping for its last fraction of a millisecond (as long as the
// kernel has lately woken the wait late, within bounds). 0 or below returns
// at once and dispatches nothing. A handler dispatched inside the wait can
// make it end late, never early, however late. Once the application is
// ending it returns right after it has dispatched something; a wait in which
// nothing arrives still lasts its time.
void PumpWait(std::int32_t ms, WaitEnd end = WaitEnd::Endable);

// Ends every endable wait in progress once the handler that runs inside it
// returns; whole waits and later waits are not affected.
void EndWaitsInProgress();

// The stretch before a deadline that a wait now spends awake.
std::chrono::steady_clock::duration AwakeStretch();

// Calls `call` once, from inside the next wait that begins with at least
// `room` before its deadline, before that wait sleeps; never when `context`
// is gone by then.
void AtNextWaitWithRoom(QObject& context, std::chrono::steady_clock::duration room, std::function<void()> call);

// The time the innermost wait in progress has left before its deadline (zero
// or less once it is due, while a handler it dispatched still runs); no value
// outside any wait.
std::optional<std::chrono::steady_clock::duration> WaitTimeLeft();

// Makes everything the next wait at this nesting level needs, so that it
// cannot fail for want of it (a timer descriptor, when the level is new).
// Throws EInvalidOperation when no timer descriptor is available.
void PrepareWait();

// Milliseconds since an arbitrary start, 32 bits, wrapping.
std::uint32_t GetTickCount();

// Shifts GetTickCount, so the wrap can be tested.
void SetTickOffset(std::uint32_t offset);

// Set when the window was closed during a run: a wait returns right after it
// has dispatched a message (input, a timer's tick, a queued call). Repaints
// are not messages of that kind, or nearly every wait would end early and the
// rest of the run would rush to the card.
void SetApplicationEnding(bool ending);
bool ApplicationEnding();

// Marks a timer that only keeps things going (bringing what a window shows
// to the screen, the service watchdog's pings): once the application is
// ending, its ticks do not end a wait early.
void MarkHousekeeping(QObject& timer);

}  // namespace Unit1
