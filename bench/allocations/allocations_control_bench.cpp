// Heap allocations of the video control's paint of one live frame once warmed up (OnDraw:
// ring, decode, stretch, overlay, copy to the host's context), apart from allocations_bench
// because the control and the plug-in view each link their own build of the network client.
#include <benchmark/benchmark.h>

#include <vector>

#include "allocation_count.h"
#include "control_rig.h"
#include "frame_payload.h"

namespace {

void BM_ControlDrawOneFrame(benchmark::State& state) {
    frame_bench::ControlRig rig(720, 486, true);
    const std::vector<uint8_t> response = frame_bench::Response(frame_bench::Payload(false, 0), 0x24, 0);
    bool drew = true;
    auto work = [&] {
        rig.Feed(response);
        rig.Draw();
        drew = drew && rig.Drew();
    };
    for (int i = 0; i < 200; ++i) work();
    const long before = quelix_support::AllocationCount();
    for (auto _ : state) work();
    state.counters["allocs"] = (double)(quelix_support::AllocationCount() - before) / (double)state.iterations();
    if (!drew) state.SkipWithError("a frame was not drawn");
}

BENCHMARK(BM_ControlDrawOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
