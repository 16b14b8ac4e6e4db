// One live 720 x 486 frame through the view's whole paint (WM_PAINT: take the response from
// the client's ring, decode, crop, turn, stretch, overlay, copy to the window) against the bare
// tjDecompress2 of the same frame's JPEG, interleaved (interleaved.h); and the decoder's parts
// apart against the same bare decode: its entry (decompress601_ex, x_decoder) and its check of
// the frame alone (x_check).
#include <benchmark/benchmark.h>

#include <vector>

#include "dud6ive.h"
#include "frame_payload.h"
#include "frame_road_timing.h"
#include "interleaved.h"
#include "view_rig.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 486;

using frame_bench::Payload;
using frame_bench::Response;

void FramePaint(benchmark::State& state, bool pal, int rotation, bool overlay) {
    frame_bench::ViewRig rig(kWidth, kHeight, overlay);
    const std::vector<uint8_t> payload = Payload(pal, rotation);
    const std::vector<uint8_t> response = Response(payload, 0x24, 0);
    frame_bench::TimeAgainstBareDecode(state, rig, payload, response, [&] { rig.Paint(); });
}

void BM_FramePaint(benchmark::State& state) { FramePaint(state, false, 0, true); }
void BM_FramePaintNoOverlay(benchmark::State& state) { FramePaint(state, false, 0, false); }
void BM_FramePaintPalHalfTurn(benchmark::State& state) { FramePaint(state, true, 2, true); }
void BM_FramePaintQuarterTurn(benchmark::State& state) { FramePaint(state, false, 1, true); }

// The decoder's entry as the view calls it, and its check of the frame alone, each against the bare decode.
void BM_DecoderEntry(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload(false, 0);
    std::vector<uint8_t> out(DUD6_OUTPUT_ROOM);
    BITMAPINFOHEADER in{40, kWidth, kHeight, 1, 24, 0x31564441, (DWORD)payload.size(), 0, 0, 0, 0};
    BITMAPINFOHEADER decoded{40, kWidth, kHeight, 1, 24, 0, 0, 0, 0, 0, 0};
    DUD6HANDLE handle = init_decompress601();
    DecompressParams params{handle, &in, payload.data(), &decoded, out.data(), nullptr};
    frame_bench::BareDecode bare(payload);
    if (decompress601_ex(&params) != DUD6_OK || !bare() || !bare.Check()) state.SkipWithError("decode failed");
    quelix_bench::Interleaved("bare_decode").Run(
        state, [](bool) {}, [&] { benchmark::DoNotOptimize(decompress601_ex(&params)); }, [&] { bare(); });
    finalize_decompress601(handle);
}

void BM_DecoderCheck(benchmark::State& state) {
    frame_bench::BareDecode bare(Payload(false, 0));
    if (!bare.Check()) state.SkipWithError("check failed");
    quelix_bench::Interleaved("bare_decode").Run(
        state, [](bool) {}, [&] { benchmark::DoNotOptimize(bare.Check()); }, [&] { bare(); });
    state.counters["jpeg_bytes"] = (double)bare.JpegBytes();
}

BENCHMARK(BM_FramePaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePaintNoOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePaintPalHalfTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePaintQuarterTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecoderEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecoderCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
