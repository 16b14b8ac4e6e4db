// Pen lines: one pixel wide, the end point left out (so a closed outline touches
// each corner once), each pixel combined with the pen by the DC's mix mode.
#include <cstdlib>

#include "gdi/internal.h"

namespace qplatform::gdi {

namespace {

uint32_t Mix(int rop2, uint32_t dest, uint32_t pen) {
    switch (rop2) {
    case R2_BLACK: return 0;
    case R2_WHITE: return 0xFFFFFF;
    case R2_NOT: return ~dest & 0xFFFFFF;
    case R2_COPYPEN: return pen;
    case 2: return ~(dest | pen) & 0xFFFFFF;  // R2_NOTMERGEPEN
    case 3: return dest & ~pen & 0xFFFFFF;    // R2_MASKNOTPEN
    case 4: return ~pen & 0xFFFFFF;           // R2_NOTCOPYPEN
    case 5: return pen & ~dest & 0xFFFFFF;    // R2_MASKPENNOT
    case 7: return (dest ^ pen) & 0xFFFFFF;   // R2_XORPEN
    case 8: return ~(dest & pen) & 0xFFFFFF;  // R2_NOTMASKPEN
    case 9: return dest & pen;                // R2_MASKPEN
    case 10: return ~(dest ^ pen) & 0xFFFFFF; // R2_NOTXORPEN
    case 11: return dest;                     // R2_NOP
    case 12: return (dest | ~pen) & 0xFFFFFF; // R2_MERGENOTPEN
    case 14: return (pen | ~dest) & 0xFFFFFF; // R2_MERGEPENNOT
    case 15: return dest | pen;               // R2_MERGEPEN
    default: return pen;
    }
}

}  // namespace

}  // namespace qplatform::gdi

using namespace qplatform::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->pos;
    dc->pos = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    if (!dc) return FALSE;
    POINT from = dc->pos;
    dc->pos = POINT{x, y};
    Pen* pen = FindLocked<Pen>(dc->pen, Kind::Pen);
    Surface* s = nullptr;
    RECT clip{};
    if (!pen || pen->style == PS_NULL || !TargetLocked(*dc, s, clip)) return TRUE;
    uint32_t color = ToPixel(pen->color);
    // Bresenham from the start point, stopping before the end point.
    int x0 = from.x, y0 = from.y;
    int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        int px = x0 + dc->origin_x;
        int py = y0 + dc->origin_y;
        if (px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom) {
            uint32_t& p = s->px[(size_t)py * s->width + px];
            p = Mix(dc->rop2, p, color);
        }
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return TRUE;
}
