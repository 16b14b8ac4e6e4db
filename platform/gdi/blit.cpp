// Fills, block copies and the stretching of device-independent pictures.
#include <pixman.h>

#include <algorithm>
#include <cstring>

#include "gdi/internal.h"

namespace qplatform::gdi {

namespace {

pixman_image_t* Wrap(Surface& s) {
    return pixman_image_create_bits(PIXMAN_x8r8g8b8, s.width, s.height, s.px.data(), s.width * 4);
}

// pixman may fill the unused top byte; surfaces keep it zero.
void ClearUnusedByte(Surface& s, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) s.px[(size_t)y * s.width + x] &= 0xFFFFFF;
}

// Destination rectangle (DC coordinates) in surface coordinates, cut to the clip.
bool DestRect(const DC& dc, const RECT& clip, int x, int y, int w, int h, RECT* out) {
    RECT r{x + dc.origin_x, y + dc.origin_y, x + dc.origin_x + w, y + dc.origin_y + h};
    return IntersectRect(out, &r, &clip) != FALSE;
}

// The source picture described by a bitmap info header, read row by row.
struct Dib {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;  // rows
    bool bottom_up = true;
    int bytes_per_pixel = 3;
    size_t stride = 0;

    // Top-down row t of the picture.
    const uint8_t* Row(int t) const { return bits + stride * (size_t)(bottom_up ? height - 1 - t : t); }
    uint32_t Pixel(int x, int t) const {
        const uint8_t* p = Row(t) + (size_t)x * bytes_per_pixel;
        return ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
    }
};

bool ReadDib(const void* bits, const BITMAPINFO* info, Dib* out) {
    if (!bits || !info) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32)) return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    out->bits = static_cast<const uint8_t*>(bits);
    out->width = h.biWidth;
    out->height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    out->bottom_up = h.biHeight > 0;
    out->bytes_per_pixel = h.biBitCount / 8;
    out->stride = (((size_t)h.biWidth * h.biBitCount + 31) / 32) * 4;
    return true;
}

// Each destination pixel takes the source pixel under its centre.
void StretchNearest(const Dib& dib, int sx, int st, int sw, int sh, int dx, int dy, int dw, int dh,
                    const RECT& cut, Surface& s) {
    for (int y = cut.top; y < cut.bottom; ++y) {
        int64_t j = y - dy;
        int t = st + (int)(((2 * j + 1) * sh) / (2 * (int64_t)dh));
        uint32_t* row = &s.px[(size_t)y * s.width];
        for (int x = cut.left; x < cut.right; ++x) {
            int64_t i = x - dx;
            int u = sx + (int)(((2 * i + 1) * sw) / (2 * (int64_t)dw));
            row[x] = dib.Pixel(u, t);
        }
    }
}

// Each destination pixel takes the average of the source area it covers.
bool StretchHalftone(const Dib& dib, int sx, int st, int sw, int sh, int dx, int dy, int dw, int dh,
                     const RECT& cut, Surface& s) {
    std::vector<uint32_t> src((size_t)sw * (size_t)sh);
    for (int t = 0; t < sh; ++t)
        for (int u = 0; u < sw; ++u) src[(size_t)t * sw + u] = dib.Pixel(sx + u, st + t);
    pixman_image_t* in = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, src.data(), sw * 4);
    pixman_image_t* out = Wrap(s);
    bool ok = in && out;
    if (ok) {
        pixman_fixed_t scale_x = pixman_double_to_fixed((double)sw / dw);
        pixman_fixed_t scale_y = pixman_double_to_fixed((double)sh / dh);
        pixman_transform_t tr;
        pixman_transform_init_scale(&tr, scale_x, scale_y);
        pixman_image_set_transform(in, &tr);
        int n = 0;
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, scale_x, scale_y, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
        ok = params && pixman_image_set_filter(in, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        free(params);
        pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
        if (ok)
            pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, cut.left - dx, cut.top - dy, 0, 0, cut.left,
                                     cut.top, cut.right - cut.left, cut.bottom - cut.top);
        ClearUnusedByte(s, cut);
    }
    if (in) pixman_image_unref(in);
    if (out) pixman_image_unref(out);
    return ok;
}

}  // namespace

}  // namespace qplatform::gdi

using namespace qplatform::gdi;

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    Brush* b = FindLocked<Brush>(brush, Kind::Brush);
    Surface* s = nullptr;
    RECT clip{};
    if (!dc || !b) return 0;
    if (b->hollow || !TargetLocked(*dc, s, clip)) return 1;
    RECT cut{};
    if (!DestRect(*dc, clip, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, &cut))
        return 1;
    pixman_fill(s->px.data(), s->width, 32, cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top,
                ToPixel(b->color));
    return 1;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    if (rop != SRCCOPY) return FALSE;
    std::lock_guard<std::mutex> lock(Lock());
    DC* d = FindDCLocked(dest);
    DC* sdc = FindDCLocked(src);
    if (!d || !sdc) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;
    Surface* ds = nullptr;
    Surface* ss = nullptr;
    RECT dclip{};
    RECT sclip{};
    if (!TargetLocked(*d, ds, dclip) || !TargetLocked(*sdc, ss, sclip)) return TRUE;
    // The part of the source that exists, moved to where it lands, cut to the destination.
    RECT from{xSrc + sdc->origin_x, ySrc + sdc->origin_y, xSrc + sdc->origin_x + width,
              ySrc + sdc->origin_y + height};
    if (!IntersectRect(&from, &from, &sclip)) return TRUE;
    int shift_x = (x + d->origin_x) - (xSrc + sdc->origin_x);
    int shift_y = (y + d->origin_y) - (ySrc + sdc->origin_y);
    RECT to = from;
    OffsetRect(&to, shift_x, shift_y);
    RECT asked{};
    if (!DestRect(*d, dclip, x, y, width, height, &asked) || !IntersectRect(&to, &to, &asked)) return TRUE;
    int w = to.right - to.left;
    int h = to.bottom - to.top;
    int fx = to.left - shift_x;
    int fy = to.top - shift_y;
    if (ds == ss) {
        // Overlapping copies within one surface go through a copy of the rows.
        std::vector<uint32_t> tmp((size_t)w * h);
        for (int r = 0; r < h; ++r)
            std::memcpy(&tmp[(size_t)r * w], &ss->px[(size_t)(fy + r) * ss->width + fx], (size_t)w * 4);
        for (int r = 0; r < h; ++r)
            std::memcpy(&ds->px[(size_t)(to.top + r) * ds->width + to.left], &tmp[(size_t)r * w], (size_t)w * 4);
        return TRUE;
    }
    pixman_image_t* in = Wrap(*ss);
    pixman_image_t* out = Wrap(*ds);
    if (in && out) {
        pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, fx, fy, 0, 0, to.left, to.top, w, h);
        ClearUnusedByte(*ds, to);
    }
    if (in) pixman_image_unref(in);
    if (out) pixman_image_unref(out);
    return TRUE;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
    Dib dib;
    if (!ReadDib(bits, info, &dib)) return 0;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
    // The source rectangle must lie inside the picture: nothing is read beyond it.
    if (xSrc < 0 || ySrc < 0 || (int64_t)xSrc + srcWidth > dib.width || (int64_t)ySrc + srcHeight > dib.height)
        return 0;
    // Rows are counted from the bottom of a bottom-up picture.
    int top = dib.bottom_up ? dib.height - (ySrc + srcHeight) : ySrc;
    std::lock_guard<std::mutex> lock(Lock());
    DC* dc = FindDCLocked(hdc);
    if (!dc) return 0;
    Surface* s = nullptr;
    RECT clip{};
    RECT cut{};
    if (!TargetLocked(*dc, s, clip) || !DestRect(*dc, clip, xDest, yDest, destWidth, destHeight, &cut))
        return srcHeight;
    int dx = xDest + dc->origin_x;
    int dy = yDest + dc->origin_y;
    if (dc->stretch_mode == HALFTONE) {
        if (!StretchHalftone(dib, xSrc, top, srcWidth, srcHeight, dx, dy, destWidth, destHeight, cut, *s)) return 0;
    } else {
        StretchNearest(dib, xSrc, top, srcWidth, srcHeight, dx, dy, destWidth, destHeight, cut, *s);
    }
    return srcHeight;
}
