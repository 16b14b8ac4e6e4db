/*
 * Paints a window through an off-screen bitmap and reads the result back to check the platform's
 * window surfaces. A fixture sets the locale, registers two window classes and opens a 200 x 150
 * popup whose procedure draws a pattern picture stretched to twice its size, plus an English and a
 * Japanese overlay line. The procedure reaches the fixture's picture and paint counter only
 * through g_scene, so SetUp must set that pointer before any paint and TearDown clears it. A
 * second test puts a red child window in the popup and checks that the child's fill lands only
 * inside its own rectangle of the parent's pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gdi_fixture.h"
#include "win/loop_seam.h"
#include "win/system.h"

using gditest::CountColour;
using gditest::Picture;

namespace {

// What the test window paints: a stretched picture and two overlay lines, through
// an off-screen bitmap copied to the window, as a video window does.
struct Scene {
    Picture picture{90, 60};
    int paints = 0;
};
// The window procedure has no other route to the fixture's Scene; it is dereferenced only while
// handling WM_PAINT.
Scene* g_scene = nullptr;

const char kEnglish[] = "CONNECTION FAILED";
const char kJapaneseSjis[] = "\x90\xda\x91\xb1\x92\x86";  // 接続中

LRESULT PaintingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HDC mem = CreateCompatibleDC(hdc);
    // The back bitmap is larger than the 200 x 150 client area, so the BitBlt below always has
    // source pixels; the test expects its unpainted part to read as black.
    HBITMAP back = CreateCompatibleBitmap(hdc, 720, 720);
    HGDIOBJ old = SelectObject(mem, back);
    Picture& pic = g_scene->picture;
    // Stretches the 90 x 60 picture to 180 x 120, so every source pixel becomes a 2 x 2 block; the
    // first test checks this doubling.
    StretchDIBits(mem, 0, 0, 180, 120, 0, 0, pic.width, pic.height, pic.bits.data(), &pic.info, DIB_RGB_COLORS,
                  SRCCOPY);
    HFONT font = CreateFontA(14, 6, 0, 0, 0, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(mem, font);
    SetBkMode(mem, OPAQUE);
    SetBkColor(mem, 0);
    SetTextColor(mem, 0xFFFFFF);
    // With an opaque black background, each line paints a black box behind its white glyphs, here
    // at y 1 and y 20.
    TextOutA(mem, 1, 1, kEnglish, (int)sizeof kEnglish - 1);
    // Six bytes are three double-byte code page 932 characters; they render as Japanese only under
    // the locale SetUp chooses.
    TextOutA(mem, 1, 20, kJapaneseSjis, 6);
    SelectObject(mem, oldFont);
    DeleteObject(font);
    RECT client;
    GetClientRect(hwnd, &client);
    BitBlt(hdc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    // The original bitmap and font are selected back before deletion, because a GDI object still
    // selected into a DC is not deleted.
    SelectObject(mem, old);
    DeleteObject(back);
    DeleteDC(mem);
    EndPaint(hwnd, &ps);
    ++g_scene->paints;
    return 0;
}

LRESULT RedChildProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Deliberately far larger than any child; the paint DC clips it, which the child test relies
    // on.
    RECT huge{-100, -100, 1000, 1000};  // clipped to the child
    FillRect(hdc, &huge, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
}

void RegisterOnce(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    // RegisterClassA fails for a class name that already exists, and the result is ignored, so
    // every test's SetUp may call this.
    RegisterClassA(&wc);
}

class WindowSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = getenv("LC_ALL");
        oldLocale = old ? old : "";
        // Sets the locale so the ANSI text calls treat the second overlay line as code page 932.
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
        g_scene = &scene;
        scene.picture.Pattern();
        RegisterOnce("GdiTestPainter", PaintingProc);
        RegisterOnce("GdiTestRedChild", RedChildProc);
        hwnd = CreateWindowExA(0, "GdiTestPainter", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        // Delivers the messages left by the destruction while g_scene still points at this
        // fixture's scene.
        qplatform::PumpPendingMessages();
        setenv("LC_ALL", oldLocale.c_str(), 1);
        g_scene = nullptr;
    }
    Scene scene;
    HWND hwnd = nullptr;
    std::string oldLocale;
};

TEST_F(WindowSurfaceTest, APaintShowsTheStretchedPictureWithEnglishAndJapaneseOverlay) {
    // UpdateWindow sends WM_PAINT straight to the procedure, so the paint counter has moved before
    // the next line runs.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    ASSERT_GE(scene.paints, 1);
    qplatform::Pixels px;
    ASSERT_TRUE(qplatform::ReadWindowPixels(hwnd, &px));
    ASSERT_EQ(px.width, 200);
    ASSERT_EQ(px.height, 150);

    // Below the text lines the picture shows, doubled each way.
    int wrong = 0;
    // Rows 40 to 119 lie below both text lines (y 1 to 34) and inside the 120-pixel picture; for
    // example pixel (101, 57) must equal picture pixel (50, 28).
    for (int y = 40; y < 120; ++y)
        for (int x = 0; x < 180; ++x) wrong += px.At(x, y) != scene.picture.Get(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);
    // Right of the picture the bitmap's black shows.
    EXPECT_EQ(CountColour(px, 0, RECT{180, 40, 200, 150}), 20 * 110);
    // Each line: a black box with white glyphs over the picture.
    RECT english{1, 1, 100, 15};
    // The Japanese box is narrower because the line holds only three characters.
    RECT japanese{1, 20, 40, 34};
    for (const RECT& line : {english, japanese}) {
        int white = CountColour(px, 0xFFFFFF, line);
        int black = CountColour(px, 0, line);
        EXPECT_GT(white, 30);
        EXPECT_GT(black, white);
    }
}

TEST_F(WindowSurfaceTest, AChildPaintsIntoItsParentsSurfaceAtItsOffsetClipped) {
    HWND child = CreateWindowExA(0, "GdiTestRedChild", "", WS_CHILD | WS_VISIBLE, 50, 40, 30, 20, hwnd, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    InvalidateRect(child, nullptr, FALSE);
    UpdateWindow(child);
    qplatform::Pixels top;
    ASSERT_TRUE(qplatform::ReadWindowPixels(hwnd, &top));
    // Exactly 30 x 20 red pixels over the whole parent, all of them within the child's rectangle
    // at (50, 40), shows the clipping kept the oversized fill inside the child.
    EXPECT_EQ(CountColour(top, 0xFF0000, RECT{0, 0, 200, 150}), 30 * 20);
    EXPECT_EQ(CountColour(top, 0xFF0000, RECT{50, 40, 80, 60}), 30 * 20);
    qplatform::Pixels own;
    ASSERT_TRUE(qplatform::ReadWindowPixels(child, &own));
    EXPECT_EQ(own.width, 30);
    EXPECT_EQ(CountColour(own, 0xFF0000, RECT{0, 0, 30, 20}), 30 * 20);
    DestroyWindow(child);
    // The handle is stale after destruction, so reading its pixels fails.
    EXPECT_FALSE(qplatform::ReadWindowPixels(child, &own));
}

}  // namespace
