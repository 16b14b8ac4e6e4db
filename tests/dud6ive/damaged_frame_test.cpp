// Truncated, bit-flipped and oversized payloads: a non-zero status and nothing past the room.
#include "adv1_format.h"
#include "frame_fixture.h"

namespace dud6test {
namespace {

constexpr char kPin[] = "2468";

// The two frames are encoded once per suite and shared by every test, while each test still gets
// its own handle and guarded output from DecoderFixture::SetUp; plain_ and sealed_ live on the
// heap from SetUpTestSuite to TearDownTestSuite.
class DamagedFrame : public DecoderFixture {
protected:
    static void SetUpTestSuite() {
        encoder_ = adv1_encoder_create();
        ASSERT_NE(encoder_, nullptr);
        // Both frames use resolution 0 and sit behind a VitcInfo block; only sealed_ is encoded
        // with kPin, and the two get different flag bytes.
        plain_ = new std::vector<uint8_t>(WithVitc(Encode(encoder_, 0, false, nullptr), 0x20, 0));
        sealed_ = new std::vector<uint8_t>(WithVitc(Encode(encoder_, 0, true, kPin), 0x28, 0x04));
    }
    static void TearDownTestSuite() {
        delete plain_;
        delete sealed_;
        adv1_encoder_destroy(encoder_);
    }
    static Adv1Encoder* encoder_;
    static std::vector<uint8_t>* plain_;
    static std::vector<uint8_t>* sealed_;
};
Adv1Encoder* DamagedFrame::encoder_ = nullptr;
std::vector<uint8_t>* DamagedFrame::plain_ = nullptr;
std::vector<uint8_t>* DamagedFrame::sealed_ = nullptr;

// Offsets into a framed vector: the payload header follows the VitcInfo block, and the salt
// follows the header.
constexpr size_t kHeaderAt = dud6::kVitcSize;
constexpr size_t kSaltAt = kHeaderAt + dud6::kHeaderSize;

TEST_F(DamagedFrame, EveryTruncationFails) {
    for (const auto* frame : {plain_, sealed_}) {
        // Every proper prefix is tried, from the empty one up to size minus one, for both frames.
        for (size_t length = 0; length < frame->size(); ++length) {
            // A copy of exactly that length, so a read past it is caught by the sanitizers.
            std::vector<uint8_t> cut(frame->begin(), frame->begin() + length);
            ASSERT_NE(Decode(cut.data(), cut.size(), kPin), DUD6_OK) << length;
            // The whole room and the guard are compared, so a refused decode may not write even
            // partially.
            ASSERT_TRUE(OutputUntouched()) << length;
        }
    }
}

// One extra zero byte must give DUD6_ERR_FORMAT, so the payload length has to match exactly and
// not just be large enough.
TEST_F(DamagedFrame, BytesLeftOverFail) {
    std::vector<uint8_t> longer = *plain_;
    longer.push_back(0);
    EXPECT_EQ(Decode(longer), DUD6_ERR_FORMAT);
}

TEST_F(DamagedFrame, EveryFlippedBitOfAPlainFrameFails) {
    // The VitcInfo block is skipped, which leaves eight decodes for each payload byte.
    for (size_t at = dud6::kVitcSize; at < plain_->size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> flipped = *plain_;
            flipped[at] ^= static_cast<uint8_t>(1 << bit);
            ASSERT_NE(Decode(flipped), DUD6_OK) << at << ":" << bit;
            // Only the guard past DUD6_OUTPUT_ROOM is checked here, and output_ is not refilled
            // between flips, so no flip may ever write past the room.
            ASSERT_TRUE(GuardIntact());
        }
    }
}

// Salt bytes are left to one case: each different salt costs a key derivation.
TEST_F(DamagedFrame, EveryFlippedByteOfASealedFrameFails) {
    for (size_t at = dud6::kVitcSize; at < sealed_->size(); ++at) {
        // Because the test is at > kSaltAt, the first salt byte is still flipped and only the
        // bytes after it inside the salt are skipped.
        if (at > kSaltAt && at < kSaltAt + dud6::kSaltSize) continue;
        std::vector<uint8_t> flipped = *sealed_;
        // Each byte is flipped once instead of eight times, and the check is the full untouched
        // output rather than only the guard.
        flipped[at] ^= 0x10;
        ASSERT_NE(Decode(flipped, kPin), DUD6_OK) << at;
        ASSERT_TRUE(OutputUntouched()) << at;
    }
}

// The viewer writes the header's flag bytes over the block's, so the block must not matter.
TEST_F(DamagedFrame, VitcInfoContentIsNotPartOfTheFrame) {
    std::vector<uint8_t> changed = *sealed_;
    // Every byte from offset 8 to the end of the block is inverted, including the two flag bytes
    // WithVitc puts last, and the sealed frame must still open with kPin.
    for (size_t at = 8; at < dud6::kVitcSize; ++at) changed[at] ^= 0xFF;
    EXPECT_EQ(Decode(changed, kPin), DUD6_OK);
}

TEST_F(DamagedFrame, PictureLargerThanTheRoomIsRefusedFirst) {
    std::vector<uint8_t> huge = *plain_;
    // Little-endian, at 24 bits the fixture's RowBytes gives 196,608 bytes per row and 100,663,296
    // for 512 rows; the expected status is DUD6_ERR_TOO_LARGE and not a format error, so the size
    // is refused before the payload is parsed further.
    huge[kHeaderAt + 6] = 0xFF;  // width 65535
    huge[kHeaderAt + 7] = 0xFF;
    huge[kHeaderAt + 8] = 0x00;  // height 512
    huge[kHeaderAt + 9] = 0x02;
    EXPECT_EQ(Decode(huge), DUD6_ERR_TOO_LARGE);
    EXPECT_TRUE(OutputUntouched());
}

TEST_F(DamagedFrame, RefusesMissingPointersAndForeignCompression) {
    EXPECT_EQ(decompress601_ex(nullptr), DUD6_ERR_PARAMS);
    InfoHeader in;
    in.biCompression = 0;  // BI_RGB
    in.biSizeImage = static_cast<uint32_t>(plain_->size());
    // Each case breaks one thing in turn: the compression, then the handle, then the output
    // pointer.
    DecompressParams foreign{handle_, &in, plain_->data(), &out_, output_.data(), nullptr};
    EXPECT_EQ(decompress601_ex(&foreign), DUD6_ERR_PARAMS);
    in.biCompression = kFourccAdv1;
    DecompressParams noHandle{nullptr, &in, plain_->data(), &out_, output_.data(), nullptr};
    EXPECT_EQ(decompress601_ex(&noHandle), DUD6_ERR_PARAMS);
    DecompressParams noOutput{handle_, &in, plain_->data(), &out_, nullptr, nullptr};
    EXPECT_EQ(decompress601_ex(&noOutput), DUD6_ERR_PARAMS);
    EXPECT_TRUE(OutputUntouched());
}

// The control's 48-byte headers and the v2 calls behave the same.
TEST(DecoderV2, DecodesWithFortyEightByteHeaders) {
    Adv1Encoder* encoder = adv1_encoder_create();
    ASSERT_NE(encoder, nullptr);
    // No VitcInfo block is added, so the decoder also takes a bare payload.
    std::vector<uint8_t> frame = Encode(encoder, 1, true, nullptr);
    DUD6HANDLE handle = init_decompress601_v2(0, 0);
    ASSERT_NE(handle, nullptr);
    uint8_t in[48] = {}, out[48] = {};
    const uint32_t size = 48, sizeImage = static_cast<uint32_t>(frame.size());
    // biSize sits at 0, biCompression at 16 and biSizeImage at 20, as in a 40-byte header; the 8
    // extra bytes stay zero, and only biSize is set in the output header.
    std::memcpy(in, &size, 4);
    std::memcpy(in + 16, &kFourccAdv1, 4);
    std::memcpy(in + 20, &sizeImage, 4);
    std::memcpy(out, &size, 4);
    std::vector<uint8_t> pixels(DUD6_OUTPUT_ROOM);
    DecompressParams params{handle, in, frame.data(), out, pixels.data(), nullptr};
    ASSERT_EQ(decompress601_ex(&params), DUD6_OK);
    int32_t width, height;
    uint32_t image;
    std::memcpy(&width, out + 4, 4);
    std::memcpy(&height, out + 8, 4);
    std::memcpy(&image, out + 20, 4);
    EXPECT_EQ(width, 180);
    EXPECT_EQ(height, 144);
    // 180 × 3 = 540 is already a multiple of 4, so there is no row padding: 540 × 144 = 77,760.
    EXPECT_EQ(image, 540u * 144);
    EXPECT_EQ(finalize_decompress601_v2(handle), DUD6_OK);
    adv1_encoder_destroy(encoder);
}

}  // namespace
}  // namespace dud6test
