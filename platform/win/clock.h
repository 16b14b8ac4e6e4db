// The one platform clock behind GetTickCount, window timers and multimedia timers.
// Tests install a manual clock and advance it instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace qplatform {

// Milliseconds on a monotonic scale (never wraps; GetTickCount takes the low 32 bits).
uint64_t NowMs();

// Switches to a manual clock that stands at start_ms until advanced.
void UseManualClock(uint64_t start_ms = 0);
// Back to the real monotonic clock.
void UseRealClock();
bool IsManualClock();
// Moves the manual clock forward and wakes every waiting loop; no-op on the real clock.
void AdvanceClock(uint64_t ms);

// Who hears a move of the clock first: what runs on continuously (a sound device playing up
// to the new time) before the timers due at it, as on the real clock; in order of adding within each.
enum class ClockOrder { kDevices, kTimers };
// Called (from the advancing thread) after every AdvanceClock. Returns an id for removal.
int AddClockListener(std::function<void()> listener, ClockOrder order = ClockOrder::kTimers);
void RemoveClockListener(int id);

}  // namespace qplatform
