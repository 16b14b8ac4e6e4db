// The video control's frame road on arbitrary server responses (the client's ring
// fed as the socket would) and arbitrary URL images: every answer is one of the
// painter's results, the picture stays within the control's buffers, the status
// text stays terminated, and the display never grows past 720 x 720.
#include <cstring>
#include <vector>

#include "desktop/headless/headless_desktop.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "videoctl/quelix.h"
#include "videoctl/quelixctl.h"

// The module's application object creates this lock; the harness has none.
CRITICAL_SECTION g_csDecompress;

namespace {

struct Road {
    HWND host = nullptr;
    CQuelixCtrl* ctl = nullptr;
    CDC memory;
};

Road& Setup() {
    static Road* r = [] {
        InitializeCriticalSection(&g_csDecompress);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ControlFrameRoadFuzzHost";
        RegisterClassA(&wc);
        auto* s = new Road;
        s->host = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr,
                                  nullptr);
        s->ctl = new CQuelixCtrl;
        auto* client = new CQuelixClient;  // its ring is fed below; nothing needs to answer
        client->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(s->host), 0);
        client->Init(s->host);
        s->ctl->m_pClient = client;
        HDC screen = GetDC(nullptr);
        s->memory.Attach(CreateCompatibleDC(screen));
        SelectObject(s->memory, CreateCompatibleBitmap(screen, 720, 720));
        ReleaseDC(nullptr, screen);
        return s;
    }();
    return *r;
}

bool IsPainterResult(int r) {
    return (r >= STATUS_BAD_VITC && r <= STATUS_CHANNEL_DISABLED) || r == STATUS_FRAME_DRAWN ||
           r == STATUS_UNAUTHORIZED_USER || r == STATUS_ENCRYPTED;
}

void Check(const CQuelixCtrl& ctl, int result) {
    FUZZ_CHECK(IsPainterResult(result));
    FUZZ_CHECK(std::memchr(ctl.m_szStatusText, 0, sizeof ctl.m_szStatusText) != nullptr);
    FUZZ_CHECK(std::memchr(ctl.m_szOverlayText, 0, sizeof ctl.m_szOverlayText) != nullptr);
    if (result != STATUS_FRAME_DRAWN) return;
    FUZZ_CHECK(ctl.m_nImageWidth > 0 && ctl.m_nImageWidth <= 720);
    FUZZ_CHECK(ctl.m_nImageHeight > 0 && ctl.m_nImageHeight <= 720);
    FUZZ_CHECK(ctl.m_rcDisplay.Width() <= 720 && ctl.m_rcDisplay.Height() <= 720);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Road& r = Setup();
    CQuelixCtrl& ctl = *r.ctl;
    fuzzing::FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    ctl.m_imgExpand = (short)(mode >> 6);
    ctl.m_bShowText = (mode >> 5) & 1;
    ctl.m_nOverlayItems = 7;
    ctl.m_intake.versionAccepted = 0;
    ctl.m_intake.authSent = 0;
    if (mode & 1) {
        // An image as the URL image loader hands it on.
        std::vector<uint8_t> image = in.Bytes(MAX_RECV_SIZE - 1);
        if (!image.empty()) std::memcpy(ctl.m_recvBuf, image.data(), image.size());
        ctl.m_nFrameLength = (int)image.size();
        ctl.m_bUrlImage = 1;
        Check(ctl, ctl.DecodeAndDraw(&r.memory, TRUE));
    } else {
        // Responses as they come off the socket, each taken by one paint.
        std::vector<uint8_t> bytes = in.Bytes(2 * MAX_RECV_SIZE);
        CMyStreamBuf* ring = ctl.m_pClient->m_pStreamBuf;
        ring->Clear();
        ring->Write(bytes.data(), (int32_t)bytes.size());
        for (int i = 0; i < 64 && ctl.m_pClient->IsMsgReady(); ++i) Check(ctl, ctl.DecodeAndDraw(&r.memory, FALSE));
    }
    qplatform::GetHeadlessDesktop().Clear();  // message boxes shown on the way
    return 0;
}
