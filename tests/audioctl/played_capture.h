// What a listener heard, checked against what the simulator's audio service sent:
// the capture of SDL's disk driver (16-bit PCM) against libavcodec's own decoding of
// the blocks the service sent, in order.
//
// The player starts with the newest audio it holds and, after a gap mid-stream,
// pads with silence and may go on with its newest audio again. So the sound, after
// the start's silence, is stretches of the decode separated by silence: each stretch
// exact and contiguous, each beginning at or after where the one before it ended. A
// lost, doubled or swapped block, a step back, a repeat or a changed sample fails.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "audio_service.h"
#include "reference_decode.h"

namespace played_capture {

// Silence shorter than this inside the sound is the decode's own (a few zero samples);
// the player's padding is never this short.
constexpr size_t kMinGapSamples = 64;

inline std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// The decode of the blocks a service sent since its last START: `packets` packets of
// `blocksPerPacket` bank blocks each, in order.
inline std::vector<int16_t> DecodeOfSent(uint32_t packets, int blocksPerPacket) {
    std::vector<uint8_t> coded;
    const int blocks = static_cast<int>(packets) * blocksPerPacket;
    for (int b = 0; b < blocks; ++b) {
        const uint8_t* block = camserver::AudioService::BankBlock(b);
        coded.insert(coded.end(), block, block + camserver::AudioService::kBlockBytes);
    }
    return Samples(ReferenceDecode(coded));
}

// One stretch of sound: where it lies in the capture and in the decode, in samples.
struct Stretch {
    size_t at, from, length;
};

// The stretches of `captured` in `decode` (see above), or a failure saying where the
// sound left the decode; at least `minSound` samples of sound.
inline testing::AssertionResult PlaysTheDecodeInOrder(const std::vector<int16_t>& captured,
                                                      const std::vector<int16_t>& decode, size_t minSound,
                                                      std::vector<Stretch>* stretches = nullptr) {
    size_t i = 0, end = captured.size();
    while (i < end && captured[i] == 0) ++i;
    while (end > i && captured[end - 1] == 0) --end;
    if (end - i < minSound)
        return testing::AssertionFailure() << end - i << " samples of sound, fewer than " << minSound
                                           << "; the capture holds " << captured.size();
    const size_t first = i;
    size_t next = 0;  // where in the decode the sound may go on
    while (i < end) {
        // The stretch ends where a silence long enough to be padding begins.
        size_t e = i, zeros = 0;
        while (e < end && zeros < kMinGapSamples) zeros = captured[e++] == 0 ? zeros + 1 : 0;
        if (zeros >= kMinGapSamples) e -= zeros;
        const size_t length = e - i;
        const auto matches = [&](size_t k) {
            return k + length <= decode.size() &&
                   std::equal(captured.begin() + i, captured.begin() + e, decode.begin() + k);
        };
        size_t k = next;
        while (k + length <= decode.size() && !matches(k)) ++k;
        if (!matches(k)) {
            // Say what it is instead: sound from before (a repeat, a step back) or nothing of the decode.
            const size_t n = std::min<size_t>(length, 32);
            const auto found = std::search(decode.begin(), decode.end(), captured.begin() + i, captured.begin() + i + n);
            size_t same = 0;
            if (next < decode.size())
                while (same < length && next + same < decode.size() && captured[i + same] == decode[next + same]) ++same;
            return testing::AssertionFailure()
                   << "the sound from sample " << i - first << " (" << length << " samples to the next silence) is no stretch of the "
                   << decode.size() << "-sample decode at or after sample " << next << "; it agrees with that place for "
                   << same << " samples; its first " << n << " samples are "
                   << (found == decode.end() ? std::string("nowhere in the decode")
                                             : "decoded sample " + std::to_string(found - decode.begin()));
        }
        if (stretches) stretches->push_back({i - first, k, length});
        next = k + length;
        i = e;
        while (i < end && captured[i] == 0) ++i;
    }
    return testing::AssertionSuccess();
}

}  // namespace played_capture
