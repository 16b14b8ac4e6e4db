// One frame road's whole step per frame against the bare decode of the same frame, interleaved:
// the view's paint and the control's draw are timed alike.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "allocation_count.h"
#include "frame_payload.h"
#include "interleaved.h"

namespace frame_bench {

// rig: Feed(response) and Drew(); step: the module's paint or draw of what was fed.
template <class Rig, class Step>
void TimeAgainstBareDecode(benchmark::State& state, Rig& rig, const std::vector<uint8_t>& payload,
                           const std::vector<uint8_t>& response, Step step) {
    BareDecode bare(payload);
    rig.Feed(response);
    step();
    if (!rig.Drew() || !bare()) state.SkipWithError("frame not drawn");
    long drawn = 0, allocations = 0;
    quelix_bench::Interleaved("bare_decode")
        .Run(
            state, [&](bool isCase) { if (isCase) rig.Feed(response); },
            [&] {
                const long before = quelix_support::AllocationCount();
                step();
                allocations += quelix_support::AllocationCount() - before;
                drawn += rig.Drew();
            },
            [&] { bare(); });
    if (drawn != (long)state.iterations()) state.SkipWithError("a frame was not drawn");
    state.counters["frame_bytes"] = (double)payload.size();
    // The decoder's own (its JPEG library's) included: allocations_bench tells them apart.
    state.counters["allocations_per_frame"] = (double)allocations / (double)state.iterations();
}

}  // namespace frame_bench
