// The object table, memory DCs, selection and the DC's drawing state.
#include <algorithm>
#include <new>
#include <unordered_map>
#include <utility>

#include "gdi/internal.h"

namespace qplatform::gdi {

namespace {

using ObjectMap = std::unordered_map<uintptr_t, std::unique_ptr<Object>>;

// Owns every object, keyed by the integer value that callers hold as the handle; the map's
// unique_ptr is the only owner, so erasing or extracting a key ends the object.
struct Table {
    ObjectMap objects;
    // Deleted pens, brushes, fonts and DCs, table node and all, for the next one made: a
    // paint makes and deletes a memory DC and the overlay's font every time.
    std::vector<ObjectMap::node_type> spare;
    // Handles start at 0x10000 and step by 16, and this counter only goes up, including when a
    // spare node is reused, so a handle of a deleted object finds nothing instead of a newer
    // object.
    uintptr_t next = 0x10000;
    // Indexed by the stock-object constant; slots that MakeStockLocked does not fill stay null,
    // and GetStockObject returns that null for them.
    HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
    // Made last in MakeStockLocked, so it also marks that all the stock objects exist.
    HGDIOBJ default_bitmap = nullptr;  // the 1 x 1 bitmap of fresh memory DCs
};

// Allocated once and never deleted.
Table& T() {
    static Table* t = new Table;  // outlives the modules' static destructors
    return *t;
}

// Builds a T, lets fill set its fields, then marks it stock so that DeleteObject keeps it and
// SelectObject does not bind it to one DC.
template <class T, class F>
HGDIOBJ AddStockLocked(F fill) {
    auto obj = std::make_unique<T>();
    fill(*obj);
    obj->stock = true;
    return AddLocked(std::move(obj));
}

// Called under the lock by NewDCLocked and GetStockObject; after the first run the default_bitmap
// check returns at once.
void MakeStockLocked() {
    if (T().default_bitmap) return;
    T().stock[WHITE_BRUSH] = AddStockLocked<Brush>([](Brush& b) { b.color = RGB(255, 255, 255); });
    T().stock[BLACK_BRUSH] = AddStockLocked<Brush>([](Brush& b) { b.color = RGB(0, 0, 0); });
    T().stock[NULL_BRUSH] = AddStockLocked<Brush>([](Brush& b) { b.hollow = true; });
    T().stock[WHITE_PEN] = AddStockLocked<Pen>([](Pen& p) { p.color = RGB(255, 255, 255); });
    T().stock[BLACK_PEN] = AddStockLocked<Pen>([](Pen& p) { p.color = RGB(0, 0, 0); });
    T().stock[NULL_PEN] = AddStockLocked<Pen>([](Pen& p) { p.style = PS_NULL; });
    // The system font: a bold sans serif, 16 pixels per line.
    T().stock[SYSTEM_FONT] = AddStockLocked<Font>([](Font& f) {
        f.height = 16;
        f.weight = FW_BOLD;
        f.face = "Arial";
    });
    T().stock[DEFAULT_GUI_FONT] = AddStockLocked<Font>([](Font& f) {
        // A negative height is taken by Measure in text.cpp as the em size, here 11 pixels, rather
        // than the cell height.
        f.height = -11;
        f.face = "Arial";
    });
    T().default_bitmap = AddStockLocked<Bitmap>([](Bitmap& b) {
        b.surface = std::make_shared<Surface>();
        // One zeroed, so black, pixel that memory DCs draw on until a bitmap is selected into
        // them.
        b.surface->Resize(1, 1);
    });
}

}  // namespace

// Heap-allocated and never destroyed, so calls made during static destruction still find a working
// lock.
std::mutex& Lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Takes ownership and hands back the key as the handle; the key is fresh from next, so emplace
// never meets an existing entry.
HGDIOBJ AddLocked(std::unique_ptr<Object> obj) {
    uintptr_t h = T().next;
    T().next += 16;
    T().objects.emplace(h, std::move(obj));
    return reinterpret_cast<HGDIOBJ>(h);
}

// A null or unknown handle gives null; the kind is not checked here, which is what the templated
// overload adds.
Object* FindLocked(HGDIOBJ handle) {
    auto it = T().objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == T().objects.end() ? nullptr : it->second.get();
}

// Extracting keeps the map node; bitmaps, and any node once 16 are spare, are destroyed when node
// goes out of scope at return.
void RemoveLocked(HGDIOBJ handle) {
    auto node = T().objects.extract(reinterpret_cast<uintptr_t>(handle));
    if (node.empty()) return;
    Object* o = node.mapped().get();
    if (o->kind == Kind::Bitmap || T().spare.size() >= 16) return;
    if (o->kind == Kind::DC) *static_cast<DC*>(o) = DC();  // lets go of its surface now
    T().spare.push_back(std::move(node));
}

namespace {

// A new object of type T under a new handle, in a spare node of its kind when there is one.
template <class O>
O* NewLocked(HGDIOBJ* handle) {
    // A temporary O is built only to read its kind.
    const Kind kind = O().kind;
    auto& spare = T().spare;
    // Linear search, at most 16 entries; the first spare node of the same kind is taken.
    for (size_t i = 0; i < spare.size(); ++i) {
        if (spare[i].mapped()->kind != kind) continue;
        ObjectMap::node_type node = std::move(spare[i]);
        spare.erase(spare.begin() + (ptrdiff_t)i);
        O* obj = static_cast<O*>(node.mapped().get());
        *obj = O();
        // The reused node gets a new key, so the handle it had before still finds nothing.
        node.key() = T().next;
        T().next += 16;
        *handle = reinterpret_cast<HGDIOBJ>(node.key());
        T().objects.insert(std::move(node));
        return obj;
    }
    // No spare of this kind: a fresh allocation, added like any other object.
    auto made = std::make_unique<O>();
    O* obj = made.get();
    *handle = AddLocked(std::move(made));
    return obj;
}

}  // namespace

// Sizes are clamped to 0 through QUELIX_MAX_WINDOW_SIZE. Example: 4 x 3 resized to 2 x 5 copies
// rows 0 to 2 and columns 0 to 1; rows 3 and 4 are black and old columns 2 and 3 are dropped.
bool Surface::Resize(int w, int h) {
    w = std::clamp(w, 0, QUELIX_MAX_WINDOW_SIZE);
    h = std::clamp(h, 0, QUELIX_MAX_WINDOW_SIZE);
    if (w == width && h == height) return true;
    // Built apart from px so a failed allocation leaves the current pixels, width and height
    // untouched.
    decltype(px) next;
    try {
        next.resize((size_t)w * (size_t)h);  // zero
    } catch (const std::bad_alloc&) {
        return false;  // the surface stays as it was; drawing is clipped to it
    }
    for (int y = 0; y < std::min(h, height); ++y)
        for (int x = 0; x < std::min(w, width); ++x) next[(size_t)y * w + x] = px[(size_t)y * width + x];
    // The old buffer is freed when next leaves scope.
    px.swap(next);
    width = w;
    height = h;
    return true;
}

// The clip is the DC's clip cut to the surface's current size. Example: surface 100 x 50, DC clip
// {90, 40, 120, 60} gives {90, 40, 100, 50}; a clip wholly outside, as after a shrink, gives
// false.
bool TargetLocked(DC& dc, Surface*& surface, RECT& clip) {
    if (!dc.surface) return false;
    surface = dc.surface.get();
    RECT bounds{0, 0, surface->width, surface->height};
    if (!IntersectRect(&clip, &bounds, &dc.clip)) return false;
    return true;
}

// A DC with the stock drawing objects selected.
HDC NewDCLocked(DC::Type type) {
    // The stock objects must exist before their handles are copied into the DC.
    MakeStockLocked();
    HGDIOBJ h = nullptr;
    DC* dc = NewLocked<DC>(&h);
    dc->type = type;
    dc->pen = T().stock[BLACK_PEN];
    dc->brush = T().stock[WHITE_BRUSH];
    dc->font = T().stock[SYSTEM_FONT];
    return static_cast<HDC>(h);
}

// Decrements each selected object's count and frees a bitmap's tie to this DC, so DeleteObject can
// remove them afterwards and the bitmap can be selected elsewhere.
void ReleaseSelectionsLocked(DC& dc) {
    for (HGDIOBJ h : {dc.bitmap, dc.pen, dc.brush, dc.font}) {
        if (Object* o = FindLocked(h)) {
            if (o->selections > 0) --o->selections;
            if (o->kind == Kind::Bitmap) static_cast<Bitmap*>(o)->selected_in = nullptr;
        }
    }
}

}  // namespace qplatform::gdi

using namespace qplatform::gdi;

// A non-null hdc must be a live DC but is otherwise unused; the new DC draws on the 1 x 1 default
// bitmap.
HDC CreateCompatibleDC(HDC hdc) {
    std::lock_guard<std::mutex> lock(Lock());
    if (hdc && !FindDCLocked(hdc)) return nullptr;
    HDC mem = NewDCLocked(DC::Type::Memory);
    DC* dc = FindDCLocked(mem);
    dc->bitmap = T().default_bitmap;
    // The default bitmap is never removed (DeleteObject returns early on stock objects), so this
    // lookup finds it.
    dc->surface = FindLocked<Bitmap>(dc->bitmap, Kind::Bitmap)->surface;
    dc->clip = RECT{0, 0, 1, 1};
    return mem;
}

// Selections are released before removal so the pen, brush, font and bitmap it held become
// deletable.
BOOL DeleteDC(HDC hdc) {
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    if (!dc || dc->type == DC::Type::Window) return FALSE;  // window DCs go back through ReleaseDC
    ReleaseSelectionsLocked(*dc);
    RemoveLocked(hdc);
    return TRUE;
}

// Returns the handle previously in the slot for the object's kind, or null when the DC, object or
// kind is refused.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    Object* o = FindLocked(obj);
    if (!dc || !o) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case Kind::Pen: slot = &dc->pen; break;
    case Kind::Brush: slot = &dc->brush; break;
    case Kind::Font: slot = &dc->font; break;
    case Kind::Bitmap: {
        // Only memory DCs hold bitmaps, and a bitmap sits in one DC at a time.
        auto* b = static_cast<Bitmap*>(o);
        if (dc->type != DC::Type::Memory) return nullptr;
        // The stock default bitmap may sit in many memory DCs at once; any other bitmap only in
        // one.
        if (!b->stock && b->selected_in && b->selected_in != hdc) return nullptr;
        slot = &dc->bitmap;
        break;
    }
    case Kind::DC: return nullptr;
    }
    HGDIOBJ previous = *slot;
    // Reselecting the same object returns early so its count is not raised twice.
    if (previous == obj) return previous;
    if (Object* p = FindLocked(previous)) {
        if (p->selections > 0) --p->selections;
        if (p->kind == Kind::Bitmap) static_cast<Bitmap*>(p)->selected_in = nullptr;
    }
    *slot = obj;
    // DeleteObject refuses objects whose count is above zero.
    ++o->selections;
    if (o->kind == Kind::Bitmap) {
        auto* b = static_cast<Bitmap*>(o);
        if (!b->stock) b->selected_in = hdc;
        dc->surface = b->surface;
        // The clip becomes the whole bitmap; the origin is left as it was.
        dc->clip = RECT{0, 0, b->surface->width, b->surface->height};
    }
    return previous;
}

// DC handles are refused; stock objects report success but stay; selected objects are refused.
BOOL DeleteObject(HGDIOBJ obj) {
    std::lock_guard<std::mutex> lock(Lock());
    Object* o = FindLocked(obj);
    if (!o || o->kind == Kind::DC) return FALSE;
    if (o->stock) return TRUE;
    if (o->selections > 0) return FALSE;
    RemoveLocked(obj);
    return TRUE;
}

// Out-of-range indexes give null; in-range indexes without a stock object also give null.
HGDIOBJ GetStockObject(int index) {
    std::lock_guard<std::mutex> lock(Lock());
    MakeStockLocked();
    if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
    return T().stock[index];
}

// Size checks run before taking the lock.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    // No bitmap larger than the largest window, nor one there is no memory for.
    if (width <= 0 || height <= 0 || width > QUELIX_MAX_WINDOW_SIZE || height > QUELIX_MAX_WINDOW_SIZE) return nullptr;
    std::lock_guard<std::mutex> lock(Lock());
    if (hdc && !FindDCLocked(hdc)) return nullptr;
    auto b = std::make_unique<Bitmap>();
    b->surface = std::make_shared<Surface>();
    // On failure the unique_ptr frees the bitmap, so no handle is made.
    if (!b->surface->Resize(width, height)) return nullptr;
    return static_cast<HBITMAP>(AddLocked(std::move(b)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    std::lock_guard<std::mutex> lock(Lock());
    HGDIOBJ h = nullptr;
    // Only the low 24 bits of the colour are kept.
    NewLocked<Brush>(&h)->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(h);
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Only solid and null pens are made; other styles give null.
    if (style != PS_SOLID && style != PS_NULL) return nullptr;
    std::lock_guard<std::mutex> lock(Lock());
    HGDIOBJ h = nullptr;
    Pen* p = NewLocked<Pen>(&h);
    p->style = style;
    p->width = width < 1 ? 1 : width;
    p->color = color & 0xFFFFFF;
    return static_cast<HPEN>(h);
}

// Unnamed parameters are ignored; a negative width is made positive, FW_DONTCARE becomes normal
// weight, and a null or empty face becomes Arial.
HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD, DWORD,
                  DWORD, DWORD, LPCSTR face) {
    std::lock_guard<std::mutex> lock(Lock());
    HGDIOBJ h = nullptr;
    Font* f = NewLocked<Font>(&h);
    f->height = height;
    f->width = width < 0 ? -width : width;
    f->weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
    f->italic = italic != 0;
    f->face = face && *face ? face : "Arial";
    return static_cast<HFONT>(h);
}

namespace {

// Runs change on the DC under the lock and returns its result, or failure when the handle is not a
// DC.
template <class V, class F>
V SetState(HDC hdc, V failure, F change) {
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    return dc ? change(*dc) : failure;
}

}  // namespace

// Each setter returns the old value, or the failure value for an unknown DC or a refused mode.
int SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return SetState(hdc, 0, [&](DC& dc) { return std::exchange(dc.bk_mode, mode); });
}
int GetBkMode(HDC hdc) {
    return SetState(hdc, 0, [](DC& dc) { return dc.bk_mode; });
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return SetState(hdc, (COLORREF)CLR_INVALID, [&](DC& dc) { return std::exchange(dc.bk_color, color & 0xFFFFFF); });
}
COLORREF GetBkColor(HDC hdc) {
    return SetState(hdc, (COLORREF)CLR_INVALID, [](DC& dc) { return dc.bk_color; });
}
COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return SetState(hdc, (COLORREF)CLR_INVALID,
                    [&](DC& dc) { return std::exchange(dc.text_color, color & 0xFFFFFF); });
}
COLORREF GetTextColor(HDC hdc) {
    return SetState(hdc, (COLORREF)CLR_INVALID, [](DC& dc) { return dc.text_color; });
}
int SetROP2(HDC hdc, int mode) {
    if (mode < R2_BLACK || mode > R2_WHITE) return 0;
    return SetState(hdc, 0, [&](DC& dc) { return std::exchange(dc.rop2, mode); });
}
int GetROP2(HDC hdc) {
    return SetState(hdc, 0, [](DC& dc) { return dc.rop2; });
}
int SetStretchBltMode(HDC hdc, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    return SetState(hdc, 0, [&](DC& dc) { return std::exchange(dc.stretch_mode, mode); });
}
int GetStretchBltMode(HDC hdc) {
    return SetState(hdc, 0, [](DC& dc) { return dc.stretch_mode; });
}

// Width and height are set only after the copy succeeds; on allocation failure out is left empty
// with zero size.
BOOL qplatform::ReadBitmapPixels(HBITMAP bitmap, Pixels* out) {
    std::lock_guard<std::mutex> lock(Lock());
    Bitmap* b = FindLocked<Bitmap>(bitmap, Kind::Bitmap);
    if (!b || !out) return FALSE;
    try {
        out->data.assign(b->surface->px.begin(), b->surface->px.end());
    } catch (const std::bad_alloc&) {
        out->data.clear();
        out->width = out->height = 0;
        return FALSE;
    }
    out->width = b->surface->width;
    out->height = b->surface->height;
    return TRUE;
}
