// The client's ring against a plain memcpy of the same bytes: a frame-sized
// response written in network-sized pieces, then read out whole, as the client does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "quelixnet/mystreambuf.h"

namespace {

constexpr int32_t kRing = 512 * 1024;
constexpr int32_t kPiece = 1460;  // one TCP segment

void BM_RingWriteThenRead(benchmark::State& state) {
    const int32_t frame = static_cast<int32_t>(state.range(0));
    CMyStreamBuf ring(kRing);
    std::vector<BYTE> in(frame, 0x5A), out(frame);
    for (auto _ : state) {
        for (int32_t done = 0; done < frame; done += kPiece) ring.Write(in.data() + done, std::min(kPiece, frame - done));
        ring.Read(out.data(), frame);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * frame);
}

void BM_MemcpyWriteThenRead(benchmark::State& state) {
    const int32_t frame = static_cast<int32_t>(state.range(0));
    std::vector<BYTE> in(frame, 0x5A), store(kRing), out(frame);
    for (auto _ : state) {
        for (int32_t done = 0; done < frame; done += kPiece)
            memcpy(store.data() + done, in.data() + done, std::min(kPiece, frame - done));
        memcpy(out.data(), store.data(), frame);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * frame);
}

BENCHMARK(BM_RingWriteThenRead)->Arg(30000)->Arg(131072);
BENCHMARK(BM_MemcpyWriteThenRead)->Arg(30000)->Arg(131072);

}  // namespace

BENCHMARK_MAIN();
