// Saved frames: BMP files measured by an independent reader (ImageMagick) besides
// their bytes, compressed-frame files, and the messages of every outcome.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/headless/headless_desktop.h"
#include "file_check.h"
#include "mfc/mfc.h"
#include "scoped_locale.h"
#include "view/common/bmp_writer.h"
#include "view/common/qlx_writer.h"
#include "temp_folder.h"

namespace {

using file_check::Identify;
using file_check::LE32;
using file_check::ReadAll;
using file_check::Shell;

constexpr size_t DECODE_BUFFER_SIZE = 1244416;
constexpr size_t PIXELS_AT = 62;

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

// A decode buffer as the view keeps it: headers at 0 and 14, pixels at 62.
struct DecodedPicture {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(DECODE_BUFFER_SIZE, 0x40);
    BITMAPFILEHEADER file{0x4D42, uint32_t(DECODE_BUFFER_SIZE), 0, 0, uint32_t(PIXELS_AT)};  // a frame was decoded
    BITMAPINFOHEADER info{40, 0, 0, 1, 24, BI_RGB, 0, 0, 0, 0, 0};

    // Marks one pixel (row counted from the buffer's first, bottom-up) with a colour.
    void Mark(int row, int col, int rowBytes, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = buffer.data() + PIXELS_AT + size_t(row) * rowBytes + size_t(col) * 3;
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    BitmapSaveSource Source(int w, int h, BOOL pal, int res, int rot) {
        return {&file, &info, buffer.data() + PIXELS_AT, DECODE_BUFFER_SIZE - PIXELS_AT, 1000, w, h, pal, res, rot};
    }
};

class SavedFrameTest : public ::testing::Test {
protected:
    void SetUp() override { Headless().Clear(); }
    void TearDown() override { Headless().Clear(); }
    const TempFolder folder_{"quelix_saved"};
    const std::string dir = folder_.path() + "/";
};

// One pixel's colour as ImageMagick reads it.
std::string PixelAt(const std::string& path, int x, int y) {
    std::string raw = Shell("/usr/bin/convert '" + path + "' -crop 1x1+" + std::to_string(x) + "+" +
                          std::to_string(y) + " -depth 8 rgb:- 2>/dev/null");
    if (raw.size() != 3) return "unread";
    char text[16];
    std::snprintf(text, sizeof text, "%d,%d,%d", uint8_t(raw[0]), uint8_t(raw[1]), uint8_t(raw[2]));
    return text;
}

TEST_F(SavedFrameTest, BitmapFilesHoldTheLayoutsAndOpenInAnIndependentReader) {
    struct Case {
        const char* name;
        int w, h;
        BOOL pal;
        int res, rot;
        int rowBytes;           // of the picture in the buffer
        uint32_t size, offset;  // bfSize, bfOffBits
        // a pixel marked in the buffer (row from the bottom of the pixel area) and
        // where the reader shows it (top-down)
        int row, col, x, y;
    };
    const Case cases[] = {
        {"NTSC code 2", 360, 243, FALSE, 2, 0, 1080, 360 * 243 * 3 + 54, 54, 0, 0, 0, 242},
        {"PAL code 4", 720, 486, TRUE, 4, 0, 2160, 720 * 576 * 3 + 54, 97254, 45, 719, 719, 485},
        {"PAL code 4 turned", 486, 720, TRUE, 4, 1, 1460, 720 * 576 * 3 + 54, 54, 719, 0, 0, 0},
        {"code 0, 90 wide", 90, 60, FALSE, 0, 0, 272, 92 * 60 * 3 + 54, 54, 1, 89, 89, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedPicture pic;
        pic.Mark(c.row, c.col, c.rowBytes, 200, 100, 50);
        std::string path = dir + std::to_string(&c - cases) + ".bmp";
        ASSERT_EQ(WriteBitmapFile(path.c_str(), pic.Source(c.w, c.h, c.pal, c.res, c.rot)), SaveOutcome::Written);

        std::vector<uint8_t> bytes = ReadAll(path);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(LE32(bytes, 2), c.size);
        EXPECT_EQ(LE32(bytes, 6), 0u);
        EXPECT_EQ(LE32(bytes, 10), c.offset);
        EXPECT_EQ(LE32(bytes, 14), 40u);
        EXPECT_EQ(LE32(bytes, 18), uint32_t(c.w));
        EXPECT_EQ(LE32(bytes, 22), uint32_t(c.h));
        EXPECT_EQ(LE32(bytes, 34), c.size - 54);
        EXPECT_EQ(std::memcmp(bytes.data() + 54, pic.buffer.data() + PIXELS_AT, c.size - 54), 0);
        // The window's headers keep what was written.
        EXPECT_EQ(WORD(pic.file.bfType), 0x4D42);  // copies: the header is packed
        EXPECT_EQ(DWORD(pic.file.bfSize), c.size);
        EXPECT_EQ(pic.info.biWidth, c.w);
        EXPECT_EQ(pic.info.biHeight, c.h);
        EXPECT_EQ(pic.info.biSizeImage, c.size - 54);

        EXPECT_EQ(Identify(path), "BMP3 " + std::to_string(c.w) + " " + std::to_string(c.h));
        EXPECT_EQ(PixelAt(path, c.x, c.y), "200,100,50");
    }
}

// A PAL frame's file holds every PAL row; the header describes the middle that was shown.
TEST(BmpLayoutTest, PalFramesCountPalRowsOrAPalStrideByResolutionAndTurn) {
    struct Case {
        int res, rot, w, h;  // the picture shown, after the crop and the turn
        int stride, rows, offset;
    };
    const Case cases[] = {
        {0, 0, 92, 60, 92, 72, 1710},     {1, 0, 180, 120, 180, 144, 6534},
        {2, 0, 360, 244, 360, 288, 23814}, {3, 0, 720, 244, 720, 288, 47574},
        {4, 0, 720, 486, 720, 576, 97254}, {0, 2, 92, 60, 92, 72, 1710},
        {1, 2, 180, 120, 180, 144, 6534},  {2, 2, 360, 244, 360, 288, 23814},
        {3, 2, 720, 244, 720, 288, 47574}, {0, 1, 60, 92, 72, 92, 54},
        {1, 1, 120, 180, 144, 180, 54},    {2, 3, 244, 360, 288, 360, 54},
        {3, 1, 244, 720, 288, 720, 54},    {4, 3, 486, 720, 576, 720, 54},
        // Codes above 4 change nothing; NTSC frames neither.
        {5, 0, 90, 60, 92, 60, 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.res << " turn " << c.rot);
        const BmpLayout pal = ComputeBmpLayout(c.w, c.h, TRUE, c.res, c.rot);
        EXPECT_EQ(pal.nStride, c.stride);
        EXPECT_EQ(pal.nRows, c.rows);
        EXPECT_EQ(pal.nOffset, c.offset);
        EXPECT_EQ(pal.nPixels, (long long)c.stride * c.rows);
        const BmpLayout ntsc = ComputeBmpLayout(c.w, c.h, FALSE, c.res, c.rot);
        EXPECT_EQ(ntsc.nStride, (c.w + 3) / 4 * 4);
        EXPECT_EQ(ntsc.nRows, c.h);
        EXPECT_EQ(ntsc.nOffset, 54);
    }
}

TEST_F(SavedFrameTest, BitmapWriterRefusesWhatItCannotWrite) {
    DecodedPicture pic;
    BitmapSaveSource src = pic.Source(360, 243, FALSE, 2, 0);
    EXPECT_EQ(WriteBitmapFile(nullptr, src), SaveOutcome::NoPath);
    std::string path = dir + "x.bmp";
    src.nFrameLength = 0;
    EXPECT_EQ(WriteBitmapFile(path.c_str(), src), SaveOutcome::NoFrame);
    // Frames received, none decoded (a PIN never given): no picture to save.
    DecodedPicture undecoded;
    undecoded.file = BITMAPFILEHEADER{0x4D42, 0, 0, 0, uint32_t(PIXELS_AT)};
    EXPECT_EQ(WriteBitmapFile(path.c_str(), undecoded.Source(360, 243, FALSE, 2, 0)), SaveOutcome::NoFrame);
    // A size no frame set (the page's WIDTH and HEIGHT before the first picture)
    // would read past the decode buffer.
    src = pic.Source(1000, 1000, FALSE, 4, 0);
    EXPECT_EQ(WriteBitmapFile(path.c_str(), src), SaveOutcome::NoFrame);
    src = pic.Source(0, 243, FALSE, 2, 0);
    EXPECT_EQ(WriteBitmapFile(path.c_str(), src), SaveOutcome::NoFrame);
    EXPECT_TRUE(ReadAll(path).empty());
    src = pic.Source(360, 243, FALSE, 2, 0);
    EXPECT_EQ(WriteBitmapFile((dir + "no/such/dir/x.bmp").c_str(), src), SaveOutcome::CannotCreate);
}

TEST_F(SavedFrameTest, AFullDiskIsAFailureThatLeavesNoHalfFileAndNoDeviceRemoved) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // /dev/full refuses every write; chosen as the path (here through a link named
    // like a frame) it is a failure, and the device is no file of ours to remove.
    std::string path = dir + "full.bmp";
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    DecodedPicture pic;
    EXPECT_EQ(WriteBitmapFile(path.c_str(), pic.Source(360, 243, FALSE, 2, 0)), SaveOutcome::WriteFailed);
    uint8_t header[QLX_HEADER_SIZE] = {'B', 'M'};
    uint8_t data[100] = {};
    EXPECT_EQ(WriteCompressedFile(path.c_str(), {header, data, 100, FALSE}), SaveOutcome::WriteFailed);
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A plain file that fills up half way is removed again.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit was {};
    getrlimit(RLIMIT_FSIZE, &was);
    struct rlimit small = was;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    path = dir + "half.bmp";
    const SaveOutcome outcome = WriteBitmapFile(path.c_str(), pic.Source(360, 243, FALSE, 2, 0));
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(outcome, SaveOutcome::WriteFailed);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(SavedFrameTest, CompressedFramesAreTheHeaderAndTheDataOrTheStoredImageAlone) {
    uint8_t header[QLX_HEADER_SIZE];
    for (int i = 0; i < QLX_HEADER_SIZE; ++i) header[i] = uint8_t(i + 1);
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);

    std::string live = dir + "live.qlx";
    ASSERT_EQ(WriteCompressedFile(live.c_str(), {header, data.data(), 5000, FALSE}), SaveOutcome::Written);
    std::vector<uint8_t> bytes = ReadAll(live);
    ASSERT_EQ(bytes.size(), 62u + 5000u);
    EXPECT_EQ(std::memcmp(bytes.data(), header, 62), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 62, data.data(), 5000), 0);

    // An existing file is replaced whole.
    std::string url = live;
    ASSERT_EQ(WriteCompressedFile(url.c_str(), {header, data.data(), 3000, TRUE}), SaveOutcome::Written);
    bytes = ReadAll(url);
    ASSERT_EQ(bytes.size(), 3000u);
    EXPECT_EQ(std::memcmp(bytes.data(), data.data(), 3000), 0);

    EXPECT_EQ(WriteCompressedFile(nullptr, {header, data.data(), 5000, FALSE}), SaveOutcome::NoPath);
    EXPECT_EQ(WriteCompressedFile(live.c_str(), {header, data.data(), 0, FALSE}), SaveOutcome::NoFrame);
    EXPECT_EQ(ReadAll(live).size(), 3000u);
    EXPECT_EQ(WriteCompressedFile((dir + "none/x.qlx").c_str(), {header, data.data(), 5000, FALSE}),
              SaveOutcome::CannotCreate);
}

TEST_F(SavedFrameTest, EveryOutcomeShowsItsMessageAndTheConfirmationHoldsTheWholePath) {
    std::string longPath = "/" + std::string(300, 'd') + "/image.bmp";
    struct Case {
        SaveOutcome outcome;
        int language;
        const char* locale;
        std::string text;
        BOOL result;
    };
    const Case cases[] = {
        {SaveOutcome::NoPath, 0, "C.UTF-8", "FileName is NULL !!!", FALSE},
        {SaveOutcome::NoFrame, 0, "C.UTF-8", "Bad Image - size 0 !!!", FALSE},
        {SaveOutcome::CannotCreate, 0, "C.UTF-8", "Invalid FilePath !!!", FALSE},
        {SaveOutcome::WriteFailed, 0, "C.UTF-8", "Invalid FilePath !!!", FALSE},
        {SaveOutcome::WriteFailed, 1, "ja_JP.UTF-8",
         "\x96\xb3\x8c\xf8\x82\xc8\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x70\x83\x58\x82\xc5\x82\xb7\x81\x42", FALSE},
        {SaveOutcome::Written, 0, "C.UTF-8", "Saved current uncompressed bitmap Image as " + longPath, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScopedLocale locale(c.locale);
        EXPECT_EQ(ReportSaveOutcome(c.outcome, c.language, "Saved current uncompressed bitmap Image as",
                                    longPath.c_str()),
                  c.result);
        std::vector<qplatform::ShownItem> shown = Headless().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, "messagebox");
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].type & 0xF, UINT(MB_OK));
    }
}

}  // namespace
