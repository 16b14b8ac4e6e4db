// Heap allocations per unit of steady-state work (allocation_count.h):
// the message loop per posted message and per socket read, the view's paint of one shown
// frame, and one frame decode. Counter allocs is the count per iteration once warmed up.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "adv1_encoder.h"
#include "allocation_count.h"
#include "frame_payload.h"
#include "view_rig.h"
#include "dud6ive.h"
#include "loopback_peer.h"
#include "win/loop_seam.h"
#include "winsock/winsock.h"

namespace {

// Warm-up passes run before counting, so allocations made once, such as first growth of queues or
// caches, stay out of the per-iteration figure.
constexpr int kWarmUp = 2000;

// Runs work in the benchmark loop after warming up, and reports the allocations per iteration.
template <class F>
void CountAllocations(benchmark::State& state, F work) {
    for (int i = 0; i < kWarmUp; ++i) work();
    long before = quelix_support::AllocationCount();
    for (auto _ : state) work();
    // Only the timed loop lies between the two readings. For example, 2000 allocations over 1000
    // iterations gives allocs = 2.0.
    state.counters["allocs"] = (double)(quelix_support::AllocationCount() - before) / (double)state.iterations();
}

// One message is posted and ignored; the other carries the socket's async-select notifications.
constexpr UINT WM_BENCH = WM_USER + 7;
constexpr UINT WM_SOCKET_EVENT = WM_USER + 8;
// These are globals because the window procedure has no other way to reach the benchmark's socket
// and counters; g_received only grows.
long g_received = 0;
SOCKET g_socket = INVALID_SOCKET;
bool g_connected = false;

// WM_BENCH returns at once, so only the loop's own cost is counted. FD_CONNECT sets the flag, and
// FD_READ reads up to 4096 bytes per notification.
LRESULT CALLBACK_Bench(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_BENCH) return 0;
    if (msg == WM_SOCKET_EVENT) {
        if (WSAGETSELECTEVENT(lp) == FD_CONNECT) g_connected = true;
        if (WSAGETSELECTEVENT(lp) == FD_READ) {
            char buf[4096];
            int n = recv(g_socket, buf, sizeof buf, 0);
            if (n > 0) g_received += n;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND BenchWindow() {
    // The class is registered and the 1 x 1 window created on the first call only; every later
    // benchmark reuses this window.
    static HWND hwnd = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CALLBACK_Bench;
        wc.lpszClassName = "AllocationBench";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "AllocationBench", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }();
    return hwnd;
}

// Blocks until one message arrives. A quit or error return dispatches nothing.
void RunOne() {
    MSG m;
    if (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
}

void BM_LoopPerPostedMessage(benchmark::State& state) {
    HWND hwnd = BenchWindow();
    CountAllocations(state, [&] {
        PostMessageA(hwnd, WM_BENCH, 1, 2);
        RunOne();
    });
}

void BM_LoopPerSocketRead(benchmark::State& state) {
    HWND hwnd = BenchWindow();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    testing_peer::LoopbackServer server;
    g_socket = socket(AF_INET, SOCK_STREAM, 0);
    // Async select makes the socket non-blocking, so connect returns at once and completion
    // arrives as FD_CONNECT through the window.
    WSAAsyncSelect(g_socket, hwnd, WM_SOCKET_EVENT, FD_CONNECT | FD_READ | FD_CLOSE);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    sa.sin_port = htons(server.Port());
    connect(g_socket, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // The window pumps messages until the connect arrives. Without a connection or an accept, the
    // case is skipped before any counting.
    if (!testing_peer::PumpUntil([] { return g_connected; }) || !server.Accept()) {
        state.SkipWithError("no connection");
        return;
    }
    uint8_t chunk[1024] = {};
    CountAllocations(state, [&] {
        // Each pass waits for exactly one 1024-byte chunk. Several FD_READ notifications may be
        // needed when the bytes arrive split.
        long want = g_received + (long)sizeof chunk;
        server.SendSome(chunk, sizeof chunk);
        while (g_received < want) RunOne();
    });
    closesocket(g_socket);
    WSACleanup();
}

// The plug-in view's own paint of one live frame (OnPaint on WM_PAINT: ring, decode,
// stretch, overlay, copy to the window); the control's OnDraw is allocations_control_bench.
void BM_ViewPaintOneFrame(benchmark::State& state) {
    frame_bench::ViewRig rig(720, 486, true);
    // The response is built once, outside the counted work, so its own allocations are not
    // measured.
    const std::vector<uint8_t> response = frame_bench::Response(frame_bench::Payload(false, 0), 0x24, 0);
    bool drew = true;
    CountAllocations(state, [&] {
        rig.Feed(response);
        rig.Paint();
        // Stays true only if every pass drew, so a single miss marks the whole run.
        drew = drew && rig.Drew();
    });
    if (!drew) state.SkipWithError("a frame was not drawn");
}

void BM_DecodeOneFrame(benchmark::State& state) {
    // Each row is rounded up to a multiple of 4 bytes. At 720 wide, 2160 stays 2160; at 721 wide,
    // (2163 + 3) & ~3 gives 2164.
    const int w = 720, h = 486, stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> picture((size_t)stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) picture[(size_t)y * stride + x] = (uint8_t)(128 + 100 * std::sin((x + y) / 40.0));
    Adv1Encoder* encoder = adv1_encoder_create();
    std::vector<uint8_t> frame(131072);
    size_t written = 0;
    // Encodes a single frame before timing starts; written receives its length, which is passed to
    // the decoder.
    adv1_encode_frame(encoder, picture.data(), 4, 0, nullptr, 75, frame.data(), frame.size(), &written);
    adv1_encoder_destroy(encoder);
    uint32_t in[10] = {40, 0, 0, 0x00180001, 0x31564441, (uint32_t)written};
    uint32_t out[10] = {40, 720, 486, 0x00180001, 0, 0};
    std::vector<uint8_t> pixels(DUD6_OUTPUT_ROOM);
    DUD6HANDLE handle = init_decompress601();
    DecompressParams params{handle, in, frame.data(), out, pixels.data(), nullptr};
    // Twenty decodes warm up the decoder before counting, like the warm-up of the other cases.
    for (int i = 0; i < 20; ++i) decompress601_ex(&params);
    long before = quelix_support::AllocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(decompress601_ex(&params));
    state.counters["allocs"] = (double)(quelix_support::AllocationCount() - before) / (double)state.iterations();
    finalize_decompress601(handle);
}

// The paint and decode cases report in microseconds; the two loop cases keep the library's default
// unit.
BENCHMARK(BM_LoopPerPostedMessage);
BENCHMARK(BM_LoopPerSocketRead);
BENCHMARK(BM_ViewPaintOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
