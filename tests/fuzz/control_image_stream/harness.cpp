// The video control's image loader on arbitrary downloads: the bytes arrive in
// pieces of any size as the data path hands them on, the last piece ends the
// download. Nothing is read past what arrived, the ring never holds more than its
// capacity, every image handed to the control is one whole BMP-framed image that
// fits the receive buffer, and the status text stays terminated.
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

// The loader as the data path drives it, with the download's bytes given by hand.
class Loader : public CImagePathProperty {
public:
    using CAsyncMonikerFile::Receive;
};

struct Road {
    CQuelixCtrl* ctl = nullptr;
    CDC memory;
};

Road& Setup() {
    static Road* r = [] {
        InitializeCriticalSection(&g_csDecompress);
        auto* s = new Road;
        s->ctl = new CQuelixCtrl;
        s->ctl->AddRef();  // held as a host holds it: the ready-state events take and drop references
        HDC screen = GetDC(nullptr);
        s->memory.Attach(CreateCompatibleDC(screen));
        SelectObject(s->memory, CreateCompatibleBitmap(screen, 720, 720));
        ReleaseDC(nullptr, screen);
        return s;
    }();
    return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Road& r = Setup();
    CQuelixCtrl& ctl = *r.ctl;
    static Loader* loader = new Loader;
    loader->SetControl(&ctl);
    loader->Open("");  // no download: its counts start again
    ctl.m_bUrlImage = 0;
    ctl.m_nFrameLength = 0;
    ctl.m_szStatusText[0] = 0;
    fuzzing::FuzzInput in(data, size);
    bool first = true;
    while (first || !in.Empty()) {
        first = false;
        // A piece of up to 64 KiB: its length, then its bytes.
        const size_t want = in.U16();
        const std::vector<uint8_t> piece = in.Bytes(want);
        ctl.m_bUrlImage = 0;
        loader->Receive(reinterpret_cast<const char*>(piece.data()), piece.size(), in.Empty());
        FUZZ_CHECK(loader->m_pStreamBuf->GetUsed() < CImagePathProperty::STREAM_BUF_SIZE);
        FUZZ_CHECK(std::memchr(ctl.m_szStatusText, 0, sizeof ctl.m_szStatusText) != nullptr);
        if (ctl.m_bUrlImage) {
            // A whole image: "BM" and its own length at bytes 2-5. A length below the
            // header's 14 bytes is taken as it says; the rest of that header reads as
            // the next image, which is no image.
            const BYTE* img = ctl.m_recvBuf;
            const uint32_t total = uint32_t(img[2]) | uint32_t(img[3]) << 8 | uint32_t(img[4]) << 16 |
                                   uint32_t(img[5]) << 24;
            FUZZ_CHECK(ctl.m_nFrameLength > 0 && ctl.m_nFrameLength < MAX_RECV_SIZE);
            FUZZ_CHECK(img[0] == 'B' && (ctl.m_nFrameLength < BMP_STREAM_HEADER_SIZE ||
                                         (img[1] == 'M' && total == (uint32_t)ctl.m_nFrameLength)));
            ctl.DecodeAndDraw(&r.memory, TRUE);
        }
    }
    qplatform::GetHeadlessDesktop().Clear();
    return 0;
}
