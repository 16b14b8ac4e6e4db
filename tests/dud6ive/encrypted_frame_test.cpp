// Sealed frames: only the PIN the server sealed them with opens them.
#include "frame_fixture.h"

namespace dud6test {
namespace {

constexpr char kPin[] = "4711";

class EncryptedFrame : public DecoderFixture {
protected:
    static void SetUpTestSuite() {
        encoder_ = adv1_encoder_create();
        ASSERT_NE(encoder_, nullptr);
        // Resolution 2, sealed with kPin, and given its own flag bytes in the VitcInfo block.
        frame_ = new std::vector<uint8_t>(WithVitc(Encode(encoder_, 2, false, kPin), 0x22, 0x04));
    }
    static void TearDownTestSuite() {
        delete frame_;
        adv1_encoder_destroy(encoder_);
    }
    static Adv1Encoder* encoder_;
    static std::vector<uint8_t>* frame_;
};
Adv1Encoder* EncryptedFrame::encoder_ = nullptr;
std::vector<uint8_t>* EncryptedFrame::frame_ = nullptr;

TEST_F(EncryptedFrame, OpensWithTheRightPin) {
    ASSERT_EQ(Decode(*frame_, kPin), DUD6_OK);
    EXPECT_EQ(out_.biWidth, 360);
    EXPECT_EQ(out_.biHeight, 243);
    // The centre pixel must stay within 12 levels of the gradient: blue 180·255/359 = 127, green
    // 121·255/242 = 127.
    EXPECT_NEAR(Pixel(180, 121)[0], ExpectedBlue(180, 360), 12);
    EXPECT_NEAR(Pixel(180, 121)[1], ExpectedGreen(121, 243), 12);
}

struct RefusedPin {
    const char* name;
    const char* pin;
    int32_t status;
};

// gtest prints the case name instead of the struct's raw bytes.
void PrintTo(const RefusedPin& c, std::ostream* os) { *os << c.name; }

// Deriving from EncryptedFrame shares its suite-level frame_.
class EncryptedFrameRefused : public EncryptedFrame, public ::testing::WithParamInterface<RefusedPin> {};

TEST_P(EncryptedFrameRefused, FailsAndWritesNothing) {
    // The snapshot shows that a refused PIN leaves the output header as well as the pixels
    // unchanged.
    InfoHeader before = out_;
    EXPECT_EQ(Decode(*frame_, GetParam().pin), GetParam().status);
    EXPECT_TRUE(OutputUntouched());
    EXPECT_EQ(std::memcmp(&before, &out_, sizeof before), 0);
}

// A wrong digit or a three-character prefix gives WRONG_PIN; an empty, null or twelve-character
// PIN gives NO_PIN, so twelve characters count as no PIN at all.
INSTANTIATE_TEST_SUITE_P(Pins, EncryptedFrameRefused,
                         ::testing::Values(RefusedPin{"Wrong", "4712", DUD6_ERR_WRONG_PIN},
                                           RefusedPin{"Prefix", "471", DUD6_ERR_WRONG_PIN},
                                           RefusedPin{"Empty", "", DUD6_ERR_NO_PIN},
                                           RefusedPin{"Missing", nullptr, DUD6_ERR_NO_PIN},
                                           RefusedPin{"TwelveCharacters", "471100000000", DUD6_ERR_NO_PIN}),
                         [](const auto& info) { return std::string(info.param.name); });

// A wrong try does not spoil the handle for the right PIN.
TEST_F(EncryptedFrame, RightPinAfterWrongOne) {
    EXPECT_EQ(Decode(*frame_, "0000"), DUD6_ERR_WRONG_PIN);
    EXPECT_EQ(Decode(*frame_, kPin), DUD6_OK);
}

// Each stream has its own salt; one handle follows a change of stream and back.
TEST_F(EncryptedFrame, FollowsTheSaltOfEachStream) {
    // A second encoder seals a frame with the same PIN but its own salt; switching 360 → 92 → 360
    // wide must work on one handle.
    Adv1Encoder* other = adv1_encoder_create();
    ASSERT_NE(other, nullptr);
    std::vector<uint8_t> otherFrame = Encode(other, 0, true, kPin);
    EXPECT_EQ(Decode(*frame_, kPin), DUD6_OK);
    EXPECT_EQ(Decode(otherFrame, kPin), DUD6_OK);
    EXPECT_EQ(out_.biWidth, 92);
    EXPECT_EQ(Decode(*frame_, kPin), DUD6_OK);
    EXPECT_EQ(out_.biWidth, 360);
    adv1_encoder_destroy(other);
}

TEST_F(EncryptedFrame, ElevenCharacterPinIsTheLongest) {
    Adv1Encoder* encoder = adv1_encoder_create();
    ASSERT_NE(encoder, nullptr);
    // Eleven characters still seal and open, so the limit lies between 11 and 12.
    std::vector<uint8_t> frame = Encode(encoder, 0, false, "12345678901");
    EXPECT_EQ(Decode(frame, "12345678901"), DUD6_OK);
    adv1_encoder_destroy(encoder);
}

// The viewer hands a PIN only for frames marked encrypted, but a PIN with a plain frame is harmless.
TEST_F(EncryptedFrame, PlainFrameIgnoresAPin) {
    // A bare payload with resolution 1 and no PIN.
    std::vector<uint8_t> plain = Encode(encoder_, 1, false, nullptr);
    EXPECT_EQ(Decode(plain, kPin), DUD6_OK);
    EXPECT_EQ(out_.biWidth, 180);
}

}  // namespace
}  // namespace dud6test
