// The JPEG inside a frame decodes to exactly what TurboJPEG's tjDecompress2 gives for it, for
// every kind of JPEG a server may send; a damaged JPEG behind a good check fails and leaves
// the decoder whole; a warm decode allocates nothing.
#include <turbojpeg.h>

#include <string>

#include "allocation_count.h"
#include "coloured_adv1_frame.h"
#include "frame_fixture.h"

namespace dud6test {
namespace {

struct Kind {
    const char* name;
    int subsampling;  // TJSAMP_*
    int flags;        // extra TJFLAG_* of the compression
};

const Kind kKinds[] = {
    {"444", TJSAMP_444, 0},      {"422", TJSAMP_422, 0}, {"420", TJSAMP_420, 0},
    {"gray", TJSAMP_GRAY, 0},    {"440", TJSAMP_440, 0}, {"progressive420", TJSAMP_420, TJFLAG_PROGRESSIVE},
};

struct Size {
    int resolution;
    bool pal;
};

// Odd and even widths and heights, the smallest and the largest.
const Size kSizes[] = {{0, false}, {1, false}, {2, false}, {4, false}, {0, true}, {4, true}};

// Edges and fine detail, so that every stage of the decode shows in the result.
std::vector<uint8_t> Busy(int width, int height) {
    std::vector<uint8_t> pixels = Gradient(width, height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            if (((x / 3) ^ (row / 5)) & 1) pixels[row * RowBytes(width) + 3 * x + 2] = static_cast<uint8_t>(x * 7 + row);
    return pixels;
}

std::vector<uint8_t> Compress(const std::vector<uint8_t>& pixels, int width, int height, const Kind& kind) {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int status = tjCompress2(tj, pixels.data(), width, static_cast<int>(RowBytes(width)), height, TJPF_BGR,
                                   &jpeg, &size, kind.subsampling, 85, TJFLAG_BOTTOMUP | kind.flags);
    std::vector<uint8_t> out;
    if (status == 0) out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

// The library's own decode of a JPEG, in the layout the decoder delivers.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& jpeg, int width, int height) {
    std::vector<uint8_t> out(RowBytes(width) * height, 0);
    tjhandle tj = tjInitDecompress();
    EXPECT_EQ(tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), width, static_cast<int>(RowBytes(width)),
                            height, TJPF_BGR, TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING),
              0)
        << tjGetErrorStr2(tj);
    tjDestroy(tj);
    return out;
}

class JpegDecode : public DecoderFixture {
protected:
    static void SetUpTestSuite() { encoder_ = adv1_encoder_create(); }
    static void TearDownTestSuite() { adv1_encoder_destroy(encoder_); }

    std::vector<uint8_t> Wrap(const std::vector<uint8_t>& jpeg, const Size& s) {
        std::vector<uint8_t> frame(jpeg.size() + 4096);
        size_t written = 0;
        EXPECT_EQ(adv1_wrap_jpeg(encoder_, jpeg.data(), jpeg.size(), s.resolution, s.pal, nullptr, frame.data(),
                                 frame.size(), &written),
                  DUD6_OK);
        frame.resize(written);
        return frame;
    }
    static void PictureSize(const Size& s, int* width, int* height) {
        int32_t w = 0, h = 0;
        ASSERT_EQ(adv1_picture_size(s.resolution, s.pal, &w, &h), DUD6_OK);
        *width = w;
        *height = h;
    }
    bool OutputIs(const std::vector<uint8_t>& expected) const {
        return std::memcmp(output_.data(), expected.data(), expected.size()) == 0;
    }

    static Adv1Encoder* encoder_;
};
Adv1Encoder* JpegDecode::encoder_ = nullptr;

TEST_F(JpegDecode, EveryKindOfJpegComesOutAsTheLibraryDecodesIt) {
    for (const Size& s : kSizes) {
        int width = 0, height = 0;
        PictureSize(s, &width, &height);
        const std::vector<uint8_t> pixels = Busy(width, height);
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(width) + "x" + std::to_string(height));
            const std::vector<uint8_t> jpeg = Compress(pixels, width, height, kind);
            ASSERT_FALSE(jpeg.empty());
            const std::vector<uint8_t> expected = Reference(jpeg, width, height);
            output_.assign(output_.size(), kFill);
            ASSERT_EQ(Decode(Wrap(jpeg, s)), DUD6_OK);
            EXPECT_TRUE(OutputIs(expected));
            EXPECT_EQ(out_.biWidth, width);
            EXPECT_EQ(out_.biHeight, height);
            for (size_t i = expected.size(); i < output_.size(); ++i) ASSERT_EQ(output_[i], kFill) << i;
        }
    }
}

// A server may send a broken JPEG with a good check: it fails as damaged, and the frames after it
// decode as before.
TEST_F(JpegDecode, DamagedJpegFailsAndTheNextFrameDecodes) {
    const Size s{2, false};
    int width = 0, height = 0;
    PictureSize(s, &width, &height);
    const std::vector<uint8_t> good = Compress(Busy(width, height), width, height, kKinds[1]);
    const std::vector<uint8_t> expected = Reference(good, width, height);

    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> noEnd(good.begin(), good.end() - 2);  // no end marker: the library only warns
    std::vector<uint8_t> markerInScan = good;
    markerInScan[good.size() / 2] = 0xFF;
    markerInScan[good.size() / 2 + 1] = 0xD0;
    const std::vector<uint8_t> otherSize = Compress(Busy(width, height - 1), width, height - 1, kKinds[1]);
    const std::vector<uint8_t> notJpeg(500, 0x5A);
    const std::vector<uint8_t> damaged[] = {truncated, noEnd, markerInScan, otherSize, notJpeg};

    for (size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Decode(Wrap(damaged[i], s)), DUD6_ERR_CORRUPT);
        output_.assign(output_.size(), kFill);
        ASSERT_EQ(Decode(Wrap(good, s)), DUD6_OK);
        EXPECT_TRUE(OutputIs(expected));
    }
}

// What a caller must survive: a JPEG that ends halfway through its scan, behind a good check,
// has its top rows (the last of the bottom-up picture) written before the decoder fails; the
// output header is left as it was.
TEST_F(JpegDecode, AJpegCutInItsScanWritesItsTopRowsBeforeItFails) {
    out_.biWidth = 7;
    out_.biHeight = 9;
    EXPECT_EQ(Decode(ColouredAdv1Frame(2, 0, {0x30, 0x90, 0xE0}, true)), DUD6_ERR_CORRUPT);
    EXPECT_EQ(out_.biWidth, 7);
    EXPECT_EQ(out_.biHeight, 9);
    const int width = 360, height = 243;
    int written = 0;
    for (int row = 0; row < height; ++row) written += output_[row * RowBytes(width)] != kFill;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, height);
    EXPECT_NE(output_[(height - 1) * RowBytes(width)], kFill) << "the top row";
    EXPECT_EQ(output_[0], kFill) << "the bottom row";
}

// The JPEG without its segments of one marker (tables: DQT 0xDB, DHT 0xC4), wherever they are.
std::vector<uint8_t> WithoutSegments(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);  // SOI
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF || jpeg[at + 1] == 0xD9) break;
        const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
        size_t end = at + 2 + length;
        if (jpeg[at + 1] == 0xDA) {  // the scan's coded data runs to the next marker
            while (end + 1 < jpeg.size() &&
                   !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
                ++end;
        }
        if (jpeg[at + 1] != marker) out.insert(out.end(), jpeg.begin() + at, jpeg.begin() + end);
        at = end;
    }
    out.insert(out.end(), jpeg.begin() + at, jpeg.end());
    return out;
}

// Each frame is decoded as by a fresh handle: a table the frame does not define is not the one
// of the frame before. A frame that uses a quantization table it never defines is refused.
TEST_F(JpegDecode, AFrameDoesNotUseTheTablesOfTheFrameBefore) {
    const Size s{2, false};
    int width = 0, height = 0;
    PictureSize(s, &width, &height);
    const std::vector<uint8_t> pixels = Busy(width, height);
    // Huffman tables made for the picture, not the standard ones.
    setenv("TJ_OPTIMIZE", "1", 1);
    const std::vector<uint8_t> optimized = Compress(pixels, width, height, kKinds[2]);
    unsetenv("TJ_OPTIMIZE");
    ASSERT_FALSE(optimized.empty());
    struct Case {
        const char* what;
        uint8_t marker;
        bool refused;  // on a fresh handle
    };
    const Case cases[] = {{"no quantization table", 0xDB, true}, {"no Huffman table", 0xC4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> cut = Wrap(WithoutSegments(optimized, c.marker), s);
        ASSERT_LT(cut.size(), Wrap(optimized, s).size());
        finalize_decompress601(handle_);
        handle_ = init_decompress601();
        output_.assign(output_.size(), kFill);
        const int32_t fresh = Decode(cut);
        const std::vector<uint8_t> freshOutput = output_;
        if (c.refused) {
            EXPECT_EQ(fresh, DUD6_ERR_CORRUPT);
        }

        // The same frame after one that defines its tables.
        ASSERT_EQ(Decode(Wrap(optimized, s)), DUD6_OK);
        output_.assign(output_.size(), kFill);
        EXPECT_EQ(Decode(cut), fresh);
        if (fresh == DUD6_OK) {
            EXPECT_EQ(output_, freshOutput);
        }
        ASSERT_EQ(Decode(Wrap(optimized, s)), DUD6_OK) << "the decoder stays whole";
    }
}

TEST_F(JpegDecode, WarmDecodeAllocatesNothing) {
    if (!quelix_support::AllocationsCounted()) GTEST_SKIP() << "allocations are not counted under the sanitizers";
    for (const Size& s : {Size{4, false}, Size{0, true}}) {
        for (const Kind& kind : {kKinds[1], kKinds[2], kKinds[3]}) {
            SCOPED_TRACE(kind.name);
            int width = 0, height = 0;
            PictureSize(s, &width, &height);
            const std::vector<uint8_t> frame = Wrap(Compress(Busy(width, height), width, height, kind), s);
            ASSERT_EQ(Decode(frame), DUD6_OK);  // warms the decoder for this kind of picture
            ASSERT_EQ(Decode(frame), DUD6_OK);
            const long before = quelix_support::AllocationCount();
            for (int i = 0; i < 5; ++i) ASSERT_EQ(Decode(frame), DUD6_OK);
            EXPECT_EQ(quelix_support::AllocationCount() - before, 0);
        }
    }
}

}  // namespace
}  // namespace dud6test
