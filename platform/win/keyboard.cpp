/*
 * Records which of 256 virtual keys are down, written by the host through SetKeyDown and read back
 * by GetKeyState; other key numbers are ignored.
 */
#include <atomic>

#include "win/system.h"
#include "win/win.h"

namespace {
std::atomic<bool> g_down[256];
}  // namespace

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return g_down[virtualKey].load() ? (SHORT)0x8000 : 0;
}

namespace qplatform {
void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey <= 255) g_down[virtualKey].store(down);
}
}  // namespace qplatform
