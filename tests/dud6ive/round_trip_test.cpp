// Every resolution code, NTSC and PAL, through the encoder and decompress601_ex.
#include <cstdlib>
#include <tuple>

#include "frame_fixture.h"

namespace dud6test {
namespace {

struct Case {
    int resolution;
    bool pal;
    int width;
    int height;
    // Each row in the table is width × 3 rounded up to a multiple of four; for example, 90 × 3 =
    // 270 gives 272, while 92 × 3 = 276 is already a multiple.
    size_t rowBytes;
};

// Code 0 comes out 90 wide for NTSC (272-byte rows) and 92 for PAL (276-byte rows).
const Case kCases[] = {
    {0, false, 90, 60, 272},    {1, false, 180, 121, 540},  {2, false, 360, 243, 1080},
    {3, false, 720, 243, 2160}, {4, false, 720, 486, 2160}, {0, true, 92, 72, 276},
    {1, true, 180, 144, 540},   {2, true, 360, 288, 1080},  {3, true, 720, 288, 2160},
    {4, true, 720, 576, 2160},
};

// Google Test finds this through the argument's namespace and uses it to print the case in failure
// messages, for example as "PAL 2".
void PrintTo(const Case& c, std::ostream* os) { *os << (c.pal ? "PAL " : "NTSC ") << c.resolution; }

// Each test gets one case of the table and whether a VitcInfo block goes before the payload, which
// gives 10 × 2 = 20 runs; the encoder is created once for the suite in SetUpTestSuite and
// destroyed in TearDownTestSuite, and the test checks it is not null.
class RoundTrip : public DecoderFixture, public ::testing::WithParamInterface<std::tuple<Case, bool>> {
protected:
    static void SetUpTestSuite() { encoder_ = adv1_encoder_create(); }
    static void TearDownTestSuite() { adv1_encoder_destroy(encoder_); }
    static Adv1Encoder* encoder_;
};
Adv1Encoder* RoundTrip::encoder_ = nullptr;

TEST_P(RoundTrip, DeliversPaddedBottomUpRowsOfThePicture) {
    const auto& [c, withVitc] = GetParam();
    ASSERT_NE(encoder_, nullptr);
    std::vector<uint8_t> frame = Encode(encoder_, c.resolution, c.pal, nullptr);
    // The VitcInfo byte carries the resolution code in its low bits and 8 for PAL; for example,
    // PAL code 2 gives 0x20 | 2 | 8 = 0x2A.
    if (withVitc) frame = WithVitc(frame, static_cast<uint8_t>(0x20 | c.resolution | (c.pal ? 8 : 0)), 0);

    ASSERT_EQ(Decode(frame), DUD6_OK);
    EXPECT_EQ(out_.biWidth, c.width);
    EXPECT_EQ(out_.biHeight, c.height);
    // The image size counts the padded rows; for example, NTSC code 0 gives 272 × 60 = 16320
    // bytes.
    EXPECT_EQ(out_.biSizeImage, c.rowBytes * c.height);
    // The rest of the caller's header is the caller's.
    EXPECT_EQ(out_.biSize, 40u);
    EXPECT_EQ(out_.biCompression, 0u);
    EXPECT_EQ(out_.biBitCount, 24);

    // Bytes from width × 3 up to the row length are padding and must be zero; at 90 wide, these
    // are bytes 270 and 271 of each row.
    const size_t used = static_cast<size_t>(c.width) * 3;
    for (int row = 0; row < c.height; ++row)
        for (size_t b = used; b < c.rowBytes; ++b)
            ASSERT_EQ(output_[row * c.rowBytes + b], 0) << "padding of row " << row;
    // Nothing beyond the picture is touched.
    for (size_t i = c.rowBytes * c.height; i < output_.size(); ++i) ASSERT_EQ(output_[i], kFill) << i;

    // The test samples the second, middle and second-last column and row, allowing 12 levels of
    // difference for the lossy JPEG.
    const int xs[] = {1, c.width / 2, c.width - 2};
    const int rows[] = {1, c.height / 2, c.height - 2};
    for (int x : xs) {
        for (int row : rows) {
            const uint8_t* p = Pixel(x, row);
            // Output pixels are blue, green, red: blue follows the column, green follows the row,
            // and red is constant.
            EXPECT_NEAR(p[0], ExpectedBlue(x, c.width), 12) << x << "," << row;
            EXPECT_NEAR(p[1], ExpectedGreen(row, c.height), 12) << x << "," << row;
            EXPECT_NEAR(p[2], kRed, 12) << x << "," << row;
        }
    }
}

// The name generator joins the standard, the code and the VITC choice into an alphanumeric test
// name, such as "Pal2WithVitc".
INSTANTIATE_TEST_SUITE_P(EveryResolution, RoundTrip, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             const Case& c = std::get<0>(info.param);
                             return std::string(c.pal ? "Pal" : "Ntsc") + std::to_string(c.resolution) +
                                    (std::get<1>(info.param) ? "WithVitc" : "Bare");
                         });

// Only codes 0 to 4 are in the table, so 5 and -1 are refused; the width is checked to show it
// stays unwritten on refusal.
TEST(PictureSize, RefusesCodesOutsideTheTable) {
    int32_t w = -1, h = -1;
    EXPECT_EQ(adv1_picture_size(5, 0, &w, &h), DUD6_ERR_PARAMS);
    EXPECT_EQ(adv1_picture_size(-1, 1, &w, &h), DUD6_ERR_PARAMS);
    EXPECT_EQ(w, -1);
}

// A 64-byte output is too small for resolution 0 at quality 75; after each refusal, written keeps
// its 7. Resolution 5 and quality 0 are bad parameters, and an empty or twelve-character PIN is
// refused. None of these calls writes to out.
TEST(Encoder, RefusesTooLittleRoomAndBadArguments) {
    Adv1Encoder* encoder = adv1_encoder_create();
    ASSERT_NE(encoder, nullptr);
    std::vector<uint8_t> picture = Gradient(90, 60);
    std::vector<uint8_t> out(64, kFill);
    size_t written = 7;
    EXPECT_EQ(adv1_encode_frame(encoder, picture.data(), 0, 0, nullptr, 75, out.data(), out.size(), &written),
              DUD6_ERR_TOO_LARGE);
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(adv1_encode_frame(encoder, picture.data(), 5, 0, nullptr, 75, out.data(), out.size(), &written),
              DUD6_ERR_PARAMS);
    EXPECT_EQ(adv1_encode_frame(encoder, picture.data(), 0, 0, nullptr, 0, out.data(), out.size(), &written),
              DUD6_ERR_PARAMS);
    EXPECT_EQ(adv1_encode_frame(encoder, picture.data(), 0, 0, "", 75, out.data(), out.size(), &written),
              DUD6_ERR_NO_PIN);
    EXPECT_EQ(adv1_encode_frame(encoder, picture.data(), 0, 0, "123456789012", 75, out.data(), out.size(),
                                &written),
              DUD6_ERR_NO_PIN);
    for (uint8_t b : out) ASSERT_EQ(b, kFill);
    adv1_encoder_destroy(encoder);
}

// A 720 x 486 frame of natural content stays far below the protocol's 131,072-byte response.
TEST(Encoder, FullFrameFitsOneResponse) {
    Adv1Encoder* encoder = adv1_encoder_create();
    ASSERT_NE(encoder, nullptr);
    // Resolution 4 with PAL set must encode to less than 131072 − 16 bytes.
    EXPECT_LT(Encode(encoder, 4, true, nullptr, 75).size(), 131072u - 16);
    adv1_encoder_destroy(encoder);
}

}  // namespace
}  // namespace dud6test

namespace dud6test {
namespace {

// A picture compressed once and wrapped for each frame: plain, it is the frame adv1_encode_frame
// gives; sealed, every frame has a nonce of its own and opens with the PIN.
class WrappedJpeg : public DecoderFixture {};

TEST_F(WrappedJpeg, OneCompressionServesPlainAndSealedFrames) {
    Adv1Encoder* encoder = adv1_encoder_create();
    ASSERT_NE(encoder, nullptr);
    std::vector<uint8_t> picture = Gradient(720, 486);
    std::vector<uint8_t> jpeg(131072);
    size_t jpegLength = 0;
    ASSERT_EQ(adv1_compress_picture(encoder, picture.data(), 4, 0, 90, jpeg.data(), jpeg.size(), &jpegLength),
              DUD6_OK);
    // An output of 100 bytes cannot hold the compressed picture.
    size_t tiny = 0;
    EXPECT_EQ(adv1_compress_picture(encoder, picture.data(), 4, 0, 90, jpeg.data(), 100, &tiny), DUD6_ERR_TOO_LARGE);

    std::vector<uint8_t> plain(131072);
    size_t written = 0;
    ASSERT_EQ(adv1_wrap_jpeg(encoder, jpeg.data(), jpegLength, 4, 0, nullptr, plain.data(), plain.size(), &written),
              DUD6_OK);
    plain.resize(written);
    // Wrapping the JPEG without a PIN must match, byte for byte, a whole-frame encode at the same
    // resolution.
    EXPECT_EQ(plain, Encode(encoder, 4, false, nullptr));
    EXPECT_EQ(Decode(plain), DUD6_OK);

    std::vector<uint8_t> sealed[2];
    for (auto& frame : sealed) {
        frame.resize(131072);
        ASSERT_EQ(adv1_wrap_jpeg(encoder, jpeg.data(), jpegLength, 4, 0, "13579", frame.data(), frame.size(), &written),
                  DUD6_OK);
        frame.resize(written);
        EXPECT_EQ(Decode(frame, "13579"), DUD6_OK);
    }
    // Two seals of the same JPEG under the same PIN must differ in their bytes, yet both must
    // open.
    EXPECT_NE(sealed[0], sealed[1]);
    // Room equal to the JPEG's own length leaves no space for the frame around it.
    EXPECT_EQ(adv1_wrap_jpeg(encoder, jpeg.data(), jpegLength, 4, 0, nullptr, plain.data(), jpegLength, &written),
              DUD6_ERR_TOO_LARGE);
    EXPECT_EQ(adv1_wrap_jpeg(encoder, jpeg.data(), jpegLength, 4, 0, "", plain.data(), plain.size(), &written),
              DUD6_ERR_NO_PIN);
    adv1_encoder_destroy(encoder);
}

// A picture handed over in JPEG's colours: planes of 4:2:0, top row first, come out as the
// bottom-up rows of their colours (left half white, right half a saturated blue, over a 90 x 60
// picture with an odd chroma width of 45); strides below the planes' widths are refused.
TEST_F(WrappedJpeg, PlanesInJpegColoursComeOutAsThePicture) {
    Adv1Encoder* encoder = adv1_encoder_create();
    ASSERT_NE(encoder, nullptr);
    // In 4:2:0, each chroma plane is half the luma size: 90 / 2 = 45 by 60 / 2 = 30.
    const int w = 90, h = 60, cw = 45, ch = 30;
    std::vector<uint8_t> y((size_t)w * h), cb((size_t)cw * ch), cr((size_t)cw * ch);
    for (int t = 0; t < h; ++t)
        for (int x = 0; x < w; ++x) y[(size_t)t * w + x] = x < 44 ? 255 : 29;  // blue (0, 0, 255) has luma 29
    for (int t = 0; t < ch; ++t)
        for (int x = 0; x < cw; ++x) {
            // Chroma column 22 covers luma columns 44 and 45, so the chroma edge lines up with the
            // luma edge at 44. Cb 255 with Cr 107 gives the blue, and 128 leaves white neutral.
            cb[(size_t)t * cw + x] = x < 22 ? 128 : 255;
            cr[(size_t)t * cw + x] = x < 22 ? 128 : 107;
        }
    const uint8_t* const planes[3] = {y.data(), cb.data(), cr.data()};
    const int32_t strides[3] = {w, cw, cw};
    std::vector<uint8_t> jpeg(65536);
    size_t jpegLength = 0;
    ASSERT_EQ(adv1_compress_planes(encoder, planes, strides, 0, 0, 95, jpeg.data(), jpeg.size(), &jpegLength), DUD6_OK);
    std::vector<uint8_t> frame(65536);
    size_t written = 0;
    ASSERT_EQ(adv1_wrap_jpeg(encoder, jpeg.data(), jpegLength, 0, 0, nullptr, frame.data(), frame.size(), &written),
              DUD6_OK);
    frame.resize(written);
    ASSERT_EQ(Decode(frame), DUD6_OK);
    // At 90 wide, a row is 270 bytes padded to 272.
    const size_t rowBytes = 272;
    for (int row : {2, 30, 57})
        for (int x : {3, 20, 70, 86}) {
            const uint8_t* p = &output_[(size_t)row * rowBytes + 3 * (size_t)x];
            // Blue is 255 on both halves, while green and red fall from 255 to 0 on the blue side;
            // the test allows 8 levels for the compression.
            const int expected[3] = {255, x < 44 ? 255 : 0, x < 44 ? 255 : 0};  // blue, green, red
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], expected[k], 8) << row << "," << x << " byte " << k;
        }
    // A Cb stride of 44 is below the chroma width of 45.
    const int32_t narrow[3] = {w, cw - 1, cw};
    EXPECT_EQ(adv1_compress_planes(encoder, planes, narrow, 0, 0, 95, jpeg.data(), jpeg.size(), &jpegLength),
              DUD6_ERR_PARAMS);
    // A 50-byte output is too small for the compressed planes.
    EXPECT_EQ(adv1_compress_planes(encoder, planes, strides, 0, 0, 95, jpeg.data(), 50, &jpegLength),
              DUD6_ERR_TOO_LARGE);
    adv1_encoder_destroy(encoder);
}

}  // namespace
}  // namespace dud6test
