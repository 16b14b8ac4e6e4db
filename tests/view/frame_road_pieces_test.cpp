// The frame road's pieces outside the window: PAL crop, turns, display size,
// overlay text and font, status and statistics texts, version and PTZ checks.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "view/common/frame_info.h"
#include "view/common/frame_status.h"
#include "view/common/overlay_text.h"
#include "view/common/picture_geometry.h"
#include "view/common/ptz_checks.h"
#include "quelixnet/quelixmsg.h"
#include "view/common/view_texts.h"

namespace {

// A picture buffer whose pixel (x, y) (rows from the bottom) holds x, y and a tag.
class Picture {
public:
    // Both buffers start as PICTURE_BUFFER_SIZE zero bytes. The headers describe a w by h picture
    // whose biSizeImage counts padded rows. Each pixel gets the tag x, y, x^y, each cut to a byte,
    // so on wider pictures the tags repeat every 256 columns (column 300 stores 44); Tag cuts the
    // same way, so comparisons still hold.
    Picture(int w, int h) : w_(w), h_(h), buffer_(PICTURE_BUFFER_SIZE, 0), scratch_(PICTURE_BUFFER_SIZE, 0) {
        BITMAPFILEHEADER file = InitialFileHeader();
        BITMAPINFOHEADER info = InitialInfoHeader(BI_RGB);
        info.biWidth = w;
        info.biHeight = h;
        info.biSizeImage = (DWORD)(RowBytes(w) * h);
        WriteFileHeader(buffer_.data(), file);
        WriteInfoHeader(buffer_.data(), info);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = Pixel(x, y);
                p[0] = (uint8_t)x;
                p[1] = (uint8_t)y;
                p[2] = (uint8_t)(x ^ y);
            }
        // Row padding holds a marker that no pixel copy may take.
        for (int y = 0; y < h; ++y)
            for (int i = w * 3; i < RowBytes(w); ++i) buffer_[PICTURE_PIXELS_OFFSET + y * RowBytes(w) + i] = 0xEE;
    }
    // Writes go only at the fixed PICTURE_PIXELS_OFFSET with w_ as the row width, so this matches
    // the picture as built; after a crop or a turn, reads go through At, which follows the
    // headers.
    uint8_t* Pixel(int x, int y) { return buffer_.data() + PICTURE_PIXELS_OFFSET + y * RowBytes(w_) + x * 3; }
    // Pixel (x, y) of the picture as its header now describes it.
    std::vector<uint8_t> At(int x, int y) const {
        // The offset and the width are read from the headers on every call, so At follows a crop
        // that moves bfOffBits or a turn that swaps the sizes. y counts stored rows, with the
        // bottom row first.
        const BITMAPFILEHEADER file = ReadFileHeader(buffer_.data());
        const BITMAPINFOHEADER info = ReadInfoHeader(buffer_.data());
        const uint8_t* p = buffer_.data() + file.bfOffBits + y * RowBytes(info.biWidth) + x * 3;
        return {p[0], p[1], p[2]};
    }
    static std::vector<uint8_t> Tag(int x, int y) { return {(uint8_t)x, (uint8_t)y, (uint8_t)(x ^ y)}; }
    // The turn gets pointers to w_ and h_, so a successful turn updates the members the tests
    // check. It also gets the scratch buffer, which is the same size as the picture buffer.
    PictureTurn Turn() { return PictureTurn{buffer_.data(), scratch_.data(), &w_, &h_}; }
    uint8_t* data() { return buffer_.data(); }
    // These members are public so a test can set the size by hand after CropPalToNtsc, which takes
    // only the buffer.
    int w_, h_;

private:
    std::vector<uint8_t> buffer_, scratch_;
};

TEST(PictureGeometryTest, PalCropKeepsTheMiddleRowsOfEachCode) {
    struct Case {
        int code, palW, palH, w, h;
        DWORD offBits;
        int skipped;
    };
    // For each code the offset moves past the skipped rows, giving 62 plus skipped times the
    // padded PAL row. Code 0 gives 62 + 6 × 276 = 1718, and code 4 gives 62 + 45 × 2160 = 97262.
    const Case cases[] = {{0, 92, 72, 92, 60, 1718, 6},     {1, 180, 144, 180, 121, 6542, 12},
                          {2, 360, 288, 360, 243, 23822, 22}, {3, 720, 288, 720, 243, 47582, 22},
                          {4, 720, 576, 720, 486, 97262, 45}};
    for (const Case& c : cases) {
        Picture p(c.palW, c.palH);
        CropPalToNtsc(c.code, p.data());
        const BITMAPINFOHEADER info = ReadInfoHeader(p.data());
        EXPECT_EQ(info.biWidth, c.w) << c.code;
        EXPECT_EQ(info.biHeight, c.h) << c.code;
        // The crop changes only the headers: biSizeImage keeps the full PAL rows, and no pixel
        // moves.
        EXPECT_EQ(info.biSizeImage, (DWORD)(RowBytes(c.palW) * c.palH)) << "unchanged";
        EXPECT_EQ((DWORD)ReadFileHeader(p.data()).bfOffBits, c.offBits) << c.code;
        // The first kept row is PAL row skipped, and the last kept pixel lies skipped + h − 1 rows
        // up.
        EXPECT_EQ(p.At(0, 0), Picture::Tag(0, c.skipped)) << c.code;
        EXPECT_EQ(p.At(c.w - 1, c.h - 1), Picture::Tag(c.w - 1, c.skipped + c.h - 1)) << c.code;
    }
    Picture other(360, 243);
    // Code 5 is not one of the cropped codes, and the offset stays at the 62 of an uncropped
    // picture.
    CropPalToNtsc(5, other.data());
    EXPECT_EQ((DWORD)ReadFileHeader(other.data()).bfOffBits, 62u);
}

TEST(PictureGeometryTest, QuarterTurnsMovePixelsAndPadTargetRows) {
    for (int angle : {90, 270}) {
        Picture p(360, 243);
        // Both quarter turns swap the sizes in the members and in the header, and they leave the
        // pixels at offset 62.
        ASSERT_EQ(RotateImage(p.Turn(), angle), 1);
        EXPECT_EQ(p.w_, 243);
        EXPECT_EQ(p.h_, 360);
        const BITMAPINFOHEADER info = ReadInfoHeader(p.data());
        EXPECT_EQ(info.biWidth, 243);
        EXPECT_EQ(info.biHeight, 360);
        EXPECT_EQ(info.biSizeImage, 360u * 732u) << "rows of 729 bytes raised to 732";
        EXPECT_EQ((DWORD)ReadFileHeader(p.data()).bfOffBits, 62u);
        for (int r : {0, 17, 359})
            for (int c : {0, 100, 242}) {
                // 90: target (c, r) is source (W-1-r, c); 270: source (r, H-1-c).
                const auto want = angle == 90 ? Picture::Tag(359 - r, c) : Picture::Tag(r, 242 - c);
                EXPECT_EQ(p.At(c, r), want) << angle << " at " << c << "," << r;
            }
    }
}

TEST(PictureGeometryTest, QuarterTurnHonoursThePalCropAndPaddedSourceRows) {
    Picture p(92, 72);  // PAL code 0: 276-byte rows
    CropPalToNtsc(0, p.data());
    // CropPalToNtsc changes only the headers, so the members take the cropped size by hand before
    // the turn.
    p.w_ = 92;
    p.h_ = 60;
    ASSERT_EQ(RotateQuarter(p.Turn(), 90), 1);
    // The turn reads from bfOffBits with 276-byte source rows. Target (0, 0) is source column 91
    // of row 0 plus the 6 skipped rows, and target (59, 91) is source (0, 59 + 6).
    EXPECT_EQ(p.At(0, 0), Picture::Tag(91, 6));
    EXPECT_EQ(p.At(59, 91), Picture::Tag(0, 65));

    Picture narrow(90, 60);  // NTSC code 0: 272-byte rows with 2 filler bytes
    narrow.w_ = 90;
    narrow.h_ = 60;
    // The 270 turn must step over the 2 filler bytes of each source row. Target (0, 0) is source
    // (0, 59), and target (59, 89) is source (89, 0).
    ASSERT_EQ(RotateQuarter(narrow.Turn(), 270), 1);
    EXPECT_EQ(narrow.At(0, 0), Picture::Tag(0, 59));
    EXPECT_EQ(narrow.At(59, 89), Picture::Tag(89, 0));
}

TEST(PictureGeometryTest, HalfTurnFlipsAndMirrorsAlsoPaddedRows) {
    // Width 360 gives 1080-byte rows with no filler, and width 90 gives 2 filler bytes per row, so
    // both layouts pass through the half turn.
    for (int w : {360, 90}) {
        Picture p(w, 61);
        ASSERT_EQ(RotateImage(p.Turn(), 180), 1);
        EXPECT_EQ(p.At(0, 0), Picture::Tag(w - 1, 60)) << w;
        EXPECT_EQ(p.At(w - 1, 60), Picture::Tag(0, 0)) << w;
        EXPECT_EQ(p.At(w / 2, 30), Picture::Tag(w - 1 - w / 2, 30)) << "middle row stays a row";
        // This is the last byte of the first stored row. With width 90 it is filler and must keep
        // the marker; with width 360 it is the blue byte of that row's last pixel.
        EXPECT_EQ(p.data()[PICTURE_PIXELS_OFFSET + RowBytes(w) - 1], w == 90 ? 0xEE : p.At(w - 1, 0)[2])
            << "filler bytes stay";
    }
    // Null pointers and an angle of 45 both make RotateImage return 0, and the row helpers return
    // 0 when given no buffer.
    EXPECT_EQ(RotateImage(PictureTurn{nullptr, nullptr, nullptr, nullptr}, 90), 0);
    Picture p(180, 121);
    EXPECT_EQ(RotateImage(p.Turn(), 45), 0);
    EXPECT_EQ(FlipRows(nullptr), 0);
    EXPECT_EQ(MirrorRows(nullptr), 0);
    // Without a scratch buffer the quarter turn returns 0, and the width stays at 180.
    PictureTurn noScratch = p.Turn();
    noScratch.scratch = nullptr;
    EXPECT_EQ(RotateQuarter(noScratch, 90), 0);
    EXPECT_EQ(p.w_, 180) << "nothing turned";
}

TEST(PictureGeometryTest, OnlyPicturesUpToTheLargestFrameGoDownTheRoad) {
    EXPECT_TRUE(PictureFitsFrameRoad(720, 576));
    EXPECT_TRUE(PictureFitsFrameRoad(90, 60));
    EXPECT_FALSE(PictureFitsFrameRoad(721, 10)) << "too wide";
    // A side over the limit is refused even when the picture's bytes would fit. A width of 0 is
    // refused as well.
    EXPECT_FALSE(PictureFitsFrameRoad(65535, 6)) << "fits the buffer flat, not turned";
    EXPECT_FALSE(PictureFitsFrameRoad(10, 577));
    EXPECT_FALSE(PictureFitsFrameRoad(0, 10));
}

TEST(PictureGeometryTest, DisplaySizeDoublesTheHalfHeightPicturesExpandsAndClamps) {
    struct Case {
        int w, h, expand, rotation, wantW, wantH;
    };
    // Expand n multiplies both sides by n + 1, so 90 by 60 with expand 2 gives 270 by 180. A
    // 720-wide half-height picture doubles its height first, or its width when turned by 1.
    // Results stop at 720 by 486, or at 486 by 720 when turned by a quarter.
    const Case cases[] = {
        {720, 243, 0, 0, 720, 486}, {243, 720, 0, 1, 486, 720}, {720, 486, 1, 0, 720, 486},
        {180, 121, 1, 0, 360, 242}, {360, 243, 0, 0, 360, 243}, {90, 60, 2, 0, 270, 180},
        {486, 720, 0, 3, 486, 720}, {121, 180, 3, 1, 484, 720}, {360, 243, 2, 2, 720, 486},
    };
    for (const Case& c : cases) {
        const SIZE s = DisplaySize(c.w, c.h, c.expand, c.rotation);
        EXPECT_EQ(s.cx, c.wantW) << c.w << "x" << c.h << " expand " << c.expand;
        EXPECT_EQ(s.cy, c.wantH) << c.w << "x" << c.h << " expand " << c.expand;
    }
}

// Any expand a page or a script gives: no overflow, and never less than the picture itself.
TEST(PictureGeometryTest, DisplaySizeOfAnyExpandLiesBetweenThePictureAndTheLimits) {
    struct Case {
        int w, h, expand, rotation, wantW, wantH;
    };
    // Negative expands, INT_MIN included, leave the picture as it is. Large expands stop at the
    // limits side by side, so 1 by 1 with expand 719 ends at 720 by 486 and does not keep its
    // square shape.
    const Case cases[] = {
        {360, 243, -1, 0, 360, 243},          {360, 243, -2, 0, 360, 243},
        {360, 243, INT_MIN, 0, 360, 243},     {720, 486, INT_MAX, 0, 720, 486},
        {90, 60, INT_MAX, 0, 720, 486},       {1, 1, 719, 0, 720, 486},
        {1, 1, 100000, 1, 486, 720},          {243, 720, INT_MAX - 1, 1, 486, 720},
    };
    for (const Case& c : cases) {
        const SIZE s = DisplaySize(c.w, c.h, c.expand, c.rotation);
        EXPECT_EQ(s.cx, c.wantW) << c.w << "x" << c.h << " expand " << c.expand;
        EXPECT_EQ(s.cy, c.wantH) << c.w << "x" << c.h << " expand " << c.expand;
    }
}

TEST(PictureGeometryTest, FixedSizeUsesHalftoneOnlyWhenShrinking) {
    // The first pair is the fixed size and the second is the picture. The result is HALFTONE when
    // either side shrinks, as with 720 by 486 drawn into 720 by 200, and 0 when nothing shrinks.
    EXPECT_EQ(FixedSizeStretchMode(320, 240, 720, 486), HALFTONE);
    EXPECT_EQ(FixedSizeStretchMode(720, 200, 720, 486), HALFTONE);
    EXPECT_EQ(FixedSizeStretchMode(720, 486, 720, 486), 0);
    EXPECT_EQ(FixedSizeStretchMode(720, 486, 360, 243), 0);
}

TEST(OverlayTextTest, ComposedByFlagsOrShortForServersBeforeTheCurrentOne) {
    struct Case {
        uint8_t flags;
        bool shortForm;
        int ms;
        const char* want;
    };
    // 02/03/01 10:20:30 UTC
    const Case cases[] = {
        {5, false, 456, "02/03/01 10:20:30.45 Lobby "},
        {2, false, 456, "CH#1 "},
        {7, false, 7, "CH#1 02/03/01 10:20:30.00 Lobby "},
        {4, false, 123, "Lobby "},
        {1, true, 456, "CH#1 02/03/01 10:20:30.45"},
        {0, true, 123, "CH#1 02/03/01 10:20:30.12"},
    };
    // Bit 2 adds "CH#1 ", bit 1 adds the date and time with hundredths, and bit 4 adds the title,
    // in that order and each with a trailing space. Hundredths are ms / 10 cut down, so 456 gives
    // .45 and 7 gives .00. The short form always gives channel and time with no trailing space,
    // whatever the flags.
    for (const Case& c : cases) {
        // The buffer starts as "old" so every case shows the text overwritten.
        char text[OVERLAY_TEXT_SIZE] = "old";
        ComposeOverlayText(text, OverlayFrame{981195630, c.ms, 1, c.flags, c.shortForm, "Lobby"});
        EXPECT_STREQ(text, c.want) << (int)c.flags;
    }
    char text[OVERLAY_TEXT_SIZE] = "kept";
    // 0x08 carries none of the three item bits.
    ComposeOverlayText(text, OverlayFrame{981195630, 0, 1, 0x08, false, "Lobby"});
    EXPECT_STREQ(text, "kept") << "no item bit: the last text stays";
    // A 300-character title overflows, so the text is cut at OVERLAY_TEXT_SIZE − 1 characters and
    // still ends in NUL.
    std::string longTitle(300, 'T');
    ComposeOverlayText(text, OverlayFrame{981195630, 0, 1, 7, false, longTitle.c_str()});
    EXPECT_EQ(std::strlen(text), (size_t)OVERLAY_TEXT_SIZE - 1) << "cut, terminated";
}

TEST(OverlayTextTest, FontSizeByDisplayWidth) {
    struct Case {
        int width, height, fontWidth;
    };
    // Widths up to 90 take 8 by 2, widths up to 180 take 12 by 5, and wider ones take 14 by 6.
    // Width 0 lands in the middle band, not the smallest.
    const Case cases[] = {{1, 8, 2}, {90, 8, 2}, {91, 12, 5}, {0, 12, 5}, {180, 12, 5}, {181, 14, 6}, {720, 14, 6}};
    for (const Case& c : cases) {
        // Starting both at 99 shows that each case writes both outputs.
        int h = 99, w = 99;
        OverlayFontSize(c.width, &h, &w);
        EXPECT_EQ(h, c.height) << c.width;
        EXPECT_EQ(w, c.fontWidth) << c.width;
    }
    int h = 8, w = 2;
    OverlayFontSize(-5, &h, &w);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(w, 2);
}

TEST(ViewTextsTest, StatusRowsStatisticsAndTheirLanguages) {
    StatusTextRow row;
    const std::pair<int, const char*> painted[] = {{STATUS_NO_VIDEO_INPUT, "NO VIDEO INPUT"},
                                                   {STATUS_UNAUTHORIZED_IP, "UNAUTHORIZED IP ADDRESS"},
                                                   {STATUS_SERVER_FULL, "SERVER IS FULL"},
                                                   {STATUS_CHANNEL_DISABLED, "CHANNEL DISABLED"},
                                                   {STATUS_UNAUTHORIZED_USER, "UNAUTHORIZED USER"},
                                                   {STATUS_ENCRYPTED, "THIS IMAGE IS SECURELY ENCRYPTED"}};
    // Each of these six results gives a status row, and the row's language-0 text is the one
    // listed.
    for (const auto& [result, text] : painted) {
        ASSERT_TRUE(StatusRowForResult(result, &row)) << result;
        EXPECT_STREQ(StatusText(row, 0), text);
    }
    // These results give no status row, and StatusRowForResult returns false for each.
    for (int result : {STATUS_FRAME_DRAWN, STATUS_NONE, STATUS_EMPTY_FRAME, STATUS_VERSION_MISMATCH,
                       STATUS_BAD_RESOLUTION, STATUS_BAD_VITC})
        EXPECT_FALSE(StatusRowForResult(result, &row)) << result;
    EXPECT_STREQ(StatusText(ST_NOT_CONNECTED, 1), "\x90\xda\x91\xb1\x92\x86");  // 接続中 in code page 932
    EXPECT_STREQ(StatusText(ST_LOADING, 0), "LOADING ...");

    char text[128];
    // Camera −1 leaves out the "CAM#n - :" prefix, and the last argument goes in parentheses at
    // the end.
    FormatStatsText(text, sizeof text, -1, 5, 12345, 2);
    EXPECT_STREQ(text, "5 frames/sec, Received 12345 Bytes/sec ...(2)");
    FormatStatsText(text, sizeof text, 3, 5, 12345, 0);
    EXPECT_STREQ(text, "CAM#3 - :5 frames/sec, Received 12345 Bytes/sec ...(0)");
}

TEST(FrameInfoTest, ServerVersionsAndFrameFlags) {
    struct Case {
        uint8_t version;
        VersionCheck want;
    };
    // Versions below 0x12 are older, 0x12 is current, and every higher version is refused, 0x13
    // included.
    const Case cases[] = {{0x00, VersionCheck::kOlder}, {0x0F, VersionCheck::kOlder}, {0x10, VersionCheck::kOlder},
                          {0x11, VersionCheck::kOlder}, {0x12, VersionCheck::kCurrent}, {0x13, VersionCheck::kRefused},
                          {0x20, VersionCheck::kRefused}, {0xFF, VersionCheck::kRefused}};
    for (const Case& c : cases) EXPECT_EQ(CheckServerVersion(c.version), c.want) << (int)c.version;

    const FrameFlags f = ReadFrameFlags(0x08 | 0x40 | 0x03, 0x2D);  // PAL, no pan/tilt, code 3; rot 1, enc, ch 5
    EXPECT_EQ(f.resolution, 3);
    EXPECT_EQ(f.pal, 1);
    EXPECT_EQ(f.panTiltPresent, 0);
    EXPECT_EQ(f.zoomPresent, 1);
    EXPECT_EQ(f.rotation, 1);
    EXPECT_EQ(f.encrypted, 1);
    EXPECT_EQ(f.channel, 5);
}

// Servers before 2.0 put a frame's flags in the response header, copied over the
// VitcInfo block's; from 2.0 on the block's own flags hold.
TEST(FrameInfoTest, HeaderFlagsReplaceTheBlocksOnlyBeforeVersionTwo) {
    struct Case {
        uint8_t major, minor;
        bool headerFlags;
    };
    // Header flags win for every version below 2.0, 1.15 included; from 2.0 on, the block's own
    // 0x02 and 0x03 stay.
    const Case cases[] = {{0, 5, true}, {1, 1, true}, {1, 2, true}, {1, 15, true},
                          {2, 0, false}, {2, 1, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.major) << "." << int(c.minor));
        // The header carries flags 0x04 and 0x01, and the block carries 0x02 and 0x03, so the
        // source of each result is plain.
        ResMsgHeader header{c.major, c.minor, RES_FRAME, 0x04, 0x01, VITC_INFO_SIZE};
        VitcInfo block{};
        // The marker is copied in so the body is taken as a VitcInfo block, as hasVitc confirms.
        std::memcpy(block.marker, VITC_MARKER, sizeof VITC_MARKER);
        block.ImageFlags = 0x02;
        block.ImageFlags2 = 0x03;
        uint8_t body[VITC_INFO_SIZE];
        std::memcpy(body, &block, sizeof body);
        const LiveFrameFlags got = ReadLiveFrameFlags(header, body, VITC_INFO_SIZE);
        EXPECT_TRUE(got.hasVitc);
        EXPECT_EQ(got.flags, c.headerFlags ? 0x04 : 0x02);
        EXPECT_EQ(got.flags2, c.headerFlags ? 0x01 : 0x03);
        // The header flags are also written into the caller's buffer, so bytes 14 and 15 of the
        // body hold the flags that were used.
        EXPECT_EQ(body[14], c.headerFlags ? 0x04 : 0x02) << "the block in the buffer";
        EXPECT_EQ(body[15], c.headerFlags ? 0x01 : 0x03);
    }
}

TEST(PtzCheckTest, DevicesNeededByOperation) {
    struct Case {
        int op;
        PtzNeed need;
        bool focus;
    };
    // Operations 0 to 4 need pan/tilt. Operations 5 to 8 need zoom, with 7 and 8 also marked
    // substituteFocus, and 9 and −1 need nothing.
    const Case cases[] = {{0, PtzNeed::kPanTilt, false}, {4, PtzNeed::kPanTilt, false}, {5, PtzNeed::kZoom, false},
                          {6, PtzNeed::kZoom, false},    {7, PtzNeed::kZoom, true},      {8, PtzNeed::kZoom, true},
                          {9, PtzNeed::kNothing, false}, {-1, PtzNeed::kNothing, false}};
    for (const Case& c : cases) {
        const PtzCheck check = CheckPtzOperation(c.op);
        EXPECT_EQ(check.need, c.need) << c.op;
        EXPECT_EQ(check.substituteFocus, c.focus) << c.op;
    }
    // The last two arguments say whether pan/tilt and zoom are present. An operation passes only
    // when its own device is present, and one that needs nothing passes even with neither.
    EXPECT_FALSE(PtzDevicePresent(CheckPtzOperation(2), 0, 1));
    EXPECT_TRUE(PtzDevicePresent(CheckPtzOperation(2), 1, 0));
    EXPECT_FALSE(PtzDevicePresent(CheckPtzOperation(5), 1, 0));
    EXPECT_TRUE(PtzDevicePresent(CheckPtzOperation(-1), 0, 0));
}

}  // namespace
