// One live 720 x 486 frame through the view's frame painter (read from the client's
// ring, decode, crop, turn, stretch, overlay) against the bare decode of the same frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "browserfuncs.h"
#include "dud6ive.h"
#include "embedparams.h"
#include "npplugin/quelixplugininstance.h"
#include "quelixnet/quelixmsg.h"
#include "view/winquelixview.h"

#include "allocation_count.h"
#include "frame_payload.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 486;

using frame_bench::Payload;
using frame_bench::Response;

// The browser's services the view needs: allocation and a status line that shows nothing.
NPNetscapeFuncs g_browser = [] {
    NPNetscapeFuncs f{};
    f.size = sizeof f;
    f.version = 0x0009;
    f.memalloc = [](uint32 size) { return std::malloc(size); };
    f.memfree = [](void* p) { std::free(p); };
    f.status = [](NPP, const char*) {};
    return f;
}();

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

void FrameRoad(benchmark::State& state, bool pal, int rotation, bool overlay) {
    KeepBrowserFuncs(&g_browser);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "FrameRoadBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "FrameRoadBenchHost", "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr,
                                nullptr);
    NPP_t npp{};
    char name[] = "SHOWTEXT", value[] = "1";
    char* names[] = {name};
    char* values[] = {value};
    auto* params = new CEmbedParams(1, names, values);
    auto* instance = new CQuelixPluginInstance(&npp, NP_EMBED, params);
    NPWindow window{host, 0, 0, 720, 720};
    instance->SetWindow(&window);
    CWinQuelixView* view = instance->GetView();
    view->Connect("127.0.0.1", 9);  // the client's ring is fed below; nothing needs to answer
    view->m_bShowText = overlay ? 1 : 0;
    view->m_nOverlayFlags = 7;
    view->m_strCameraTitle = "Lobby";

    const std::vector<uint8_t> payload = Payload(pal, rotation);
    const std::vector<uint8_t> response = Response(payload, 0x24, 0);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 720, 720);
    HGDIOBJ old = SelectObject(memory, bitmap);
    CMyStreamBuf* ring = view->m_pClient->m_pStreamBuf;
    ring->Write(response.data(), (int32_t)response.size());
    if (view->DecodeAndDraw(memory, FALSE) != STATUS_FRAME_DRAWN) state.SkipWithError("frame not drawn");
    const long allocationsBefore = quelix_bench::AllocationCount();
    long drawn = 0;
    for (auto _ : state) {
        ring->Write(response.data(), (int32_t)response.size());
        drawn += view->DecodeAndDraw(memory, FALSE) == STATUS_FRAME_DRAWN;
    }
    if (drawn != (long)state.iterations()) state.SkipWithError("a frame was not drawn");
    state.counters["frame_bytes"] = (double)payload.size();
    state.counters["allocations_per_frame"] =
        (double)(quelix_bench::AllocationCount() - allocationsBefore) / (double)state.iterations();
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    delete instance;
    DestroyWindow(host);
    ForgetBrowserFuncs();
}

void BM_FrameRoad(benchmark::State& state) { FrameRoad(state, false, 0, true); }
void BM_FrameRoadNoOverlay(benchmark::State& state) { FrameRoad(state, false, 0, false); }
void BM_FrameRoadPalHalfTurn(benchmark::State& state) { FrameRoad(state, true, 2, true); }
void BM_FrameRoadQuarterTurn(benchmark::State& state) { FrameRoad(state, false, 1, true); }

// The same frame through the decoder alone, into a buffer of the view's size.
void BM_BareDecode(benchmark::State& state) {
    const std::vector<uint8_t> payload = Payload(false, 0);
    std::vector<uint8_t> out(DUD6_OUTPUT_ROOM);
    BITMAPINFOHEADER in{40, kWidth, kHeight, 1, 24, 0x31564441, (DWORD)payload.size(), 0, 0, 0, 0};
    BITMAPINFOHEADER decoded{40, kWidth, kHeight, 1, 24, 0, 0, 0, 0, 0, 0};
    DUD6HANDLE handle = init_decompress601();
    DecompressParams params{handle, &in, payload.data(), &decoded, out.data(), nullptr};
    frame_bench::TimeBareDecode(state, params);
    finalize_decompress601(handle);
}

BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRoadNoOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRoadPalHalfTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRoadQuarterTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
