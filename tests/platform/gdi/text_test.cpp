#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdi_fixture.h"
#include "win/system.h"
#include "scoped_locale.h"

using gditest::CountColour;
using gditest::MemoryCanvas;

namespace {

// "接続中" in code page 932.
const char kConnectingSjis[] = "\x90\xda\x91\xb1\x92\x86";

// The status-text recipe: black fill, transparent background, white text at (2, 2).
TEST(TextTest, TransparentTextLeavesTheBackgroundAndInksOnlyWhite) {
    MemoryCanvas canvas(300, 40);
    RECT all{0, 0, 300, 40};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    int old = SetBkMode(canvas.dc, TRANSPARENT);
    EXPECT_EQ(old, OPAQUE);
    SetTextColor(canvas.dc, 0xFFFFFF);
    const char text[] = "CONNECTION FAILED";
    ASSERT_TRUE(TextOutA(canvas.dc, 2, 2, text, (int)sizeof text - 1));
    EXPECT_EQ(SetBkMode(canvas.dc, old), TRANSPARENT);

    qplatform::Pixels px = canvas.Read();
    int white = CountColour(px, 0xFFFFFF, all);
    int black = CountColour(px, 0x000000, all);
    EXPECT_GT(white, 17 * 8);  // every letter inks pixels
    EXPECT_EQ(white + black, 300 * 40);
    EXPECT_EQ(CountColour(px, 0xFFFFFF, RECT{0, 0, 300, 2}), 0);
    EXPECT_EQ(CountColour(px, 0xFFFFFF, RECT{0, 0, 2, 40}), 0);
    // Text runs left to right: ink at the start and near the end of the line.
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, text, (int)sizeof text - 1, &ext));
    EXPECT_GT(ext.cx, 17 * 5);
    EXPECT_GT(CountColour(px, 0xFFFFFF, RECT{2, 0, 14, 40}), 0);
    EXPECT_GT(CountColour(px, 0xFFFFFF, RECT{2 + ext.cx - 12, 0, 2 + ext.cx, 40}), 0);
}

// The overlay recipe: an Arial font of 14 x 6, black on an opaque white box at (1, 1).
TEST(TextTest, OpaqueTextFillsItsBoxInTheBackgroundColour) {
    MemoryCanvas canvas(200, 30);
    canvas.Fill(RGB(255, 0, 0));
    HFONT font = CreateFontA(14, 6, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldFont = SelectObject(canvas.dc, font);
    SetBkColor(canvas.dc, 0xFFFFFF);
    SetTextColor(canvas.dc, 0);
    SetBkMode(canvas.dc, OPAQUE);
    const char text[] = "CH#1 02/03/01 10:20:30.45";
    int n = (int)sizeof text - 1;
    ASSERT_TRUE(TextOutA(canvas.dc, 1, 1, text, n));
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, text, n, &ext));
    EXPECT_EQ(ext.cy, 14);
    // Width 6 is the average character width: the line is near 6 pixels a character.
    EXPECT_GT(ext.cx, n * 4);
    EXPECT_LT(ext.cx, n * 8);
    SelectObject(canvas.dc, oldFont);
    EXPECT_TRUE(DeleteObject(font));

    qplatform::Pixels px = canvas.Read();
    RECT box{1, 1, 1 + ext.cx, 1 + ext.cy};
    int inBox = ext.cx * ext.cy;
    int black = CountColour(px, 0x000000, box);
    EXPECT_GT(black, n * 4);
    EXPECT_EQ(black + CountColour(px, 0xFFFFFF, box), inBox);
    // Outside the box the red stays.
    EXPECT_EQ(CountColour(px, 0xFF0000, RECT{0, 0, 200, 30}), 200 * 30 - inBox);
}

TEST(TextTest, JapaneseTextInCodePage932FallsBackToAJapaneseFace) {
    ScopedLocale japanese("ja_JP.UTF-8");
    ASSERT_EQ(GetACP(), 932u);
    MemoryCanvas canvas(120, 30);
    RECT all{0, 0, 120, 30};
    FillRect(canvas.dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, 0xFFFFFF);
    ASSERT_TRUE(TextOutA(canvas.dc, 2, 2, kConnectingSjis, 6));
    SIZE ext{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, kConnectingSjis, 6, &ext));
    qplatform::Pixels px = canvas.Read();
    // Three full-width characters, each inking its own third of the line.
    ASSERT_GT(ext.cx, 3 * 8);
    for (int i = 0; i < 3; ++i) {
        RECT third{2 + i * ext.cx / 3, 0, 2 + (i + 1) * ext.cx / 3, 30};
        EXPECT_GT(CountColour(px, 0xFFFFFF, third), 15) << "character " << i;
    }
}
}  // namespace
