// Frames of every resolution, PAL and NTSC, turned and expanded, painted into the
// window at their display size; a fixed size.
#include <cstring>

#include "loopback_peer.h"
#include "memory_canvas.h"
#include "view_fixture.h"

namespace view_test {
namespace {

// Each case pairs an IMG_RESOLUTION code with the server's PAL or NTSC setting and the display
// size expected for it. Codes 3 and 4 both end at 720 x 486, and code 0 is the one size that
// differs between the two standards (92 wide on PAL, 90 on NTSC). Every case builds, connects and
// destroys its own view, so no size is carried over from the case before.
TEST_F(ViewTest, EveryResolutionIsPaintedAtItsDisplaySize) {
    struct Case {
        int code;
        bool pal;
        int w, h;
    };
    const Case cases[] = {{0, false, 90, 60},   {1, false, 180, 121}, {2, false, 360, 243}, {3, false, 720, 486},
                          {4, false, 720, 486}, {0, true, 92, 60},    {1, true, 180, 121},  {2, true, 360, 243},
                          {3, true, 720, 486},  {4, true, 720, 486}};
    for (const Case& c : cases) {
        // Names the code and standard in any failure, since all ten cases run inside one test.
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.pal ? " PAL" : " NTSC"));
        CreateView({{"IMG_RESOLUTION", std::to_string(c.code)}});
        StartServer([&](camserver::Settings& s) { s.pal = c.pal; });
        ConnectView();
        EXPECT_EQ(view_->m_nLastWinWidth, c.w);
        EXPECT_EQ(view_->m_nLastWinHeight, c.h);
        EXPECT_EQ(view_->m_nImageWidth, c.w);
        // Code 3 decodes to a picture only 243 rows high that is painted at twice that height,
        // 486. Every other code decodes at its display size.
        EXPECT_EQ(view_->m_nImageHeight, c.code == 3 ? 243 : c.h);
        RECT client{};
        // The host window's client area must have been resized to exactly the display size, not
        // only recorded in the view's fields.
        GetClientRect(host_, &client);
        EXPECT_EQ(client.right, c.w);
        EXPECT_EQ(client.bottom, c.h);
        // The server's picture has blue growing to the right and green growing upwards, so 1 and 1
        // here mean the picture is neither turned nor mirrored.
        const Orientation o = ReadOrientation(WindowPixels(), c.w, c.h);
        EXPECT_EQ(o.blueRight, 1);
        EXPECT_EQ(o.greenUp, 1);
        // Destroyed before the next case so that the next CreateView starts from its attributes
        // alone.
        DestroyView();
    }
}

// Quarter turns (1 and 3) swap the 360 x 243 picture of resolution 2 into 243 x 360, and a half
// turn (2) keeps the size.
TEST_F(ViewTest, EachRotationTurnsThePicture) {
    struct Case {
        int rotation, w, h;
        Orientation want;
    };
    // Blue grows to the right and green upwards in the camera's picture.
    const Case cases[] = {{1, 243, 360, {0, 0, 1, 1}},
                          {2, 360, 243, {-1, -1, 0, 0}},
                          {3, 243, 360, {0, 0, -1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        CreateView({{"IMG_RESOLUTION", "2"}});
        StartServer([&](camserver::Settings& s) { s.rotation = c.rotation; });
        ConnectView();
        EXPECT_EQ(view_->m_nLastWinWidth, c.w);
        EXPECT_EQ(view_->m_nLastWinHeight, c.h);
        const Orientation o = ReadOrientation(WindowPixels(), c.w, c.h);
        // After a half turn the axes stay where they were and both directions reverse to -1, so
        // only blueRight and greenUp are checked. After a quarter turn blue and green lie on the
        // other axes, so blueDown and greenRight are checked instead.
        if (c.rotation == 2) {
            EXPECT_EQ(o.blueRight, c.want.blueRight);
            EXPECT_EQ(o.greenUp, c.want.greenUp);
        } else {
            EXPECT_EQ(o.blueDown, c.want.blueDown);
            EXPECT_EQ(o.greenRight, c.want.greenRight);
        }
        DestroyView();
    }
}

// Turning the half-height picture of code 3 moves its short side onto the width. The decoded 243 x
// 720 is then painted doubled along the width, 486 x 720.
TEST_F(ViewTest, HalfHeightPictureTurnedShowsDoubledAndExpandScales) {
    CreateView({{"IMG_RESOLUTION", "3"}});
    StartServer([](camserver::Settings& s) { s.rotation = 1; });
    ConnectView();
    EXPECT_EQ(view_->m_nImageWidth, 243);
    EXPECT_EQ(view_->m_nImageHeight, 720);
    EXPECT_EQ(view_->m_nLastWinWidth, 486);
    EXPECT_EQ(view_->m_nLastWinHeight, 720);
    DestroyView();

    // Expand 1 doubles resolution 1's 180 x 121 to 360 x 242, which is one row short of resolution
    // 2's 243.
    CreateView({{"IMG_RESOLUTION", "1"}, {"IMG_EXPAND", "1"}});
    StartServer();
    ConnectView();
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
    EXPECT_EQ(view_->m_nLastWinHeight, 242);
    // Enlarging must not turn the picture.
    const Orientation o = ReadOrientation(WindowPixels(), 360, 242);
    EXPECT_EQ(o.blueRight, 1);
    EXPECT_EQ(o.greenUp, 1);
}

// An expand no page means (negative, or near the int range's end) shows the picture at
// its own size or the largest, and the window always keeps room to be painted in.
TEST_F(ViewTest, AnExpandOutOfRangeNeitherOverflowsNorHidesTheWindow) {
    // An expand of -1 leaves resolution 2 at its own 360 x 243.
    CreateView({{"IMG_RESOLUTION", "2"}, {"IMG_EXPAND", "-1"}});
    StartServer();
    ConnectView();
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
    EXPECT_EQ(view_->m_nLastWinHeight, 243);
    view_->SetImageExpand(2147483647);
    // A new expand takes effect only when the next frame is painted, so the size is read after
    // one.
    ASSERT_TRUE(NextFrame());
    // INT_MAX is clamped to the largest size, 720 x 486, and does not overflow while the size is
    // multiplied.
    EXPECT_EQ(view_->m_nLastWinWidth, 720);
    EXPECT_EQ(view_->m_nLastWinHeight, 486);
    // INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int. It shows
    // the picture at its own size again.
    view_->SetImageExpand(-2147483647 - 1);
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
    EXPECT_EQ(view_->m_nLastWinHeight, 243);
}

TEST_F(ViewTest, FixedSizeResizesOnceAndEveryFrameIsStretchedToIt) {
    CreateView({{"IMG_RESOLUTION", "2"}, {"FIXED_WIDTH", "320"}, {"FIXED_HEIGHT", "200"}});
    // The attributes are read before there is a window to resize, so only m_rcWindow takes the
    // 320.
    EXPECT_EQ(view_->m_nLastWinWidth, 0) << "the attribute's resize fails before the window";
    EXPECT_EQ(view_->m_rcWindow.Width(), 320);
    // Calling SetFixedWinSize again once the window exists makes the resize happen.
    view_->SetFixedWinSize(320, 200);
    EXPECT_EQ(view_->m_nLastWinWidth, 320);
    StartServer();
    ConnectView();
    // A frame has to be painted before the window's pixels can be read.
    ASSERT_TRUE(NextFrame());
    RECT client{};
    GetClientRect(host_, &client);
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 200);
    const Orientation o = ReadOrientation(WindowPixels(), 320, 200);
    EXPECT_EQ(o.blueRight, 1);
    EXPECT_EQ(o.greenUp, 1);
}

// A fixed size smaller than the picture either way is stretched with HALFTONE, and the
// context's own mode comes back after it: the enlargement that follows is nearest-pixel.
// Each is compared with the decoded picture stretched apart in the mode it should have.
TEST_F(ViewTest, AShrinkingFixedSizeIsHalftonedAndTheModeBeforeItComesBack) {
    CreateView({{"IMG_RESOLUTION", "2"}});
    StartServer();
    ConnectView();
    struct Case {
        int w, h;
        bool halftone;
    };
    // 320 x 200 is smaller on both axes and 360 x 200 only in height; both are halftoned. 500 x
    // 400 enlarges, and it follows a halftoned frame, so it also shows that the earlier mode was
    // restored.
    const Case cases[] = {{320, 200, true}, {500, 400, false}, {360, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        view_->SetFixedWinSize(c.w, c.h);
        ASSERT_TRUE(NextFrame());
        BITMAPFILEHEADER file;
        BITMAPINFO info{};
        // The decode buffer starts with a bitmap file header followed by the info header, and
        // bfOffBits gives the offset of the pixel rows.
        std::memcpy(&file, view_->m_pDecodeBuf, sizeof file);
        std::memcpy(&info.bmiHeader, view_->m_pDecodeBuf + sizeof file, sizeof info.bmiHeader);
        ASSERT_EQ(info.bmiHeader.biWidth, 360);
        // Paints the decoded frame into a separate memory canvas of the fixed size, with HALFTONE
        // or with the canvas's default mode.
        const auto stretched = [&](bool halftone) {
            MemoryCanvas canvas(c.w, c.h);
            if (halftone) SetStretchBltMode(canvas.dc, HALFTONE);
            StretchDIBits(canvas.dc, 0, 0, c.w, c.h, 0, 0, info.bmiHeader.biWidth, info.bmiHeader.biHeight,
                          view_->m_pDecodeBuf + file.bfOffBits, &info, DIB_RGB_COLORS, SRCCOPY);
            return canvas.Read();
        };
        const qplatform::Pixels want = stretched(c.halftone);
        // If both modes produced the same pixels, the comparison below could not tell which mode
        // the view used.
        ASSERT_NE(want.data, stretched(!c.halftone).data) << "the two modes differ on this picture";
        const qplatform::Pixels got = WindowPixels();
        // The window may be larger than the fixed size, so only the top-left w x h area is
        // compared.
        ASSERT_GE(got.width, c.w);
        ASSERT_GE(got.height, c.h);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) wrong += (got.At(x, y) & 0xFFFFFF) != (want.At(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << (c.halftone ? "halftone" : "nearest-pixel") << " picture expected";
    }
}

// The view resizes the window only when the display size differs from the one it last asked for. A
// frame of the same 360 x 243 leaves the 100 x 80 that someone else set.
TEST_F(ViewTest, FramesOfTheSameDisplaySizeMoveTheWindowOnlyOnce) {
    CreateView({{"IMG_RESOLUTION", "2"}});
    StartServer();
    ConnectView();
    // Someone else sizes the window: a frame of the size already asked for leaves it so.
    SetWindowPos(host_, HWND_TOP, 0, 0, 100, 80, SWP_SHOWWINDOW);
    ASSERT_TRUE(NextFrame());
    RECT client{};
    GetClientRect(host_, &client);
    EXPECT_EQ(client.right, 100);
    EXPECT_EQ(client.bottom, 80);
    view_->SetImageExpand(1);
    ASSERT_TRUE(NextFrame());
    GetClientRect(host_, &client);
    EXPECT_EQ(client.right, 720) << "a new display size moves it";
    EXPECT_EQ(client.bottom, 486);
}

// A fixed width alone does not set m_bFixedSize, so the window keeps following the picture's own
// width of 360.
TEST_F(ViewTest, FixedWidthAloneLeavesTheSizeFree) {
    CreateView({{"IMG_RESOLUTION", "2"}, {"FIXED_WIDTH", "320"}});
    EXPECT_EQ(view_->m_bFixedSize, 0);
    StartServer();
    ConnectView();
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
}

}  // namespace
}  // namespace view_test
