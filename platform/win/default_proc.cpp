// What a window procedure leaves to DefWindowProc.
#include <algorithm>
#include <cstring>

#include "win/internal.h"

using namespace qplatform::detail;

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE:
        // TRUE lets the creation of the window go on.
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // A null lParam clears the text.
    case WM_SETTEXT: {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!w || !buffer || wParam == 0) return 0;
        // wParam is the buffer size including the NUL; text "Hello" with wParam 4 copies "Hel" and
        // returns 3.
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        memcpy(buffer, w->text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_RBUTTONUP: {
        // The coordinates are signed, so clicks left of or above the client area keep their sign
        // before they are turned into screen coordinates.
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_CONTEXTMENU: {
        // A child that does not handle it hands it to its parent.
        if ((GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd))
            return SendMessageA(GetParent(hwnd), WM_CONTEXTMENU, wParam, lParam);
        // A top-level window, or a child without a parent, ends the chain up through the ancestors
        // and returns 0.
        return 0;
    }
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null procedure gives 0 without any call.
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}
