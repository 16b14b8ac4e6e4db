// One live 720 x 486 frame through the video control's paint (OnDraw: read from the
// client's ring, decode, crop, turn, stretch, overlay, copy to the host's context)
// against the bare decode of the same frame through the control's decoder entry.
#include <benchmark/benchmark.h>

#include <vector>

#include "allocation_count.h"
#include "dud6ive.h"
#include "frame_payload.h"
#include "quelixnet/quelixmsg.h"
#include "videoctl/quelix.h"
#include "videoctl/quelixctl.h"

// The module's application object creates this lock; the benchmark has none.
CRITICAL_SECTION g_csDecompress;

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

void ControlOnDraw(benchmark::State& state, bool overlay) {
    InitializeCriticalSection(&g_csDecompress);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "ControlFrameRoadBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr,
                                nullptr);
    auto* ctl = new CQuelixCtrl;
    // A client whose ring is fed below; nothing needs to answer.
    auto* client = new CQuelixClient;
    client->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(host), 0);
    client->Init(host);
    client->m_bConnected = TRUE;
    ctl->m_pClient = client;
    ctl->m_bShowText = overlay ? 1 : 0;
    ctl->m_nOverlayItems = 7;
    ctl->m_strCameraTitle = "Lobby";
    ctl->m_bFixedSize = 1;  // no container to ask for a size
    ctl->m_nFixedWidth = 720;
    ctl->m_nFixedHeight = 486;

    const std::vector<uint8_t> payload = frame_bench::Payload(false, 0);
    const std::vector<uint8_t> response = frame_bench::Response(payload, 0x24, 0);
    HDC screen = GetDC(nullptr);
    CDC hostDC;
    hostDC.Attach(CreateCompatibleDC(screen));
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 720, 486);
    HGDIOBJ old = SelectObject(hostDC, bitmap);
    const CRect bounds(0, 0, 720, 486);
    CMyStreamBuf* ring = client->m_pStreamBuf;
    ring->Write(response.data(), (int32_t)response.size());
    ctl->OnDraw(&hostDC, bounds, bounds);
    if (ctl->m_nImageWidth != 720 || ctl->m_nImageHeight != 486) state.SkipWithError("frame not drawn");
    const long allocationsBefore = quelix_bench::AllocationCount();
    long drawn = 0;
    for (auto _ : state) {
        ring->Write(response.data(), (int32_t)response.size());
        ctl->m_nImageWidth = 0;  // set again only by a decoded frame
        ctl->OnDraw(&hostDC, bounds, bounds);
        drawn += ctl->m_nImageWidth == 720;
    }
    if (drawn != (long)state.iterations()) state.SkipWithError("a frame was not drawn");
    state.counters["frame_bytes"] = (double)payload.size();
    state.counters["allocations_per_frame"] =
        (double)(quelix_bench::AllocationCount() - allocationsBefore) / (double)state.iterations();
    SelectObject(hostDC, old);
    DeleteObject(bitmap);
    DeleteDC(hostDC.Detach());
    ReleaseDC(nullptr, screen);
    ctl->m_pClient = nullptr;
    delete client;
    delete ctl;
    DestroyWindow(host);
    DeleteCriticalSection(&g_csDecompress);
}

void BM_ControlOnDraw(benchmark::State& state) { ControlOnDraw(state, true); }
void BM_ControlOnDrawNoOverlay(benchmark::State& state) { ControlOnDraw(state, false); }

// The same frame through the decoder alone, with the control's 48-byte headers.
void BM_BareDecode(benchmark::State& state) {
    const std::vector<uint8_t> payload = frame_bench::Payload(false, 0);
    std::vector<uint8_t> out(DUD6_OUTPUT_ROOM);
    struct Block {
        BITMAPINFOHEADER header;
        uint8_t extra[8];
    };
    Block in{{48, 720, 486, 1, 24, 0x31564441, (DWORD)payload.size(), 0, 0, 0, 0}, {}};
    Block decoded{{48, 720, 486, 1, 24, 0, 0, 0, 0, 0, 0}, {}};
    DUD6HANDLE handle = init_decompress601_v2(0, 0);
    DecompressParams params{handle, &in.header, payload.data(), &decoded.header, out.data(), nullptr};
    frame_bench::TimeBareDecode(state, params);
    finalize_decompress601_v2(handle);
}

BENCHMARK(BM_BareDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlOnDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ControlOnDrawNoOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
