// The frame the frame-road benchmarks feed: a 720 x 486 (or PAL 720 x 576) picture
// like a camera's, coded as ADV1 behind its VitcInfo, and the response around it.
#pragma once

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "dud6ive.h"

namespace frame_bench {

// Something like a camera picture: soft gradients with rings, no noise.
std::vector<uint8_t> Scene(int width, int height);
// A frame payload at resolution 4: VitcInfo with the flags, then the ADV1 bytes.
std::vector<uint8_t> Payload(bool pal, int rotation);
// A RES_FRAME response of a version 1.2 server around the payload.
std::vector<uint8_t> Response(const std::vector<uint8_t>& payload, uint8_t flags, uint8_t flags2);

// Times the decoder alone on prepared parameters (decoded once first, so a bad frame
// stops the benchmark) and reports its heap allocations per frame: the figure each
// frame road is held against.
void TimeBareDecode(benchmark::State& state, DecompressParams& params);

}  // namespace frame_bench
