// The view's frame painter on arbitrary server responses (the client's ring fed as the
// socket would) and arbitrary stored frames (an image from a URL): every answer is one
// of the painter's results, the picture stays within the decode buffer, and the
// display never grows past 720 x 720.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "browserfuncs.h"
#include "desktop/headless/headless_desktop.h"
#include "embedparams.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "npplugin/quelixplugininstance.h"
#include "view/winquelixview.h"

CPluginInstanceBase* PluginCreateInstance(NPP, uint16, CEmbedParams*, NPSavedData*) { return nullptr; }
NPError PluginInitialize() { return NPERR_NO_ERROR; }
NPError PluginShutdown() { return NPERR_NO_ERROR; }
jref PluginGetJavaClass() { return nullptr; }

namespace {

struct Painter {
    HWND host = nullptr;
    CQuelixPluginInstance* instance = nullptr;
    CWinQuelixView* view = nullptr;
    HDC memory = nullptr;
};

Painter& Setup() {
    static Painter p = [] {
        static NPNetscapeFuncs funcs = [] {
            NPNetscapeFuncs f{};
            f.size = sizeof f;
            f.version = 0x0009;
            f.memalloc = [](uint32 size) { return std::malloc(size); };
            f.memfree = [](void* block) { std::free(block); };
            f.status = [](NPP, const char*) {};
            return f;
        }();
        KeepBrowserFuncs(&funcs);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "FramePainterFuzzHost";
        RegisterClassA(&wc);
        Painter s;
        s.host = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr,
                                 nullptr);
        static NPP_t npp{};
        static NPWindow window{s.host, 0, 0, 720, 720};
        s.instance = new CQuelixPluginInstance(&npp, NP_EMBED, nullptr);
        s.instance->SetWindow(&window);
        s.view = s.instance->GetView();
        s.view->Connect("127.0.0.1", 9);  // the ring is fed below; nothing needs to answer
        HDC screen = GetDC(nullptr);
        s.memory = CreateCompatibleDC(screen);
        SelectObject(s.memory, CreateCompatibleBitmap(screen, 720, 720));
        ReleaseDC(nullptr, screen);
        return s;
    }();
    return p;
}

bool IsPainterResult(int r) {
    return (r >= STATUS_BAD_VITC && r <= STATUS_CHANNEL_DISABLED) || r == STATUS_FRAME_DRAWN ||
           r == STATUS_UNAUTHORIZED_USER || r == STATUS_ENCRYPTED;
}

void CheckPicture(const CWinQuelixView& view, int result) {
    FUZZ_CHECK(IsPainterResult(result));
    if (result != STATUS_FRAME_DRAWN) return;
    FUZZ_CHECK(view.m_nImageWidth > 0 && view.m_nImageWidth <= 720);
    FUZZ_CHECK(view.m_nImageHeight > 0 && view.m_nImageHeight <= 720);
    FUZZ_CHECK(view.m_nLastWinWidth <= 720 && view.m_nLastWinHeight <= 720);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Painter& p = Setup();
    CWinQuelixView& view = *p.view;
    fuzzing::FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    view.m_nExpand = mode >> 6;
    view.m_bShowText = (mode >> 5) & 1;
    view.m_nOverlayFlags = 7;
    view.m_intake.versionAccepted = 0;
    view.m_intake.authSent = 0;
    if (mode & 1) {
        // A stored frame as the URL image reader hands it on.
        std::vector<uint8_t> image = in.Bytes(MAX_RECV_SIZE - 1);
        if (!image.empty()) std::memcpy(view.m_recvBuf, image.data(), image.size());
        view.m_nFrameLength = (int)image.size();
        view.m_bUrlImage = 1;
        CheckPicture(view, view.DecodeAndDraw(p.memory, TRUE));
    } else {
        // Responses as they come off the socket, each taken by one paint.
        std::vector<uint8_t> bytes = in.Bytes(2 * MAX_RECV_SIZE);
        CMyStreamBuf* ring = view.m_pClient->m_pStreamBuf;
        ring->Clear();
        ring->Write(bytes.data(), (int32_t)bytes.size());
        for (int i = 0; i < 64 && view.m_pClient->IsMsgReady(); ++i) CheckPicture(view, view.DecodeAndDraw(p.memory, FALSE));
    }
    qplatform::GetHeadlessDesktop().Clear();  // message boxes shown on the way
    return 0;
}
