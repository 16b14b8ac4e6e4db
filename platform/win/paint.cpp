// Update regions and the paint cycle. A window's update region is kept as its
// bounding rectangle; WM_PAINT is generated only when nothing else is queued.
#include <algorithm>

#include "win/internal.h"
#include "win/paint_seam.h"

namespace qplatform {

namespace {
// Copied in by SetPaintSeam; GetPaintSeam hands out a reference to this same object.
PaintSeam g_seam;
}

void SetPaintSeam(const PaintSeam& seam) { g_seam = seam; }
const PaintSeam& GetPaintSeam() { return g_seam; }

}  // namespace qplatform

namespace qplatform::detail {

// Thread and filter travel through the void* context because the predicate is a captureless
// lambda. A window qualifies when it belongs to the thread, has a pending update, is not being
// destroyed, is the filter window or its child when a filter is given, and is visible; the first
// one FirstWindowLocked accepts is returned.
HWND FindWindowNeedingPaint(DWORD thread, HWND filter) {
    struct Want {
        DWORD thread;
        HWND filter;
    } want{thread, filter};
    TableGuard lock;
    return FirstWindowLocked(
        [](const Window& w, void* context) {
            const Want& c = *static_cast<Want*>(context);
            if (w.thread != c.thread || !w.has_update || w.destroying) return false;
            if (c.filter && w.handle != c.filter && !IsChild(c.filter, w.handle)) return false;
            return IsWindowVisible(w.handle) != FALSE;
        },
        &want);
}

}  // namespace qplatform::detail

using namespace qplatform::detail;

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) {
    DWORD thread;
    {
        TableGuard lock;
        Window* w = LookUpWindowLocked(hwnd);
        if (!w) return FALSE;
        // The client area is taken as the window's width and height from origin 0,0.
        RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        RECT r = client;
        // A NULL rect invalidates the whole client area; a rect wholly outside it succeeds without
        // change.
        if (rect && !IntersectRect(&r, rect, &client)) return TRUE;  // nothing of it is inside
        if (IsRectEmpty(&r)) return TRUE;
        // Only a bounding box is kept: invalidating {0,0,10,10} and then {50,50,60,60} leaves
        // {0,0,60,60}.
        if (w->has_update) UnionRect(&w->update, &w->update, &r);
        else w->update = r;
        w->has_update = true;
        if (erase) w->erase_pending = true;
        thread = w->thread;
    }
    // Wakes the owning thread's loop, after the table lock is released, so its next retrieval can
    // find this window needing WM_PAINT.
    if (auto q = QueueOf(thread)) q->Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    if (!w->has_update) return TRUE;
    // A bounding rectangle can only be cleared whole.
    RECT both;
    // The update is cleared only when rect covers all of it; a partial rect leaves it untouched,
    // and a NULL rect clears it whole.
    if (!rect || (IntersectRect(&both, rect, &w->update) && EqualRect(&both, &w->update))) {
        w->has_update = false;
        w->erase_pending = false;
        SetRectEmpty(&w->update);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    if (!w) return FALSE;
    if (rect) {
        if (w->has_update) *rect = w->update;
        else SetRectEmpty(rect);
    }
    return w->has_update ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool needs;
    {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        needs = w->has_update;
    }
    // Sent straight to the window procedure, not queued; nothing happens for a hidden window or
    // one with no update.
    if (needs && IsWindowVisible(hwnd)) SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    bool erase;
    {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        if (!w) return nullptr;
        paint->rcPaint = w->has_update ? w->update : RECT{0, 0, 0, 0};
        erase = w->erase_pending;
        // The region is cleared before painting, so an invalidation made during the paint starts a
        // new region and a new WM_PAINT.
        w->has_update = false;
        w->erase_pending = false;
        SetRectEmpty(&w->update);
    }
    const auto& seam = qplatform::GetPaintSeam();
    paint->hdc = seam.acquire_window_dc ? seam.acquire_window_dc(hwnd) : nullptr;
    // fErase is TRUE when WM_ERASEBKGND answered zero, meaning the background was not erased.
    if (erase) paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    const auto& seam = qplatform::GetPaintSeam();
    // Releases only the DC BeginPaint acquired; a NULL hdc, as when no seam is installed, releases
    // nothing.
    if (paint && paint->hdc && seam.release_window_dc) seam.release_window_dc(hwnd, paint->hdc);
    return TRUE;
}
