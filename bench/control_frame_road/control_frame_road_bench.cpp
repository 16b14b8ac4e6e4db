// One live 720 x 486 frame through the video control's paint (OnDraw: read from the
// client's ring, decode, crop, turn, stretch, overlay, copy to the host's context)
// against the bare tjDecompress2 of the same frame's JPEG, interleaved (interleaved.h).
#include <benchmark/benchmark.h>

#include <vector>

#include "control_rig.h"
#include "frame_payload.h"
#include "frame_road_timing.h"

namespace {

void ControlOnDraw(benchmark::State& state, bool overlay) {
    frame_bench::ControlRig rig(720, 486, overlay);
    const std::vector<uint8_t> payload = frame_bench::Payload(false, 0);
    const std::vector<uint8_t> response = frame_bench::Response(payload, 0x24, 0);
    frame_bench::TimeAgainstBareDecode(state, rig, payload, response, [&] { rig.Draw(); });
}

void BM_ControlOnDraw(benchmark::State& state) { ControlOnDraw(state, true); }
void BM_ControlOnDrawNoOverlay(benchmark::State& state) { ControlOnDraw(state, false); }

BENCHMARK(BM_ControlOnDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlOnDrawNoOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
