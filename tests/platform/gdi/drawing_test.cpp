#include <gtest/gtest.h>

#include "gdi_fixture.h"

using gditest::MemoryCanvas;
using gditest::Picture;

namespace {

struct StretchCase {
    int srcW, srcH, dstW, dstH;
};

class StretchNearestTest : public ::testing::TestWithParam<StretchCase> {};

// Each destination pixel shows the source pixel under its centre; rows are bottom-up
// and padded, so a wrong stride or row order shows up as wrong pixels or padding bytes.
TEST_P(StretchNearestTest, MatchesTheNearestNeighbourReference) {
    const StretchCase c = GetParam();
    Picture pic(c.srcW, c.srcH);
    pic.Pattern();
    MemoryCanvas canvas(c.dstW + 4, c.dstH + 4);
    canvas.Fill(RGB(1, 2, 3));
    ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, c.dstW, c.dstH, 0, 0, c.srcW, c.srcH, pic.bits.data(), &pic.info,
                            DIB_RGB_COLORS, SRCCOPY),
              c.srcH);
    qplatform::Pixels px = canvas.Read();
    int wrong = 0;
    for (int y = 0; y < c.dstH; ++y)
        for (int x = 0; x < c.dstW; ++x) {
            int sx = (int)(((2.0 * x + 1) * c.srcW) / (2.0 * c.dstW));
            int sy = (int)(((2.0 * y + 1) * c.srcH) / (2.0 * c.dstH));
            wrong += px.At(x, y) != pic.Get(sx, sy);
        }
    EXPECT_EQ(wrong, 0);
    // Nothing outside the destination rectangle changed.
    EXPECT_EQ(px.At(c.dstW, 0), 0x010203u);
    EXPECT_EQ(px.At(0, c.dstH), 0x010203u);
}

INSTANTIATE_TEST_SUITE_P(UpAndDown, StretchNearestTest,
                         ::testing::Values(StretchCase{5, 3, 5, 3},     // same size, 15-byte rows padded to 16
                                           StretchCase{5, 3, 15, 7},    // up
                                           StretchCase{90, 60, 360, 243},
                                           StretchCase{31, 17, 9, 5},   // down
                                           StretchCase{360, 243, 180, 121},
                                           StretchCase{7, 9, 23, 4}));  // up across, down along

// Twice as wide has a form of its own: every cut of it (starting on the second copy of a pixel,
// ending on the first, from inside the picture, rows repeated any number of times) shows the
// source pixel under each destination pixel's centre, and nothing beside the cut changes.
TEST(StretchDIBitsTest, TwiceAsWideMatchesTheNearestNeighbourReferenceAtEveryCut) {
    struct Case {
        int srcW, srcH, srcX, srcY, useW, useH, dstX, dstH, canvasW;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 1, 1, 0, 2, 4},          // one pixel
        {5, 3, 0, 0, 5, 3, 0, 6, 12},         // below the shuffle's width
        {9, 4, 0, 0, 9, 4, -1, 8, 20},        // starts on a second copy
        {9, 4, 0, 0, 9, 4, 0, 8, 13},         // the canvas ends on a first copy
        {17, 5, 3, 1, 11, 3, -3, 7, 18},      // part of the picture, odd cut both ends, rows 7 of 3
        {23, 6, 2, 0, 20, 6, 1, 6, 41},       // rows not repeated
        {40, 7, 0, 0, 40, 7, 0, 21, 80},      // each row three times
        {720, 4, 0, 0, 720, 4, 0, 8, 1440},   // a frame's width
        {720, 3, 1, 0, 719, 3, -5, 5, 1400},  // cut at both ends, rows 5 of 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " at " << c.dstX << " into " << c.canvasW);
        Picture pic(c.srcW, c.srcH);
        pic.Pattern();
        const int dstW = 2 * c.useW;
        MemoryCanvas canvas(c.canvasW, c.dstH + 1);
        canvas.Fill(RGB(1, 2, 3));
        // The source rectangle's y counts from the bottom of the picture.
        const int fromBottom = c.srcH - c.srcY - c.useH;
        ASSERT_EQ(StretchDIBits(canvas.dc, c.dstX, 0, dstW, c.dstH, c.srcX, fromBottom, c.useW, c.useH,
                                pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY),
                  c.useH);
        qplatform::Pixels px = canvas.Read();
        int wrong = 0, changed = 0;
        for (int y = 0; y <= c.dstH; ++y)
            for (int x = 0; x < c.canvasW; ++x) {
                const int k = x - c.dstX;
                if (y == c.dstH || k < 0 || k >= dstW) {
                    changed += px.At(x, y) != 0x010203u;
                    continue;
                }
                const int sx = c.srcX + (int)(((2.0 * k + 1) * c.useW) / (2.0 * dstW));
                const int sy = c.srcY + (int)(((2.0 * y + 1) * c.useH) / (2.0 * c.dstH));
                wrong += px.At(x, y) != pic.Get(sx, sy);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(changed, 0);
    }
}

TEST(StretchDIBitsTest, SourceRectangleCountsRowsFromTheBottom) {
    Picture pic(4, 4);
    pic.Pattern();
    MemoryCanvas canvas(2, 2);
    // The lower-left 2 x 2 block of a bottom-up picture is (0, 0) in source coordinates.
    StretchDIBits(canvas.dc, 0, 0, 2, 2, 0, 0, 2, 2, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY);
    qplatform::Pixels px = canvas.Read();
    EXPECT_EQ(px.At(0, 0), pic.Get(0, 2));
    EXPECT_EQ(px.At(1, 1), pic.Get(1, 3));
}

TEST(StretchDIBitsTest, RefusesPicturesItCannotReadSafely) {
    Picture pic(4, 4);
    MemoryCanvas canvas(4, 4);
    BITMAPINFO bad = pic.info;
    bad.bmiHeader.biBitCount = 8;
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 4, 4, pic.bits.data(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
    // A source rectangle beyond the picture would read past the pixels.
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 1, 0, 4, 4, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 0, 4, 4, nullptr, &pic.info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(StretchDIBitsTest, HalftoneAveragesTheAreaEachPixelCovers) {
    Picture pic(4, 2);
    // Left 2 x 2 block: black, white, red, blue; right block all one colour.
    pic.Set(0, 0, 0x000000);
    pic.Set(1, 0, 0xFFFFFF);
    pic.Set(0, 1, 0xFF0000);
    pic.Set(1, 1, 0x0000FF);
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x) pic.Set(x, y, 0x408020);
    MemoryCanvas canvas(2, 1);
    EXPECT_EQ(SetStretchBltMode(canvas.dc, HALFTONE), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(canvas.dc), HALFTONE);
    ASSERT_NE(StretchDIBits(canvas.dc, 0, 0, 2, 1, 0, 0, 4, 2, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY), 0);
    qplatform::Pixels px = canvas.Read();
    uint32_t avg = px.At(0, 0);
    // (0 + 255 + 255 + 0) / 4 red, 255 / 4 green, (255 + 255) / 4 blue
    EXPECT_NEAR((int)(avg >> 16), 127, 1);
    EXPECT_NEAR((int)((avg >> 8) & 0xFF), 64, 1);
    EXPECT_NEAR((int)(avg & 0xFF), 127, 1);
    EXPECT_EQ(px.At(1, 0), 0x408020u);

    // The default mode takes one source pixel instead.
    MemoryCanvas plain(2, 1);
    StretchDIBits(plain.dc, 0, 0, 2, 1, 0, 0, 4, 2, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY);
    uint32_t one = plain.Read().At(0, 0);
    EXPECT_TRUE(one == 0x000000 || one == 0xFFFFFF || one == 0xFF0000 || one == 0x0000FF) << std::hex << one;
}

// 1:1 converts each 24-bit row straight into the surface, in steps of several pixels with a
// tail of single ones: every width around those steps, rows padded or not, bottom-up and top-down,
// cut on either side, shows each pixel as its blue, green and red bytes say, and no padding byte.
TEST(StretchDIBitsTest, OneToOneMatchesThePlainFormulaAtEveryWidth) {
    struct Case {
        int w, h, dstX, canvasW;
    };
    std::vector<Case> cases;
    for (int w = 1; w <= 34; ++w) cases.push_back({w, 3, 0, w});
    cases.push_back({720, 6, 0, 720});
    cases.push_back({723, 2, 0, 723});
    cases.push_back({41, 3, -3, 41});  // cut on the left: rows read from inside
    cases.push_back({41, 3, 0, 29});   // cut on the right (the canvas is one pixel wider than said)
    cases.push_back({41, 3, -5, 22});  // both
    for (const Case& c : cases)
        for (bool topDown : {false, true}) {
            const int stride = (c.w * 3 + 3) & ~3;
            std::vector<uint8_t> bits((size_t)stride * c.h, 0xEE);  // padding shows as 0xEEEEEE
            for (int row = 0; row < c.h; ++row)
                for (int b = 0; b < c.w * 3; ++b) bits[(size_t)row * stride + b] = (uint8_t)(row * 101 + b * 7 + 3);
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = c.w;
            info.bmiHeader.biHeight = topDown ? -c.h : c.h;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            MemoryCanvas canvas(c.canvasW + 1, c.h);
            canvas.Fill(RGB(1, 2, 3));
            ASSERT_EQ(StretchDIBits(canvas.dc, c.dstX, 0, c.w, c.h, 0, 0, c.w, c.h, bits.data(), &info, DIB_RGB_COLORS,
                                    SRCCOPY),
                      c.h);
            qplatform::Pixels px = canvas.Read();
            for (int y = 0; y < c.h; ++y) {
                const uint8_t* row = &bits[(size_t)(topDown ? y : c.h - 1 - y) * stride];
                for (int x = 0; x < c.canvasW + 1; ++x) {
                    const int sx = x - c.dstX;
                    uint32_t want = 0x010203u;
                    if (sx < c.w) {
                        const uint8_t* p = row + 3 * sx;
                        want = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
                    }
                    ASSERT_EQ(px.At(x, y), want) << c.w << " x " << c.h << (topDown ? " top-down" : " bottom-up")
                                                 << " at " << c.dstX << " on " << c.canvasW << ": " << x << "," << y;
                }
            }
        }
}

struct BlitCase {
    const char* name;
    int x, y, w, h, xSrc, ySrc;
};

class BitBltClipTest : public ::testing::TestWithParam<BlitCase> {};

// Copies only what exists in the source and fits in the destination; every other
// destination pixel keeps its colour.
TEST_P(BitBltClipTest, CopiesTheOverlapOnly) {
    const BlitCase c = GetParam();
    const int SW = 6, SH = 5, DW = 8, DH = 7;
    MemoryCanvas src(SW, SH);
    Picture pic(SW, SH);
    pic.Pattern();
    StretchDIBits(src.dc, 0, 0, SW, SH, 0, 0, SW, SH, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY);
    MemoryCanvas dst(DW, DH);
    dst.Fill(RGB(9, 9, 9));
    EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xSrc, c.ySrc, SRCCOPY));
    qplatform::Pixels px = dst.Read();
    for (int y = 0; y < DH; ++y)
        for (int x = 0; x < DW; ++x) {
            int sx = x - c.x + c.xSrc, sy = y - c.y + c.ySrc;
            bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 && sx < SW && sy >= 0 &&
                          sy < SH;
            uint32_t want = inside ? pic.Get(sx, sy) : 0x090909u;
            ASSERT_EQ(px.At(x, y), want) << c.name << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Clipping, BitBltClipTest,
    ::testing::Values(BlitCase{"inside", 1, 1, 3, 3, 1, 1, }, BlitCase{"dest beyond right and bottom", 5, 4, 6, 6, 0, 0},
                      BlitCase{"dest before left and top", -2, -3, 6, 6, 0, 0},
                      BlitCase{"source beyond its edges", 0, 0, 8, 7, 3, 2},
                      BlitCase{"source before its origin", 2, 2, 5, 5, -1, -2},
                      BlitCase{"nothing overlaps", 0, 0, 3, 3, 10, 10}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST(LineTest, NotOutlineDrawnTwiceRestoresEveryPixel) {
    MemoryCanvas canvas(40, 30);
    Picture pic(40, 30);
    pic.Pattern();
    StretchDIBits(canvas.dc, 0, 0, 40, 30, 0, 0, 40, 30, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY);
    qplatform::Pixels before = canvas.Read();

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    EXPECT_EQ(SetROP2(canvas.dc, R2_NOT), R2_COPYPEN);
    auto outline = [&](int l, int t, int r, int b) {
        MoveToEx(canvas.dc, l, t, nullptr);
        LineTo(canvas.dc, r, t);
        LineTo(canvas.dc, r, b);
        LineTo(canvas.dc, l, b);
        LineTo(canvas.dc, l, t);
    };
    outline(3, 4, 30, 20);
    qplatform::Pixels once = canvas.Read();
    // Every outline pixel inverted exactly once (corners included), nothing else touched.
    int changed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool onEdge = ((y == 4 || y == 20) && x >= 3 && x <= 30) || ((x == 3 || x == 30) && y >= 4 && y <= 20);
            uint32_t want = onEdge ? (~before.At(x, y) & 0xFFFFFF) : before.At(x, y);
            changed += once.At(x, y) != before.At(x, y);
            ASSERT_EQ(once.At(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(changed, 2 * 28 + 2 * 15);
    outline(3, 4, 30, 20);
    EXPECT_EQ(canvas.Read().data, before.data);

    EXPECT_EQ(SetROP2(canvas.dc, R2_COPYPEN), R2_NOT);
    EXPECT_EQ(SelectObject(canvas.dc, oldPen), (HGDIOBJ)pen);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(ObjectTest, SelectionReturnsThePreviousObjectAndGuardsSelectedOnes) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(a, 720, 720);
    ASSERT_NE(bmp, nullptr);
    HGDIOBJ first = SelectObject(a, bmp);
    EXPECT_NE(first, nullptr);
    // A bitmap sits in one DC at a time and is not deleted while selected.
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(SelectObject(a, first), (HGDIOBJ)bmp);
    EXPECT_NE(SelectObject(b, bmp), nullptr);
    SelectObject(b, first);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(bmp));  // stale handle
    EXPECT_EQ(SelectObject(a, bmp), nullptr);
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_FALSE(DeleteDC(a));
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 10), nullptr);
}

// A bitmap is no larger than the largest window; one that is, is refused, not made.
TEST(ObjectTest, BitmapsLargerThanTheLargestWindowAreRefused) {
    const int kMax = QUELIX_MAX_WINDOW_SIZE;
    struct Case {
        int width, height;
        bool made;
    } cases[] = {{kMax + 1, 1, false}, {1, kMax + 1, false}, {70000, 70000, false}, {kMax, 2, true}, {2, kMax, true}};
    for (const Case& c : cases) {
        HBITMAP bmp = CreateCompatibleBitmap(nullptr, c.width, c.height);
        EXPECT_EQ(bmp != nullptr, c.made) << c.width << " x " << c.height;
        qplatform::Pixels px;
        if (bmp) {
            ASSERT_TRUE(qplatform::ReadBitmapPixels(bmp, &px));
            EXPECT_EQ(px.width, c.width);
            EXPECT_EQ(px.height, c.height);
            EXPECT_EQ(px.data.size(), size_t(c.width) * size_t(c.height));
            DeleteObject(bmp);
        }
    }
}

TEST(FillTest, StockBlackBrushFillsTheRectangleClipped) {
    MemoryCanvas canvas(10, 10);
    canvas.Fill(RGB(200, 100, 50));
    RECT r{-5, 6, 4, 40};
    EXPECT_TRUE(FillRect(canvas.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    qplatform::Pixels px = canvas.Read();
    EXPECT_EQ(gditest::CountColour(px, 0x000000, RECT{0, 0, 10, 10}), 4 * 4);
    EXPECT_EQ(px.At(3, 9), 0u);
    EXPECT_EQ(px.ColorAt(4, 9), RGB(200, 100, 50));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects stay
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

// Deleted fonts and DCs are reused for the next ones made, under new handles: the old
// handles stay refused and the new objects start fresh.
TEST(ObjectTest, AReusedObjectHasANewHandleAndFreshState) {
    HFONT first = CreateFontA(14, 6, 0, 0, FW_BOLD, TRUE, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HDC dc = CreateCompatibleDC(nullptr);
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(DeleteObject(first));
    ASSERT_TRUE(DeleteDC(dc));
    HFONT second = CreateFontA(12, 5, 0, 0, 0, FALSE, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HDC again = CreateCompatibleDC(nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(again, dc);
    EXPECT_EQ(SelectObject(again, first), nullptr);
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(GetBkMode(again), OPAQUE);
    EXPECT_NE(SelectObject(again, second), nullptr);
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32A(again, "M", 1, &ext));
    EXPECT_EQ(ext.cy, 12);
    EXPECT_TRUE(DeleteDC(again));
    EXPECT_TRUE(DeleteObject(second));
}

// Surfaces of one width copy whole rows at once: between two of them and within one, rows
// moved down or up over themselves, each row lands where it belongs and the rest stays.
TEST(BitBltTest, WholeRowsOfSurfacesOfOneWidth) {
    const int W = 7, H = 6;
    Picture pic(W, H);
    pic.Pattern();
    struct Case {
        bool sameSurface;
        int y, h, ySrc;
    };
    for (const Case c : {Case{false, 2, 3, 1}, Case{false, 0, 6, 0}, Case{true, 2, 4, 0}, Case{true, 0, 4, 2},
                         Case{true, 1, 9, 0}}) {
        MemoryCanvas src(W, H);
        StretchDIBits(src.dc, 0, 0, W, H, 0, 0, W, H, pic.bits.data(), &pic.info, DIB_RGB_COLORS, SRCCOPY);
        MemoryCanvas other(W, H);
        other.Fill(RGB(9, 9, 9));
        MemoryCanvas& dst = c.sameSurface ? src : other;
        EXPECT_TRUE(BitBlt(dst.dc, 0, c.y, W, c.h, src.dc, 0, c.ySrc, SRCCOPY));
        qplatform::Pixels px = dst.Read();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int sy = y - c.y + c.ySrc;
                const bool copied = y >= c.y && y < c.y + c.h && sy < H;
                const uint32_t want = copied ? pic.Get(x, sy) : c.sameSurface ? pic.Get(x, y) : 0x090909u;
                ASSERT_EQ(px.At(x, y), want) << c.sameSurface << " " << c.y << " " << c.ySrc << ": " << x << "," << y;
            }
    }
}

// A 32-bit top-down picture: rows as stored, the fourth byte of each pixel ignored, 1:1 and doubled.
TEST(StretchDIBitsTest, ThirtyTwoBitTopDownPictures) {
    const int w = 7, h = 3;
    std::vector<uint32_t> bits((size_t)w * h);
    for (int i = 0; i < w * h; ++i) bits[i] = 0xAB000000u | (uint32_t)(i * 0x0A0B0C);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    for (int scale : {1, 2}) {
        MemoryCanvas canvas(w * scale, h * scale);
        ASSERT_EQ(StretchDIBits(canvas.dc, 0, 0, w * scale, h * scale, 0, 0, w, h, bits.data(), &info, DIB_RGB_COLORS,
                                SRCCOPY),
                  h);
        qplatform::Pixels px = canvas.Read();
        for (int y = 0; y < h * scale; ++y)
            for (int x = 0; x < w * scale; ++x)
                ASSERT_EQ(px.At(x, y), bits[(size_t)(y / scale) * w + x / scale] & 0xFFFFFF) << scale << ": " << x << "," << y;
    }
}

}  // namespace
