// Pictures, frames and a guarded output area for the decoder tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "adv1_encoder.h"
#include "dud6ive.h"

namespace dud6test {

// Any write into the guard or the room shows as a byte other than kFill; a written byte that
// happens to equal 0xCD would go unnoticed.
constexpr size_t kGuard = 256;
constexpr uint8_t kFill = 0xCD;
constexpr uint32_t kFourccAdv1 = 0x31564441;

// Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, (15 + 3) & ~3 = 16.
inline size_t RowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

// A smooth picture JPEG keeps well: blue rises left to right, green bottom to top.
inline uint8_t ExpectedBlue(int x, int width) { return static_cast<uint8_t>(x * 255 / (width - 1)); }
// Both formulas divide by size minus one, so width and height must be at least 2; the last column
// or row reaches 255.
inline uint8_t ExpectedGreen(int row, int height) { return static_cast<uint8_t>(row * 255 / (height - 1)); }
constexpr uint8_t kRed = 96;

// Each pixel is stored as blue, green, red, with row 0 first in the buffer.
inline std::vector<uint8_t> Gradient(int width, int height) {
    std::vector<uint8_t> pixels(RowBytes(width) * height, 0);
    for (int row = 0; row < height; ++row) {
        uint8_t* p = pixels.data() + row * RowBytes(width);
        for (int x = 0; x < width; ++x) {
            p[3 * x] = ExpectedBlue(x, width);
            p[3 * x + 1] = ExpectedGreen(row, height);
            p[3 * x + 2] = kRed;
        }
    }
    return pixels;
}

// A 40-byte BITMAPINFOHEADER as the callers keep it.
struct InfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 720;
    int32_t biHeight = 486;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(InfoHeader) == 40);

// adv1_picture_size picks the size for the resolution and standard; failures only EXPECT, so an
// encode failure leaves written at 0 and returns an empty frame, with 200000 bytes as the output
// limit.
inline std::vector<uint8_t> Encode(Adv1Encoder* encoder, int resolution, bool pal, const char* pin,
                                   int quality = 90) {
    int32_t w = 0, h = 0;
    EXPECT_EQ(adv1_picture_size(resolution, pal, &w, &h), DUD6_OK);
    std::vector<uint8_t> out(200000);
    size_t written = 0;
    std::vector<uint8_t> picture = Gradient(w, h);
    EXPECT_EQ(adv1_encode_frame(encoder, picture.data(), resolution, pal, pin, quality, out.data(), out.size(),
                                &written),
              DUD6_OK);
    out.resize(written);
    return out;
}

// A VitcInfo block as a camera server puts it in front of the payload.
inline std::vector<uint8_t> WithVitc(const std::vector<uint8_t>& payload, uint8_t flags, uint8_t flags2) {
    // The caller's two flag bytes end the block; the first fourteen bytes are fixed.
    const uint8_t block[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40,
                               0x10, 0x32, 0x54, 0x76, 0x2A, 0x01, flags, flags2};
    std::vector<uint8_t> framed(sizeof block + payload.size());
    std::memcpy(framed.data(), block, sizeof block);
    // An empty payload is copied not at all, since its data() may be null.
    if (!payload.empty()) std::memcpy(framed.data() + sizeof block, payload.data(), payload.size());
    return framed;
}

// One decoder handle and an output area of exactly the callers' room, followed by a guard.
class DecoderFixture : public ::testing::Test {
protected:
    // Each test gets a fresh handle and an output area refilled with kFill.
    void SetUp() override {
        handle_ = init_decompress601();
        ASSERT_NE(handle_, nullptr);
        output_.assign(DUD6_OUTPUT_ROOM + kGuard, kFill);
    }
    void TearDown() override { finalize_decompress601(handle_); }

    int32_t Decode(const uint8_t* data, size_t length, const char* pin = nullptr) {
        // Only these two fields of in_ change; the other fields keep their default values.
        in_.biCompression = kFourccAdv1;
        in_.biSizeImage = static_cast<uint32_t>(length);
        // out_ is not reset between calls, so it still holds what the last successful decode
        // wrote.
        DecompressParams params{handle_, &in_, data, &out_, output_.data(), pin};
        return decompress601_ex(&params);
    }
    int32_t Decode(const std::vector<uint8_t>& frame, const char* pin = nullptr) {
        return Decode(frame.data(), frame.size(), pin);
    }

    bool GuardIntact() const {
        return std::memcmp(output_.data() + DUD6_OUTPUT_ROOM, Untouched().data(), kGuard) == 0;
    }
    bool OutputUntouched() const { return std::memcmp(output_.data(), Untouched().data(), output_.size()) == 0; }
    // Built once and shared, as the reference for both comparisons.
    static const std::vector<uint8_t>& Untouched() {
        static const std::vector<uint8_t> fill(DUD6_OUTPUT_ROOM + kGuard, kFill);
        return fill;
    }
    // Reads from out_.biWidth, so it is meaningful only after a successful decode.
    const uint8_t* Pixel(int x, int row) const { return output_.data() + row * RowBytes(out_.biWidth) + 3 * x; }

    DUD6HANDLE handle_ = nullptr;
    InfoHeader in_;
    InfoHeader out_;
    std::vector<uint8_t> output_;
};

}  // namespace dud6test
