// A stand-in module: a shared library with hidden symbols that exports one entry,
// as the real modules do, to show that module and host share one platform.
#include "desktop/desktop.h"
#include "win/win.h"

namespace {
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER + 1) MessageBoxA(h, "from the module", "Fixture", MB_OK);
    return DefWindowProcA(h, m, w, l);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) HWND FixtureCreateWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FixtureWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "FixtureWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}
