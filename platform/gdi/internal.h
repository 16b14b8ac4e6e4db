// Internals shared by the files of the drawing layer. Not for modules.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gdi/gdi.h"

namespace qplatform::gdi {

// Pixel memory taken zeroed from the system and not written when made: a large window's
// pages are only mapped where it is drawn.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n) {
        void* p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <class U>
    void construct(U*) {}  // already zero
    template <class U, class... A>
    void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

// A pixel surface, top row first, each pixel 0x00RRGGBB; rows are width pixels.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t, ZeroedAllocator<uint32_t>> px;
    // Keeps the top-left content, new area black; at most the largest window across and
    // down. False, the surface as it was, when there is no memory for it.
    bool Resize(int w, int h);
};

enum class Kind { Bitmap, Pen, Brush, Font, DC };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selections = 0;  // how many DCs hold it selected
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    std::shared_ptr<Surface> surface;
    HDC selected_in = nullptr;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    bool hollow = false;
    COLORREF color = 0;
};

struct SizedFont;

struct Font : Object {
    Font() : Object(Kind::Font) {}
    int height = 0;
    int width = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    std::string face;
    SizedFont* sized = nullptr;  // its faces and glyphs at its size, found on first use (text.cpp)
};

struct DC : Object {
    enum class Type { Memory, Window, Screen };
    DC() : Object(Kind::DC) {}
    Type type = Type::Memory;
    HWND hwnd = nullptr;
    std::shared_ptr<Surface> surface;  // what the DC draws on; null for the screen
    int origin_x = 0;                  // the DC's (0, 0) in the surface
    int origin_y = 0;
    RECT clip{};  // surface coordinates
    HGDIOBJ bitmap = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    int bk_mode = OPAQUE;
    COLORREF bk_color = RGB(255, 255, 255);
    COLORREF text_color = RGB(0, 0, 0);
    int rop2 = R2_COPYPEN;
    int stretch_mode = BLACKONWHITE;
    POINT pos{0, 0};
};

// Every object and DC lives in one table under one lock.
std::mutex& Lock();
HGDIOBJ AddLocked(std::unique_ptr<Object> obj);
Object* FindLocked(HGDIOBJ handle);
template <class T>
T* FindLocked(HGDIOBJ handle, Kind kind) {
    Object* o = FindLocked(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
inline DC* FindDCLocked(HDC hdc) { return FindLocked<DC>(hdc, Kind::DC); }
void RemoveLocked(HGDIOBJ handle);
// A new DC with the stock pen, brush and font selected.
HDC NewDCLocked(DC::Type type);
// Drops the DC's hold on its selected objects (before the DC goes).
void ReleaseSelectionsLocked(DC& dc);

// The DC's target area: the surface and the clip rectangle; false when nothing can be drawn.
bool TargetLocked(DC& dc, Surface*& surface, RECT& clip);

inline uint32_t ToPixel(COLORREF c) {
    return ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) | GetBValue(c);
}

// Text in the ANSI code page as code points, into out (its room is reused).
void AnsiToCodePoints(const char* text, int length, std::u32string& out);

}  // namespace qplatform::gdi
