// Frames from the simulator, over loopback, decoded through Dud6IVE.
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "adv1_encoder.h"
#include "dud6ive.h"
#include "jpeg_file.h"
#include "loopback_client.h"
#include "pictures.h"

namespace camtest {
namespace {

// Three bytes per pixel rounded up to a multiple of 4: width 7 gives 21, then 24; width 1 gives 3,
// then 4.
size_t RowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

struct Decoded {
    // Stays -1 only if decompress601_ex is never reached.
    int32_t status = -1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

Decoded DecodeFrame(const std::vector<uint8_t>& body, const char* pin = nullptr) {
    // The input size is left at 0 and the output asks for 720 x 486; the decoder writes the real
    // size back into out[1] and out[2], which are read after the call.
    uint32_t in[10] = {40, 0, 0, 0x00180001, 0x31564441, static_cast<uint32_t>(body.size())};
    uint32_t out[10] = {40, 720, 486, 0x00180001, 0, 0};
    Decoded d;
    // Zeroed buffer of DUD6_OUTPUT_ROOM bytes, whatever the frame size.
    d.pixels.assign(DUD6_OUTPUT_ROOM, 0);
    DUD6HANDLE handle = init_decompress601();
    // pin is null when the frame is not sealed.
    DecompressParams params{handle, in, body.data(), out, d.pixels.data(), pin};
    d.status = decompress601_ex(&params);
    finalize_decompress601(handle);
    d.width = static_cast<int32_t>(out[1]);
    d.height = static_cast<int32_t>(out[2]);
    return d;
}

// The test pattern, pixel by pixel, against what it is said to be: blue rising left to right,
// green bottom to top (rows are bottom-up), red from the source, and the white bar 1/8 of the
// width wide at width/32 per frame, wrapping, over rows 1/4 to 3/4; padding bytes zero.
TEST(TestPatternTest, EveryPixelIsThePatternsAtEverySize) {
    struct Case {
        int width, height;
        uint32_t frame;
        int source;
    };
    // Width 1 exercises the guarded divisors, and frame 0xFFFFFFFF exercises the 64-bit bar
    // position.
    const Case cases[] = {{1, 1, 0, 0},    {2, 3, 5, 1},     {7, 5, 3, 2},     {17, 9, 4, 7},
                          {255, 4, 9, 3},  {300, 8, 31, 0},  {360, 243, 25, 5}, {720, 486, 0, 0},
                          {720, 486, 31, 4}, {720, 576, 359, 6}, {720, 486, 0xFFFFFFFF, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " frame " << c.frame);
        const size_t pitch = RowBytes(c.width);
        // Filled with 0xAA so any byte the pattern leaves untouched, padding included, is caught.
        std::vector<uint8_t> pixels(pitch * c.height, 0xAA);
        camserver::DrawTestPattern(pixels.data(), c.width, c.height, c.frame, c.source);
        // Both are at least 1: width 7 gives step 1 and a bar 1 wide.
        const int step = std::max(c.width / 32, 1), barWidth = std::max(c.width / 8, 1);
        // In 64 bits because 0xFFFFFFFF times the step of 22 at width 720 overflows 32; width 300
        // at frame 31 gives step 9 and 279 % 300 = 279.
        const int barLeft = static_cast<int>(uint64_t{c.frame} * step % c.width);
        int wrong = 0;
        for (int row = 0; row < c.height; ++row) {
            const uint8_t* p = pixels.data() + row * pitch;
            const bool barRows = row >= c.height / 4 && row < c.height * 3 / 4;
            for (int x = 0; x < c.width; ++x) {
                // The distance from barLeft is taken modulo width, so a bar crossing the right
                // edge goes on at the left: width 300, left 279, bar 37 covers columns 279 to 299
                // and 0 to 15.
                const bool bar = barRows && (x - barLeft + c.width) % c.width < barWidth;
                // max(width - 1, 1) keeps width 1 from dividing by zero and makes the last column
                // exactly 255.
                const int b = bar ? 255 : x * 255 / std::max(c.width - 1, 1);
                const int g = bar ? 255 : row * 255 / std::max(c.height - 1, 1);
                // Only the low three bits of the source count: source 7 gives 232, and source 9
                // gives 88, the same as source 1.
                const int r = bar ? 255 : 64 + 24 * (c.source & 7);
                // Byte order in a pixel is blue, green, red.
                wrong += p[3 * x] != b || p[3 * x + 1] != g || p[3 * x + 2] != r;
            }
            // The padding after the last pixel of each row must be zero.
            for (size_t k = 3 * c.width; k < pitch; ++k) wrong += p[k] != 0;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Mean distance per byte between the decoded picture and the pattern the server drew.
double DistanceFromPattern(const Decoded& d, uint32_t frame, int source) {
    // Sized from the decoded width and height, so only that many bytes of the decoded buffer are
    // compared.
    std::vector<uint8_t> expected(RowBytes(d.width) * d.height);
    camserver::DrawTestPattern(expected.data(), d.width, d.height, frame, source);
    double sum = 0;
    for (size_t i = 0; i < expected.size(); ++i) sum += std::abs(int(expected[i]) - int(d.pixels[i]));
    return sum / static_cast<double>(expected.size());
}

struct Size {
    int resolution;
    bool pal;
    int width;
    int height;
};
// Picture size for each resolution code, NTSC and PAL.
const Size kSizes[] = {{0, false, 90, 60},  {1, false, 180, 121}, {2, false, 360, 243}, {3, false, 720, 243},
                       {4, false, 720, 486}, {0, true, 92, 72},    {1, true, 180, 144},  {2, true, 360, 288},
                       {3, true, 720, 288},  {4, true, 720, 576}};

class FramesTest : public ServerFixture {};

TEST_F(FramesTest, EveryResolutionNtscAndPalDecodes) {
    // PAL is a start setting, so each standard gets its own server, and both client and server are
    // ended before the next round.
    for (bool pal : {false, true}) {
        settings_.pal = pal;
        StartServer();
        for (const Size& s : kSizes) {
            if (s.pal != pal) continue;
            SCOPED_TRACE((pal ? "PAL " : "NTSC ") + std::to_string(s.resolution));
            // The count before the request is the frame number the answer's pattern is expected to
            // be drawn at.
            const uint32_t frame = server_->FramesServed();
            client_->Send(FrameRequest(static_cast<uint8_t>(s.resolution)));
            auto r = client_->ReadResponse();
            ASSERT_TRUE(r);
            // Expected flags join the code, the PAL bit and the valid bit.
            const uint8_t flags = static_cast<uint8_t>(s.resolution | (pal ? IMG_PAL : 0) | IMG_VALID);
            EXPECT_EQ(r->header[0], 0x12);
            EXPECT_EQ(r->header[1], RES_FRAME);
            EXPECT_EQ(r->header[2], flags);
            EXPECT_EQ(r->header[3], 0);
            EXPECT_LT(r->body.size(), 131072u);
            // VitcInfo: marker, the clock's seconds and milliseconds, the header's flags.
            ASSERT_GE(r->body.size(), 16u);
            const std::vector<uint8_t> marker(VITC_MARKER, VITC_MARKER + 8);
            EXPECT_EQ(std::vector<uint8_t>(r->body.begin(), r->body.begin() + 8), marker);
            int32_t time;
            uint16_t ms;
            // Copied with memcpy because the fields are unaligned; read in native byte order.
            std::memcpy(&time, r->body.data() + 8, 4);
            std::memcpy(&ms, r->body.data() + 12, 2);
            // The fixture's fixed clock of 1700000000123 ms gives 1700000000 s and 123 ms.
            EXPECT_EQ(time, kClockMs / 1000);
            EXPECT_EQ(ms, kClockMs % 1000);
            EXPECT_EQ(r->body[14], flags);
            EXPECT_EQ(r->body[15], 0);

            Decoded d = DecodeFrame(r->body);
            ASSERT_EQ(d.status, DUD6_OK);
            EXPECT_EQ(d.width, s.width);
            EXPECT_EQ(d.height, s.height);
            // A mean under 8 per byte allows for lossy compression.
            EXPECT_LT(DistanceFromPattern(d, frame, 0), 8.0);
        }
        client_.reset();
        server_->Stop();
    }
}

struct FlagCase {
    const char* name;
    bool vitc;
    bool pal;
    int rotation;
    int channel;
    bool noPanTilt;
    bool noZoom;
    uint8_t flags;   // expected ImageFlags for a code-2 frame
    uint8_t flags2;  // expected ImageFlags2
};

// Lets gtest print a case by its name.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class FrameFlagsTest : public ServerFixture, public ::testing::WithParamInterface<FlagCase> {};

// The header's flag bytes, and the same two bytes at 14 and 15 of VitcInfo when it is sent.
TEST_P(FrameFlagsTest, HeaderAndVitcCarryTheFlags) {
    const FlagCase& c = GetParam();
    settings_.vitc = c.vitc;
    settings_.pal = c.pal;
    settings_.rotation = c.rotation;
    settings_.channel = c.channel;
    settings_.noPanTilt = c.noPanTilt;
    settings_.noZoom = c.noZoom;
    StartServer();
    client_->Send(FrameRequest(2));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header[2], c.flags);
    EXPECT_EQ(r->header[3], c.flags2);
    ASSERT_GE(r->body.size(), 16u);
    if (c.vitc) {
        EXPECT_EQ(std::vector<uint8_t>(r->body.begin(), r->body.begin() + 8),
                  std::vector<uint8_t>(VITC_MARKER, VITC_MARKER + 8));
        EXPECT_EQ(r->body[14], c.flags);
        EXPECT_EQ(r->body[15], c.flags2);
    } else {
        // Without VitcInfo the payload starts at once.
        EXPECT_EQ(std::string(r->body.begin(), r->body.begin() + 4), "ADV1");
    }
    Decoded d = DecodeFrame(r->body);
    ASSERT_EQ(d.status, DUD6_OK);
    // Code 2 is 243 rows in NTSC and 288 in PAL.
    EXPECT_EQ(d.height, c.pal ? 288 : 243);
}

// Each instance is named after its case's name.
INSTANTIATE_TEST_SUITE_P(
    Flags, FrameFlagsTest,
    ::testing::Values(FlagCase{"Plain", true, false, 0, 0, false, false, 0x22, 0x00},
                      FlagCase{"PalRotated90Channel1", true, true, 1, 1, false, false, 0x2A, 0x09},
                      FlagCase{"Rotated180Channel7NoPanTilt", true, false, 2, 7, true, false, 0x62, 0x3A},
                      FlagCase{"Rotated270Channel5NoDevices", true, false, 3, 5, true, true, 0xE2, 0x2B},
                      FlagCase{"NoVitcRotated270Channel5NoDevices", false, false, 3, 5, true, true, 0xE2, 0x2B},
                      FlagCase{"NoVitcPalNoZoom", false, true, 0, 2, false, true, 0xAA, 0x10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FramesTest, EncryptedFramesOpenOnlyWithThePin) {
    settings_.pin = "90210";
    StartServer();
    client_->Send(FrameRequest(1));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // Exactly IMG2_ENCRYPTED, since the default settings set no other bits of the second flag
    // byte.
    EXPECT_EQ(r->header[3], IMG2_ENCRYPTED);
    EXPECT_EQ(r->body[15], IMG2_ENCRYPTED);
    EXPECT_EQ(DecodeFrame(r->body, "90210").status, DUD6_OK);
    // A wrong PIN and no PIN give different errors.
    EXPECT_EQ(DecodeFrame(r->body, "90211").status, DUD6_ERR_WRONG_PIN);
    EXPECT_EQ(DecodeFrame(r->body, nullptr).status, DUD6_ERR_NO_PIN);
}

TEST_F(FramesTest, GrayOptionGivesGrayPictures) {
    StartServer();
    client_->Send(FrameRequest(2 | FRAME_OPT_GRAY | FRAME_OPT_PROGRESSIVE));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // The option bits are not echoed in the header's flags.
    EXPECT_EQ(r->header[2], 2 | IMG_VALID);
    Decoded d = DecodeFrame(r->body);
    ASSERT_EQ(d.status, DUD6_OK);
    // Samples every 17th row and 13th column; gray pixels keep their three channels within 6 of
    // each other.
    for (int row = 0; row < d.height; row += 17) {
        for (int x = 0; x < d.width; x += 13) {
            const uint8_t* p = d.pixels.data() + row * RowBytes(d.width) + 3 * x;
            ASSERT_NEAR(p[0], p[1], 6);
            ASSERT_NEAR(p[1], p[2], 6);
        }
    }
}

TEST_F(FramesTest, CodesAboveFourAreServedAtFour) {
    StartServer();
    client_->Send(FrameRequest(7));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // Code 7 is clamped to 4, which is 720 wide.
    EXPECT_EQ(r->header[2], 4 | IMG_VALID);
    EXPECT_EQ(DecodeFrame(r->body).width, 720);
}

TEST_F(FramesTest, VtxSelectionServesTheNamedChannel) {
    settings_.channel = 1;
    StartServer();
    ReqMsg select = Request(REQ_SELECT_CAMERA_VTX);
    // Eight bytes with no terminator; Request zeroed the message, so the rest of szHost is zero.
    std::memcpy(select.u.selectCameraVtx.szHost, "cam-host", 8);
    select.u.selectCameraVtx.nPort = 8839;
    select.u.selectCameraVtx.nChannel = 6;
    client_->Send(select);
    client_->Send(FrameRequest(0));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // The selection holds for this connection only.
    EXPECT_EQ((r->header[3] & IMG2_CHANNEL_MASK) >> IMG2_CHANNEL_SHIFT, 6);
    // Other viewers keep the server's own channel.
    LoopbackClient other(server_->Port());
    other.Send(FrameRequest(0));
    auto o = other.ReadResponse();
    ASSERT_TRUE(o);
    EXPECT_EQ((o->header[3] & IMG2_CHANNEL_MASK) >> IMG2_CHANNEL_SHIFT, 1);
}

TEST_F(FramesTest, VideoSourceChangesThePicture) {
    StartServer();
    ReqMsg source = Request(REQ_SET_VIDEO_SOURCE);
    source.u.videoSource.nSource = 3;
    client_->Send(source);
    const uint32_t frame = server_->FramesServed();
    client_->Send(FrameRequest(2));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    Decoded d = DecodeFrame(r->body);
    ASSERT_EQ(d.status, DUD6_OK);
    EXPECT_LT(DistanceFromPattern(d, frame, 3), 8.0);
    // Being more than 20 from source 0's pattern shows the picture really changed.
    EXPECT_GT(DistanceFromPattern(d, frame, 0), 20.0);
}

// Pictures are compressed once and served again when the pattern comes round: over more than
// one cycle (45 frames at 90 wide), with the source changed and gray frames between, each frame
// still shows its own picture.
TEST_F(FramesTest, RepeatedPicturesShowTheirOwnFrameAcrossTheCycle) {
    StartServer();
    int source = 0;
    // At code 0 the picture is 90 wide, so the step is 90 / 32 = 2 and the bar comes round every
    // 45 frames; 100 requests span more than two cycles.
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        // The source changes at request 60, after the first cycle has been served.
        if (i == 60) {
            ReqMsg change = Request(REQ_SET_VIDEO_SOURCE);
            change.u.videoSource.nSource = source = 3;
            client_->Send(change);
        }
        // Requests 3, 10, 17 and so on are gray.
        const bool gray = i % 7 == 3;
        const uint32_t frame = server_->FramesServed();
        client_->Send(FrameRequest(static_cast<uint8_t>(gray ? FRAME_OPT_GRAY : 0)));
        auto r = client_->ReadResponse();
        ASSERT_TRUE(r);
        Decoded d = DecodeFrame(r->body);
        ASSERT_EQ(d.status, DUD6_OK);
        if (gray) {
            // Row 30, column 5 is away from any edge of the 90 x 60 picture.
            const uint8_t* p = d.pixels.data() + 30 * RowBytes(d.width) + 3 * 5;
            EXPECT_NEAR(p[0], p[2], 6);
        } else {
            EXPECT_LT(DistanceFromPattern(d, frame, source), 8.0);
        }
    }
}

// A sealed picture served again is sealed again: its bytes never repeat.
TEST_F(FramesTest, ARepeatedSealedPictureHasFreshBytes) {
    settings_.pin = "90210";
    StartServer();
    std::vector<std::vector<uint8_t>> bodies;
    // 46 requests make bodies[45] exactly 45 frames after bodies[0], the same picture in the
    // cycle.
    for (int i = 0; i < 46; ++i) {
        client_->Send(FrameRequest(0));
        auto r = client_->ReadResponse();
        ASSERT_TRUE(r);
        bodies.push_back(r->body);
    }
    EXPECT_NE(bodies[0], bodies[45]);
    EXPECT_EQ(DecodeFrame(bodies[0], "90210").status, DUD6_OK);
    EXPECT_EQ(DecodeFrame(bodies[45], "90210").status, DUD6_OK);
}

// A JPEG file given to the server is what the camera sees, scaled to each size.
TEST_F(FramesTest, ServesImageFiles) {
    const int w = 64, h = 48;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        // A solid colour, so any pixel of the scaled picture should show it.
        rgb[i] = 200;     // red
        rgb[i + 1] = 40;  // green
        rgb[i + 2] = 90;  // blue
    }
    const auto path = WriteJpeg(rgb, w, h, "camserver_test");
    settings_.images = {path.string()};
    StartServer();
    client_->Send(FrameRequest(4));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    Decoded d = DecodeFrame(r->body);
    ASSERT_EQ(d.status, DUD6_OK);
    // The middle pixel of the 720 x 486 output, row 243 and column 360.
    const uint8_t* p = d.pixels.data() + 243 * RowBytes(720) + 3 * 360;  // blue, green, red
    EXPECT_NEAR(p[0], 90, 10);
    EXPECT_NEAR(p[1], 40, 10);
    EXPECT_NEAR(p[2], 200, 10);
}

// A picture too detailed for one response at the top quality still comes as a frame.
TEST_F(FramesTest, DetailedPictureAtTopQualityStillFitsOneResponse) {
    const int w = 720, h = 576;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // A linear congruential sequence whose top byte fills each channel gives noise that compresses
    // poorly.
    uint32_t seed = 12345;
    for (uint8_t& b : rgb) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    const auto path = WriteJpeg(rgb, w, h, "camserver_noise");
    settings_.images = {path.string()};
    settings_.pal = true;
    // The highest quality, so the frame is as large as it gets.
    settings_.quality = 9;
    StartServer();
    client_->Send(FrameRequest(4));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);
    // At most 131072 bytes, the size one response is kept to.
    EXPECT_LE(r->body.size(), 131072u);
    Decoded d = DecodeFrame(r->body);
    ASSERT_EQ(d.status, DUD6_OK);
    EXPECT_EQ(d.width, 720);
    EXPECT_EQ(d.height, 576);
}

TEST(CamServerStart, RefusesUnreadableImages) {
    camserver::Settings settings;
    // Port 0 lets the system choose; Start fails before any client is needed.
    settings.port = 0;
    settings.images = {"/nonexistent/picture.jpg"};
    camserver::CamServer server(settings);
    std::string error;
    EXPECT_FALSE(server.Start(&error));
    // The error must name the file that could not be read.
    EXPECT_NE(error.find("/nonexistent/picture.jpg"), std::string::npos);
}

}  // namespace
}  // namespace camtest
