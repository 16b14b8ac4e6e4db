// The drawing calls of every shown frame (720 x 486, 24-bit bottom-up, into a memory DC),
// each against memcpy of the destination bytes (pixman:0) or pixman's composite of the same
// size from a 32-bit source (pixman:1), interleaved in the same run (interleaved.h): the
// counter x_memcpy or x_pixman is the median ratio, with its lowest and highest round.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "interleaved.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 486;

// A camera-like picture: soft gradients with rings.
struct Picture {
    std::vector<uint8_t> bits;
    BITMAPINFO info{};
    Picture() {
        // Rows are rounded up to a multiple of 4 bytes; 720 * 3 = 2160 already is one, so the
        // stride is 2160.
        const int stride = (kWidth * 3 + 3) & ~3;
        bits.resize((size_t)stride * kHeight);
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x) {
                double r = std::hypot(x - 360.0, row - 243.0);
                uint8_t* p = bits.data() + (size_t)row * stride + 3 * x;
                p[0] = (uint8_t)(x * 255 / kWidth);
                p[1] = (uint8_t)(128 + 100 * std::sin(r / 18.0));
                p[2] = (uint8_t)(row * 255 / kHeight);
            }
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        // A positive height makes the source picture bottom-up.
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
    }
};

// The function-local static is built once, on first use, so the picture's construction stays out
// of every timing.
const Picture& Pic() {
    static Picture p;
    return p;
}

struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    Canvas(int w, int h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        previous = SelectObject(dc, bitmap);
    }
    // The previous object is selected back before the bitmap is deleted, because a bitmap still
    // selected into a DC cannot be deleted.
    ~Canvas() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// The bare work a drawing call is read against, over the destination's bytes: memcpy, or
// pixman's composite from a 32-bit source of the same size.
enum class Bare { kMemcpy, kPixman };

struct BareWork {
    std::vector<uint32_t> a, b;
    pixman_image_t* src = nullptr;
    pixman_image_t* dst = nullptr;
    Bare kind;
    // Both buffers hold w * h 32-bit pixels that the pixman images wrap with a w * 4 stride. The
    // destructor body unrefs the images before the member vectors are freed.
    BareWork(Bare k, int w, int h) : a((size_t)w * h, 0x123456), b((size_t)w * h, 0), kind(k) {
        src = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, a.data(), w * 4);
        dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, b.data(), w * 4);
    }
    ~BareWork() {
        pixman_image_unref(src);
        pixman_image_unref(dst);
    }
    void operator()() {
        // Copies a.size() * 4 bytes, the whole w * h * 4 destination.
        if (kind == Bare::kMemcpy)
            std::memcpy(b.data(), a.data(), a.size() * 4);
        else
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0,
                                     pixman_image_get_width(dst), pixman_image_get_height(dst));
    }
};

// The call against the bare work of the destination size, interleaved (interleaved.h).
template <class F>
void Measure(benchmark::State& state, int w, int h, F call) {
    // Arg(0) chooses memcpy and Arg(1) chooses pixman, and the choice also names the x_ counter.
    // The drawing call and the bare work are handed to Run as the two sides.
    const Bare kind = state.range(0) ? Bare::kPixman : Bare::kMemcpy;
    BareWork bare(kind, w, h);
    quelix_bench::Interleaved(kind == Bare::kMemcpy ? "memcpy" : "pixman").Run(state, [](bool) {}, call, [&] { bare(); });
}

void Stretch(benchmark::State& state, int scale, int mode) {
    const Picture& p = Pic();
    // At scale 2 the destination is 1440 x 972 while the source stays 720 x 486, so StretchDIBits
    // enlarges it; the bare work is sized to the destination.
    const int w = kWidth * scale, h = kHeight * scale;
    Canvas c(w, h);
    // The stretch mode is set once, outside the timed calls.
    SetStretchBltMode(c.dc, mode);
    Measure(state, w, h, [&] {
        StretchDIBits(c.dc, 0, 0, w, h, 0, 0, kWidth, kHeight, p.bits.data(), &p.info, DIB_RGB_COLORS, SRCCOPY);
    });
}

void BM_StretchNearest1to1(benchmark::State& state) { Stretch(state, 1, BLACKONWHITE); }
void BM_StretchNearest2x(benchmark::State& state) { Stretch(state, 2, BLACKONWHITE); }
void BM_StretchHalftone1to1(benchmark::State& state) { Stretch(state, 1, HALFTONE); }
void BM_StretchHalftone2x(benchmark::State& state) { Stretch(state, 2, HALFTONE); }

void BM_BitBlt(benchmark::State& state) {
    const Picture& p = Pic();
    Canvas from(kWidth, kHeight), to(kWidth, kHeight);
    // The source canvas is filled once before timing, so only the DC-to-DC BitBlt is measured.
    StretchDIBits(from.dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, p.bits.data(), &p.info, DIB_RGB_COLORS,
                  SRCCOPY);
    Measure(state, kWidth, kHeight, [&] { BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY); });
}

// The overlay: 40 characters of a 14 x 6 "Arial" font.
const char kOverlay[] = "CH#1 12/15/26 10:20:30.45 Front entrance";
// sizeof counts the terminator, hence the - 1. This ties the literal 40 passed to TextOutA and
// GetTextExtentPoint32A to the string's length.
static_assert(sizeof kOverlay - 1 == 40);

struct OverlayFont {
    // A 14-high, 6-wide font of default weight, created with each OverlayFont and deleted with it.
    HFONT font = CreateFontA(14, 6, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    ~OverlayFont() { DeleteObject(font); }
};

void Text(benchmark::State& state, int mode) {
    Canvas c(kWidth, kHeight);
    OverlayFont f;
    HGDIOBJ old = SelectObject(c.dc, f.font);
    // OPAQUE fills the text cell with the white background colour and TRANSPARENT leaves the
    // pixels under it; the text is black.
    SetBkMode(c.dc, mode);
    SetBkColor(c.dc, 0xFFFFFF);
    SetTextColor(c.dc, 0);
    // The text benchmarks are not interleaved, so they report plain time per call and no ratio
    // counters.
    for (auto _ : state) benchmark::DoNotOptimize(TextOutA(c.dc, 1, 1, kOverlay, 40));
    // The old font is selected back before f's destructor deletes its font.
    SelectObject(c.dc, old);
}

void BM_TextOutOpaque(benchmark::State& state) { Text(state, OPAQUE); }
void BM_TextOutTransparent(benchmark::State& state) { Text(state, TRANSPARENT); }

void BM_GetTextExtent(benchmark::State& state) {
    // A 16 x 16 canvas is enough, because measuring the extent draws nothing.
    Canvas c(16, 16);
    OverlayFont f;
    HGDIOBJ old = SelectObject(c.dc, f.font);
    SIZE size{};
    for (auto _ : state) benchmark::DoNotOptimize(GetTextExtentPoint32A(c.dc, kOverlay, 40, &size));
    SelectObject(c.dc, old);
}

// Each of these runs twice, once against memcpy (pixman:0) and once against pixman's composite
// (pixman:1).
BENCHMARK(BM_StretchNearest1to1)->ArgName("pixman")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchNearest2x)->ArgName("pixman")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchHalftone1to1)->ArgName("pixman")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StretchHalftone2x)->ArgName("pixman")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BitBlt)->ArgName("pixman")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextOutOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextOutTransparent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTextExtent)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
