#pragma once
// The responsive wait of playback: waits while dispatching the window's
// events, so buttons, the frame-number field and the refresh tick stay live.

#include <cstdint>

namespace Unit1 {

// Waits `ms` milliseconds: sleeps until new events or the remaining time,
// dispatches everything pending, and loops until the deadline. 0 or below
// returns at once and dispatches nothing. A handler dispatched inside the
// wait can make it end late, never early. Once the application is ending it
// returns right after dispatching.
void PumpWait(std::int32_t ms);

// Milliseconds since an arbitrary start, 32 bits, wrapping.
std::uint32_t GetTickCount();

// Shifts GetTickCount, so the wrap can be tested.
void SetTickOffset(std::uint32_t offset);

// Set when the window was closed during a run: waits stop waiting.
void SetApplicationEnding(bool ending);
bool ApplicationEnding();

}  // namespace Unit1
