// Window geometry: client and window rectangles, client and screen coordinates,
// position, size and z-order.
#include <algorithm>

#include "win/internal.h"

using namespace qplatform::detail;

namespace {

// Screen position of the window's client origin; false when hwnd is no window.
bool ClientOriginLocked(HWND hwnd, POINT* origin) {
    Window* w = FindWindowLocked(hwnd);
    if (!w) return false;
    LONG x = 0, y = 0;
    // Adds up each rect's left and top through the chain of WS_CHILD parents; a window that is not
    // a child has a rect already in screen coordinates, so the walk stops there. A child at
    // (10,20) inside a top-level window at (100,50) has its origin at (110,70).
    while (w) {
        x += w->rect.left;
        y += w->rect.top;
        if (!(w->style & WS_CHILD)) break;
        // If a parent is missing the walk ends with the sum so far.
        w = FindWindowLocked(w->parent);
    }
    origin->x = x;
    origin->y = y;
    return true;
}

}  // namespace

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    TableGuard lock;
    Window* w = LookUpWindowLocked(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    POINT o;
    if (!w || !rect || !ClientOriginLocked(hwnd, &o)) return FALSE;
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    TableGuard lock;
    POINT o;
    if (!point || !ClientOriginLocked(hwnd, &o)) return FALSE;
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    TableGuard lock;
    POINT o;
    if (!point || !ClientOriginLocked(hwnd, &o)) return FALSE;
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// The window is changed under the table lock, and the messages go out only after the lock is
// released, since window procedures are never called with it held.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool moved = false, sized = false;
    RECT nr;
    {
        TableGuard lock;
        Window* w = LookUpWindowLocked(hwnd);
        if (!w) return FALSE;
        nr = w->rect;
        if (!(flags & SWP_NOMOVE)) {
            // Positions and sizes are clamped to the window limits before being compared.
            x = WindowCoordinate(x);
            y = WindowCoordinate(y);
            // moved is set only for a real change, so setting the same position sends no WM_MOVE.
            moved = (x != nr.left || y != nr.top);
            // A move keeps the current width and height.
            LONG width = nr.right - nr.left, height = nr.bottom - nr.top;
            nr = RECT{x, y, x + width, y + height};
        }
        if (!(flags & SWP_NOSIZE)) {
            cx = WindowExtent(cx);
            cy = WindowExtent(cy);
            // The size is compared with the rect after any move, which leaves width and height
            // unchanged.
            sized = (cx != nr.right - nr.left || cy != nr.bottom - nr.top);
            nr.right = nr.left + cx;
            nr.bottom = nr.top + cy;
        }
        w->rect = nr;
        if (!(flags & SWP_NOZORDER)) {
            auto& sib = SiblingsLocked(w);
            RemoveFromList(sib, hwnd);
            // HWND_BOTTOM goes last in the topmost-first list; any other insertAfter not found in
            // the list, null and hwnd itself included, puts the window first.
            if (insertAfter == HWND_BOTTOM) {
                sib.push_back(hwnd);
            } else {
                auto it = std::find(sib.begin(), sib.end(), insertAfter);
                sib.insert(it == sib.end() ? sib.begin() : it + 1, hwnd);
            }
        }
    }
    if (moved) SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(nr.left, nr.top));
    if (sized) SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(nr.right - nr.left, nr.bottom - nr.top));
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    // Only a real move or resize invalidates the window, and SWP_NOREDRAW suppresses even that.
    if ((moved || sized) && !(flags & SWP_NOREDRAW)) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // MoveWindow always keeps the z-order; repaint FALSE turns off the invalidation.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}
