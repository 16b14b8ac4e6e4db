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

// Called (from the advancing thread) after every AdvanceClock. Returns an id for removal.
int AddClockListener(std::function<void()> listener);
void RemoveClockListener(int id);

}  // namespace qplatform
