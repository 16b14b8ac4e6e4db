// Fills, block copies and the stretching of device-independent pictures.
#include <pixman.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "gdi/internal.h"

namespace qplatform::gdi {

namespace {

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

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Pixels of 24-bit rows from three words per four pixels, each group within its own 12 bytes.
int ConvertRow24Plain(const uint8_t* in, int n, uint32_t* out) {
    int i = 0;
    for (; i + 4 <= n; i += 4, in += 12) {
        uint32_t a = Load32(in), b = Load32(in + 4), c = Load32(in + 8);
        out[i] = a & 0xFFFFFF;
        out[i + 1] = (a >> 24) | ((b & 0xFFFF) << 8);
        out[i + 2] = (b >> 16) | ((c & 0xFF) << 16);
        out[i + 3] = c >> 8;
    }
    return i;
}

#if defined(__x86_64__)
// The same with one byte shuffle per four pixels. Each 16-byte load uses 12 bytes, so it
// stops while 16 bytes remain in the row.
__attribute__((target("ssse3"))) int ConvertRow24Shuffle(const uint8_t* in, int n, uint32_t* out) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int i = 0;
    for (; i + 6 <= n; i += 4, in += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), order));
    return i;
}

// Eight pixels per step, one byte shuffle across two 12-byte groups. The second group's
// 16-byte load ends 28 bytes after the step's start, so it stops while 30 bytes remain.
__attribute__((target("avx2"))) int ConvertRow24Avx2(const uint8_t* in, int n, uint32_t* out) {
    const __m256i order = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                           0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    int i = 0;
    for (; i + 10 <= n; i += 8, in += 24) {
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(v, order));
    }
    return i;
}
#endif

#if defined(__x86_64__)
// Each of n pixels of a 24-bit row twice, into one row or two: one load and two byte
// shuffles per four pixels. Each 16-byte load uses 12 bytes, so it stops while 16 bytes
// remain in the row.
__attribute__((target("ssse3"))) int DoubleRow24Shuffle(const uint8_t* in, int n, uint32_t* out, uint32_t* out2) {
    const __m128i first = _mm_setr_epi8(0, 1, 2, -1, 0, 1, 2, -1, 3, 4, 5, -1, 3, 4, 5, -1);
    const __m128i second = _mm_setr_epi8(6, 7, 8, -1, 6, 7, 8, -1, 9, 10, 11, -1, 9, 10, 11, -1);
    int i = 0;
    for (; i + 6 <= n; i += 4, in += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i a = _mm_shuffle_epi8(v, first), b = _mm_shuffle_epi8(v, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), b);
        if (out2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out2 + 2 * i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out2 + 2 * i + 4), b);
        }
    }
    return i;
}
#endif

inline uint32_t Pixel(const uint8_t* in, int bytes_per_pixel) {
    if (bytes_per_pixel == 4) return Load32(in) & 0xFFFFFF;
    return ((uint32_t)in[2] << 16) | ((uint32_t)in[1] << 8) | in[0];
}

// Each of n pixels of a picture row twice (2n surface pixels), into out and, when not null, out2.
void DoubleRow(const uint8_t* in, int bytes_per_pixel, int n, uint32_t* out, uint32_t* out2) {
    int i = 0;
#if defined(__x86_64__)
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (bytes_per_pixel == 3 && shuffle) i = DoubleRow24Shuffle(in, n, out, out2);
#endif
    for (in += (size_t)bytes_per_pixel * i; i < n; ++i, in += bytes_per_pixel) {
        const uint32_t p = Pixel(in, bytes_per_pixel);
        out[2 * i] = out[2 * i + 1] = p;
        if (out2) out2[2 * i] = out2[2 * i + 1] = p;
    }
}

// n pixels of a picture row (blue, green, red bytes) as surface pixels.
void ConvertRow(const uint8_t* in, int bytes_per_pixel, int n, uint32_t* out) {
    if (bytes_per_pixel == 4) {
        for (int i = 0; i < n; ++i) out[i] = Load32(in + 4 * i) & 0xFFFFFF;
        return;
    }
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    int i = wide ? ConvertRow24Avx2(in, n, out) : 0;
    if (shuffle) i += ConvertRow24Shuffle(in + 3 * i, n - i, out + i);
#else
    int i = 0;
#endif
    i += ConvertRow24Plain(in + 3 * i, n - i, out + i);
    for (in += 3 * i; i < n; ++i, in += 3) out[i] = ((uint32_t)in[2] << 16) | ((uint32_t)in[1] << 8) | in[0];
}

// Which source pixels feed each destination pixel along one axis: the source run
// [s0, s0 + sn) onto the destination run [d0, d0 + dn), for destinations [lo, hi).
// The tables are kept while the geometry stays, as it does from frame to frame.
struct Axis {
    constexpr static int kOne = 1 << 14;  // the weight of a whole source pixel
    int key[5] = {-1, -1, -1, -1, -1};
    std::vector<int> nearest;  // the source pixel under each destination pixel's centre
    bool area = false;         // the tables below are built
    bool single = true;        // every destination pixel lies within one source pixel
    int taps = 1;              // the most source pixels one destination pixel covers
    std::vector<int> first;    // the first of them
    std::vector<int> count;
    std::vector<uint16_t> weight;  // taps per destination, kOne in all

    void Build(int s0, int sn, int d0, int dn, int lo, int hi, bool with_area) {
        int k[5] = {s0, sn, d0, dn, lo};
        if (std::equal(k, k + 5, key) && (int)nearest.size() == hi - lo && (area || !with_area)) return;
        std::copy(k, k + 5, key);
        const int n = hi - lo;
        nearest.resize(n);
        // centre of destination i: (2i + 1) sn / (2 dn), stepped without dividing
        const int64_t den = 2 * (int64_t)dn, step = 2 * (int64_t)sn;
        int64_t num = (2 * (int64_t)(lo - d0) + 1) * sn;
        int64_t q = num / den, r = num % den;
        const int64_t sq = step / den, sr = step % den;
        for (int i = 0; i < n; ++i) {
            nearest[i] = s0 + (int)q;
            q += sq;
            r += sr;
            if (r >= den) {
                ++q;
                r -= den;
            }
        }
        area = false;
        if (with_area) BuildArea(s0, sn, d0, dn, lo, hi);
    }

private:
    // Destination i covers [i sn, (i + 1) sn) in units where source pixel k is [k dn, (k + 1) dn).
    void BuildArea(int s0, int sn, int d0, int dn, int lo, int hi) {
        const int n = hi - lo;
        taps = (int)(((int64_t)sn + dn - 1) / dn) + 1;
        first.resize(n);
        count.resize(n);
        weight.assign((size_t)n * taps, 0);
        single = true;
        for (int i = 0; i < n; ++i) {
            int64_t a = (int64_t)(lo - d0 + i) * sn, b = a + sn;
            int64_t k0 = a / dn, k1 = (b + dn - 1) / dn;
            first[i] = s0 + (int)k0;
            count[i] = (int)(k1 - k0);
            single = single && count[i] == 1;
            // Each weight is the step of the rounded running cover, so they add up to kOne
            // exactly however many source pixels there are.
            uint16_t* w = &weight[(size_t)i * taps];
            int64_t covered = 0;
            int before = 0;
            for (int64_t kk = k0; kk < k1; ++kk) {
                covered += std::min(b, (kk + 1) * dn) - std::max(a, kk * dn);
                int upto = (int)((covered * kOne + sn / 2) / sn);
                w[kk - k0] = (uint16_t)(upto - before);
                before = upto;
            }
        }
        area = true;
    }
};

// What the stretches keep from call to call (under the drawing lock): nothing is
// allocated once a geometry has been seen.
struct StretchState {
    Axis x, y;
    std::vector<uint32_t> line;       // one source row as surface pixels
    std::vector<uint64_t> sums;       // rows averaged across, four 16-bit channels a pixel
    std::vector<int> sum_rows;        // which source row each of them holds
    std::vector<uint32_t> acc;        // a destination row's channels being added down
};

StretchState& Scratch() {
    static auto* s = new StretchState;
    return *s;
}

// Exactly twice as wide: destination column c takes source column sx + (c - dx) / 2, so each
// source row is read once, each pixel stored twice, and a row that repeats is written with it.
void StretchDoubleWidth(const Dib& dib, int sx, int dx, const RECT& cut, Surface& s, const Axis& y) {
    const int bpp = dib.bytes_per_pixel;
    const int offset = cut.left - dx;
    const bool odd = offset & 1;  // the cut starts on the second copy of a source pixel
    const int first = sx + offset / 2 + (odd ? 1 : 0);
    const int rest = cut.right - cut.left - (odd ? 1 : 0);
    const int pairs = rest / 2;
    const bool tail = rest & 1;
    for (int row = cut.top; row < cut.bottom; ++row) {
        const int t = y.nearest[row - cut.top];
        const bool twice = row + 1 < cut.bottom && y.nearest[row + 1 - cut.top] == t;
        uint32_t* out = &s.px[(size_t)row * s.width + cut.left];
        uint32_t* out2 = twice ? out + s.width : nullptr;
        const uint8_t* in = dib.Row(t) + (size_t)first * bpp;
        if (odd) {
            *out++ = Pixel(in - bpp, bpp);
            if (out2) *out2++ = out[-1];
        }
        DoubleRow(in, bpp, pairs, out, out2);
        if (tail) {
            out[2 * pairs] = Pixel(in + (size_t)pairs * bpp, bpp);
            if (out2) out2[2 * pairs] = out[2 * pairs];
        }
        if (twice) ++row;
    }
}

// Each destination pixel takes the source pixel under its centre.
void StretchNearest(const Dib& dib, int sx, int st, int sw, int sh, int dx, int dy, int dw, int dh,
                    const RECT& cut, Surface& s, StretchState& st8) {
    const int n = cut.right - cut.left;
    const int bpp = dib.bytes_per_pixel;
    st8.y.Build(st, sh, dy, dh, cut.top, cut.bottom, false);
    if (dw == 2 * sw) {
        StretchDoubleWidth(dib, sx, dx, cut, s, st8.y);
        return;
    }
    st8.x.Build(sx, sw, dx, dw, cut.left, cut.right, false);
    const int* cols = st8.x.nearest.data();
    const bool straight = sw == dw;  // column i is source column first + i
    const int first = cols[0];
    const int span = cols[n - 1] - first + 1;
    if (!straight && (int)st8.line.size() < span) st8.line.resize(span);
    int previous = -1;
    uint32_t* previous_row = nullptr;
    for (int y = cut.top; y < cut.bottom; ++y) {
        uint32_t* row = &s.px[(size_t)y * s.width + cut.left];
        int t = st8.y.nearest[y - cut.top];
        if (t == previous) {
            std::memcpy(row, previous_row, (size_t)n * 4);
        } else {
            const uint8_t* in = dib.Row(t) + (size_t)first * bpp;
            if (straight) {
                ConvertRow(in, bpp, n, row);
            } else {
                const uint32_t* line = st8.line.data();
                ConvertRow(in, bpp, span, st8.line.data());
                for (int i = 0; i < n; ++i) row[i] = line[cols[i] - first];
            }
        }
        previous = t;
        previous_row = row;
    }
}

// Each destination pixel takes the average of the source area it covers, weighted by
// how much of each source pixel it covers: across each source row first, then down.
void StretchHalftone(const Dib& dib, int sx, int st, int sw, int sh, int dx, int dy, int dw, int dh,
                     const RECT& cut, Surface& s, StretchState& st8) {
    st8.x.Build(sx, sw, dx, dw, cut.left, cut.right, true);
    st8.y.Build(st, sh, dy, dh, cut.top, cut.bottom, true);
    const Axis& ax = st8.x;
    const Axis& ay = st8.y;
    // Where every destination pixel lies inside one source pixel, that pixel is the average.
    if (ax.single && ay.single) {
        StretchNearest(dib, sx, st, sw, sh, dx, dy, dw, dh, cut, s, st8);
        return;
    }
    const int n = cut.right - cut.left;
    const int bpp = dib.bytes_per_pixel;
    const int base = ax.first[0];
    const int span = ax.first[n - 1] + ax.count[n - 1] - base;
    if ((int)st8.line.size() < span) st8.line.resize(span);
    const size_t room = (size_t)ay.taps * n;
    if (st8.sums.size() < room) st8.sums.resize(room);
    st8.sum_rows.assign(ay.taps, -1);
    if (st8.acc.size() < 3 * (size_t)n) st8.acc.resize(3 * (size_t)n);

    // Source row t averaged across into its slot: each channel times 64.
    auto across = [&](int t) -> const uint64_t* {
        int slot = t % ay.taps;
        uint64_t* out = &st8.sums[(size_t)slot * n];
        if (st8.sum_rows[slot] == t) return out;
        st8.sum_rows[slot] = t;
        uint32_t* line = st8.line.data();
        ConvertRow(dib.Row(t) + (size_t)base * bpp, bpp, span, line);
        for (int i = 0; i < n; ++i) {
            const uint32_t* p = line + (ax.first[i] - base);
            const uint16_t* w = &ax.weight[(size_t)i * ax.taps];
            uint32_t r = 0, g = 0, b = 0;
            for (int j = 0; j < ax.count[i]; ++j) {
                r += (p[j] >> 16) * w[j];
                g += ((p[j] >> 8) & 0xFF) * w[j];
                b += (p[j] & 0xFF) * w[j];
            }
            out[i] = (uint64_t)((r + 128) >> 8) << 32 | (uint64_t)((g + 128) >> 8) << 16 | ((b + 128) >> 8);
        }
        return out;
    };

    for (int y = cut.top; y < cut.bottom; ++y) {
        const int k = y - cut.top;
        const uint16_t* w = &ay.weight[(size_t)k * ay.taps];
        uint32_t* row = &s.px[(size_t)y * s.width + cut.left];
        uint32_t* acc = st8.acc.data();
        std::fill(acc, acc + 3 * (size_t)n, 1u << 19);
        for (int j = 0; j < ay.count[k]; ++j) {
            const uint64_t* in = across(ay.first[k] + j);
            const uint32_t wj = w[j];
            for (int i = 0; i < n; ++i) {
                acc[3 * i] += (uint32_t)(in[i] >> 32) * wj;
                acc[3 * i + 1] += (uint32_t)((in[i] >> 16) & 0xFFFF) * wj;
                acc[3 * i + 2] += (uint32_t)(in[i] & 0xFFFF) * wj;
            }
        }
        for (int i = 0; i < n; ++i) row[i] = (acc[3 * i] >> 20) << 16 | (acc[3 * i + 1] >> 20) << 8 | (acc[3 * i + 2] >> 20);
    }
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
    const size_t w = (size_t)(to.right - to.left);
    const int h = to.bottom - to.top;
    const int fx = to.left - shift_x;
    const int fy = to.top - shift_y;
    // Surfaces keep the unused top byte zero, so rows copy as they are: whole rows of two
    // surfaces of one width in one block. Within one surface the rows go in the order that
    // reads each before it is overwritten.
    if ((int)w == ds->width && (int)w == ss->width) {
        std::memmove(&ds->px[(size_t)to.top * w], &ss->px[(size_t)fy * w], w * 4 * (size_t)h);
        return TRUE;
    }
    const bool upward = ds == ss && to.top > fy;
    for (int k = 0; k < h; ++k) {
        int r = upward ? h - 1 - k : k;
        std::memmove(&ds->px[(size_t)(to.top + r) * ds->width + to.left], &ss->px[(size_t)(fy + r) * ss->width + fx],
                     w * 4);
    }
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
    if (dc->stretch_mode == HALFTONE)
        StretchHalftone(dib, xSrc, top, srcWidth, srcHeight, dx, dy, destWidth, destHeight, cut, *s, Scratch());
    else
        StretchNearest(dib, xSrc, top, srcWidth, srcHeight, dx, dy, destWidth, destHeight, cut, *s, Scratch());
    return srcHeight;
}

namespace qplatform {

BOOL DrawPixels(HDC hdc, int x, int y, int width, int height, const uint32_t* pixels) {
    if (!pixels || width <= 0 || height <= 0) return FALSE;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return StretchDIBits(hdc, x, y, width, height, 0, 0, width, height, pixels, &info, DIB_RGB_COLORS, SRCCOPY) != 0;
}

}  // namespace qplatform
