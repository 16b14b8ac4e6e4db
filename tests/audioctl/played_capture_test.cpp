// The capture check the end-to-end audio tests rest on, on captures made here from
// the decode: what the player may do passes, every other change to the sound fails.
#include "played_capture.h"

#include <gtest/gtest.h>

namespace played_capture {
namespace {

// Builds captures from whole 240-sample blocks of the reference decode, joined with runs of zeros,
// and checks them with PlaysTheDecodeInOrder. The first test checks the stretches it reports for
// padding and forward steps. The second checks that each forbidden change to the sound is
// rejected.
constexpr size_t kBlock = 240;  // samples of one 30 ms block

// 100 packets of 2 blocks give 200 blocks, or 48000 samples.
std::vector<int16_t> Decode() { return DecodeOfSent(100, 2); }
std::vector<int16_t> Silence(size_t n) { return std::vector<int16_t>(n, 0); }
// Blocks [block, block + blocks) of d; the caller must keep block + blocks at or below 200.
std::vector<int16_t> Part(const std::vector<int16_t>& d, size_t block, size_t blocks) {
    return {d.begin() + block * kBlock, d.begin() + (block + blocks) * kBlock};
}
std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(PlayedCapture, TheDecodeAfterSilenceWithForwardStepsAfterPaddingPasses) {
    const std::vector<int16_t> d = Decode();
    ASSERT_EQ(d.size(), 200 * kBlock);
    std::vector<Stretch> stretches;
    // The start inside the decode, padding then the same place, padding then a step forward.
    const std::vector<int16_t> capture = Join({Silence(720), Part(d, 30, 50), Silence(240), Part(d, 80, 20),
                                               Silence(3000), Part(d, 130, 60), Silence(500)});
    // 240 zeros is at least kMinGapSamples, so it splits the sound even though the next stretch
    // goes on at block 80, where the first one ended.
    EXPECT_TRUE(PlaysTheDecodeInOrder(capture, d, 4000, &stretches));
    ASSERT_EQ(stretches.size(), 3u);
    EXPECT_EQ(stretches[0].from, 30 * kBlock);
    EXPECT_EQ(stretches[1].from, 80 * kBlock);
    EXPECT_EQ(stretches[2].from, 130 * kBlock);
    // at counts from the first sound: 50 blocks, 240 zeros, 20 blocks and 3000 zeros give 71 * 240
    // + 3000 = 20040.
    EXPECT_EQ(stretches[2].at, (50 + 1 + 20) * kBlock + 3000);
}

TEST(PlayedCapture, LostDoubledSwappedRepeatedBackwardOrChangedSoundFails) {
    const std::vector<int16_t> d = Decode();
    std::vector<int16_t> changed = Join({Silence(720), Part(d, 30, 100)});
    // Sound sample 5000 lies in decode block 50 (30 + 5000 / 240).
    changed[720 + 5000] += 1;
    const struct {
        const char* name;
        std::vector<int16_t> capture;
    } kCases[] = {
        {"a block lost", Join({Silence(720), Part(d, 30, 50), Part(d, 81, 50)})},
        {"a block doubled", Join({Silence(720), Part(d, 30, 50), Part(d, 79, 50)})},
        {"two blocks swapped", Join({Silence(720), Part(d, 30, 50), Part(d, 81, 1), Part(d, 80, 1), Part(d, 82, 40)})},
        {"a block lost behind padding of the decode's own length", Join({Silence(720), Part(d, 30, 50), Silence(16), Part(d, 81, 50)})},
        {"a step back behind padding", Join({Silence(720), Part(d, 30, 50), Silence(480), Part(d, 79, 50)})},
        {"a repeat behind padding", Join({Silence(720), Part(d, 30, 50), Silence(480), Part(d, 30, 50)})},
        {"a changed sample", changed},
        {"more than was sent", Join({Silence(720), Part(d, 150, 50), Part(d, 0, 1)})},
        {"too little sound", Join({Silence(720), Part(d, 30, 10)})},
    };
    // The 16 zeros are shorter than kMinGapSamples, so they stay inside one stretch that matches
    // nowhere. Ten blocks give 2400 samples, under 4000.
    for (const auto& c : kCases) EXPECT_FALSE(PlaysTheDecodeInOrder(c.capture, d, 4000)) << c.name;
}

}  // namespace
}  // namespace played_capture
