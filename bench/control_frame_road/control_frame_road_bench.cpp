// One live 720 x 486 frame through the video control's paint (OnDraw: read from the
// client's ring, decode, crop, turn, stretch, overlay, copy to the host's context)
// against the bare tjDecompress2 of the same frame's JPEG, interleaved (interleaved.h).
#include <benchmark/benchmark.h>

#include <vector>

#include "allocation_count.h"
#include "control_rig.h"
#include "frame_payload.h"
#include "interleaved.h"

namespace {

void ControlOnDraw(benchmark::State& state, bool overlay) {
    frame_bench::ControlRig rig(720, 486, overlay);
    const std::vector<uint8_t> payload = frame_bench::Payload(false, 0);
    const std::vector<uint8_t> response = frame_bench::Response(payload, 0x24, 0);
    frame_bench::BareDecode bare(payload);
    rig.Feed(response);
    rig.Draw();
    if (!rig.Drew() || !bare()) state.SkipWithError("frame not drawn");
    long drawn = 0, allocations = 0;
    quelix_bench::Interleaved("bare_decode")
        .Run(
            state, [&](bool isCase) { if (isCase) rig.Feed(response); },
            [&] {
                const long before = quelix_bench::AllocationCount();
                rig.Draw();
                allocations += quelix_bench::AllocationCount() - before;
                drawn += rig.Drew();
            },
            [&] { bare(); });
    if (drawn != (long)state.iterations()) state.SkipWithError("a frame was not drawn");
    state.counters["frame_bytes"] = (double)payload.size();
    // The decoder's own (its JPEG library's) included: allocations_bench tells them apart.
    state.counters["allocations_per_frame"] = (double)allocations / (double)state.iterations();
}

void BM_ControlOnDraw(benchmark::State& state) { ControlOnDraw(state, true); }
void BM_ControlOnDrawNoOverlay(benchmark::State& state) { ControlOnDraw(state, false); }

BENCHMARK(BM_ControlOnDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlOnDrawNoOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
