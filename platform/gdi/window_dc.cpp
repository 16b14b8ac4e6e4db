// Window DCs: a top-level window owns a pixel surface the size of its client area;
// a child draws into its top-level window's surface at its own offset, clipped to
// itself and its ancestors. BeginPaint and EndPaint get their DCs from here.
#include <new>
#include <unordered_map>

#include "gdi/internal.h"
#include "platform_startup.h"
#include "win/paint_seam.h"

namespace qplatform::gdi {

namespace {

// Surfaces keyed by top-level window; shared_ptr lets a DC keep drawing on a surface after its map
// entry is erased.
std::unordered_map<HWND, std::shared_ptr<Surface>>& Surfaces() {
    static auto* s = new std::unordered_map<HWND, std::shared_ptr<Surface>>;
    return *s;
}

bool IsChildWindow(HWND hwnd) { return (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Climbs parents while the window has WS_CHILD; a broken chain gives null.
HWND TopLevelOf(HWND hwnd) {
    while (hwnd && IsChildWindow(hwnd)) hwnd = GetParent(hwnd);
    return hwnd;
}

POINT ClientOrigin(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return p;
}

// Where a window's client area lies in its top-level surface, and what of it is visible.
struct Placement {
    HWND top = nullptr;
    SIZE top_size{0, 0};
    POINT origin{0, 0};
    RECT clip{0, 0, 0, 0};
};

// Example: top client 200 x 100 at screen (0, 0), child client 100 x 50 at (150, 20): origin (150,
// 20), clip {150, 20, 200, 70}, cut further by each ancestor below the top.
bool Place(HWND hwnd, Placement* out) {
    if (!IsWindow(hwnd)) return false;
    HWND top = TopLevelOf(hwnd);
    if (!top) return false;
    RECT top_client{};
    GetClientRect(top, &top_client);
    POINT top_origin = ClientOrigin(top);
    POINT origin = ClientOrigin(hwnd);
    out->top = top;
    out->top_size = SIZE{top_client.right, top_client.bottom};
    out->origin = POINT{origin.x - top_origin.x, origin.y - top_origin.y};
    RECT clip{0, 0, top_client.right, top_client.bottom};
    for (HWND w = hwnd; w && w != top; w = GetParent(w)) {
        RECT r{};
        GetClientRect(w, &r);
        POINT o = ClientOrigin(w);
        OffsetRect(&r, o.x - top_origin.x, o.y - top_origin.y);
        // An ancestor that hides the window leaves an empty clip; nothing is drawn.
        if (!IntersectRect(&clip, &clip, &r)) {
            SetRectEmpty(&clip);
            break;
        }
    }
    out->clip = clip;
    return true;
}

// Makes the top-level surface on first use and follows its client size each time; if Resize fails
// the old size stays.
std::shared_ptr<Surface> SurfaceLocked(const Placement& p) {
    auto& slot = Surfaces()[p.top];
    if (!slot) slot = std::make_shared<Surface>();
    slot->Resize(p.top_size.cx, p.top_size.cy);
    return slot;
}

// Only the map's hold ends; DCs still holding the surface keep it alive.
void WindowDestroyed(HWND hwnd) {
    std::lock_guard<std::mutex> lock(Lock());
    Surfaces().erase(hwnd);
}

HDC AcquireForPaint(HWND hwnd) { return GetDC(hwnd); }
void ReleaseForPaint(HWND hwnd, HDC hdc) { ReleaseDC(hwnd, hdc); }

}  // namespace

}  // namespace qplatform::gdi

qplatform::PaintSeam qplatform::GdiPaintBackend() {
    PaintSeam seam;
    seam.acquire_window_dc = &gdi::AcquireForPaint;
    seam.release_window_dc = &gdi::ReleaseForPaint;
    seam.window_destroyed = &gdi::WindowDestroyed;
    return seam;
}

using namespace qplatform::gdi;

// Place runs before the lock is taken. A null hwnd gives a screen DC with no surface, on which
// drawing does nothing.
HDC GetDC(HWND hwnd) {
    Placement p;
    if (hwnd && !Place(hwnd, &p)) return nullptr;
    std::lock_guard<std::mutex> lock(Lock());
    if (!hwnd) return NewDCLocked(DC::Type::Screen);
    HDC hdc = NewDCLocked(DC::Type::Window);
    DC* dc = FindDCLocked(hdc);
    dc->hwnd = hwnd;
    dc->surface = SurfaceLocked(p);
    dc->origin_x = p.origin.x;
    dc->origin_y = p.origin.y;
    dc->clip = p.clip;
    return hdc;
}

// The hwnd must match the one the DC was got with; memory DCs go through DeleteDC.
int ReleaseDC(HWND hwnd, HDC hdc) {
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    if (!dc || dc->type == DC::Type::Memory || dc->hwnd != hwnd) return 0;
    ReleaseSelectionsLocked(*dc);
    RemoveLocked(hdc);
    return 1;
}

// Client pixels that fall outside the surface are left 0.
BOOL qplatform::ReadWindowPixels(HWND hwnd, Pixels* out) {
    Placement p;
    if (!out || !Place(hwnd, &p)) return FALSE;
    RECT client{};
    GetClientRect(hwnd, &client);
    std::lock_guard<std::mutex> lock(Lock());
    std::shared_ptr<Surface> s = SurfaceLocked(p);
    try {
        out->data.assign((size_t)client.right * (size_t)client.bottom, 0);
    } catch (const std::bad_alloc&) {
        out->data.clear();
        out->width = out->height = 0;
        return FALSE;
    }
    out->width = client.right;
    out->height = client.bottom;
    for (int y = 0; y < client.bottom; ++y) {
        int sy = y + p.origin.y;
        if (sy < 0 || sy >= s->height) continue;
        for (int x = 0; x < client.right; ++x) {
            int sx = x + p.origin.x;
            if (sx < 0 || sx >= s->width) continue;
            out->data[(size_t)y * client.right + x] = s->px[(size_t)sy * s->width + sx];
        }
    }
    return TRUE;
}
