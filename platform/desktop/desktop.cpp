// The desktop core: the installed desktop, and what a desktop does for the calls
// it does not take over.
#include "desktop/desktop.h"

#include <atomic>

#include "desktop/dialog.h"
#include "win/loop_seam.h"

namespace qplatform {

namespace {
std::atomic<Desktop*> g_installed{nullptr};
std::atomic<Desktop*> g_default{nullptr};
}  // namespace

// Start-up set the default before any module or host could ask.
Desktop& GetDesktop() {
    Desktop* d = g_installed.load();
    return d ? *d : *g_default.load();
}

void SetDesktop(Desktop* desktop) { g_installed.store(desktop); }

void SetDefaultDesktop(Desktop* desktop) { g_default.store(desktop); }

UINT Desktop::TrackPopupMenu(HMENU, UINT, POINT, HWND) { return 0; }

void Desktop::DialogShown(HWND) {}

void Desktop::RunModalDialog(HWND dialog) {
    MSG msg;
    while (!IsDialogEnded(dialog, nullptr)) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage((int)msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool Desktop::GetSaveFileName(const SaveFileRequest&, std::string*, DWORD*) { return false; }

bool PumpNestedMessages() {
    bool quit = false;
    PumpPendingMessages(&quit);
    return !quit;
}

}  // namespace qplatform
