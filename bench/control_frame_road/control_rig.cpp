/*
 * Builds a video control and its network client on a hidden host window, with a memory context and
 * bitmap to paint into. Feed writes a server response into the client's ring, Draw paints it
 * through the control's OnDraw, and Drew checks the result. The constructor initializes the global
 * decompression lock and the destructor deletes it, so at most one rig should be alive at a time.
 */
#include "control_rig.h"

// The module's application object creates this lock; a benchmark has none.
CRITICAL_SECTION g_csDecompress;

namespace frame_bench {

namespace {
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }
}  // namespace

ControlRig::ControlRig(int width, int height, bool overlay) : bounds_(0, 0, width, height) {
    InitializeCriticalSection(&g_csDecompress);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "ControlRigHost";
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                            nullptr);
    ctl_ = new CQuelixCtrl;
    client_ = new CQuelixClient;
    client_->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(host_), 0);
    client_->Init(host_);
    client_->m_bConnected = TRUE;
    ctl_->m_pClient = client_;
    ctl_->m_bShowText = overlay ? 1 : 0;
    ctl_->m_nOverlayItems = 7;
    ctl_->m_strCameraTitle = "Lobby";
    ctl_->m_bFixedSize = 1;  // no container to ask for a size
    ctl_->m_nFixedWidth = width;
    ctl_->m_nFixedHeight = height;
    HDC screen = GetDC(nullptr);
    // Painting goes to a memory context holding a bitmap of the frame's size. old_ keeps the
    // context's original bitmap so the destructor can restore it before deleting ours.
    hostDC_.Attach(CreateCompatibleDC(screen));
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(hostDC_, bitmap_);
}

ControlRig::~ControlRig() {
    SelectObject(hostDC_, old_);
    DeleteObject(bitmap_);
    DeleteDC(hostDC_.Detach());
    // The control's client pointer is cleared before the client is deleted, so the control never
    // holds a pointer to a freed client.
    ctl_->m_pClient = nullptr;
    delete client_;
    delete ctl_;
    DestroyWindow(host_);
    DeleteCriticalSection(&g_csDecompress);
}

void ControlRig::Feed(const std::vector<uint8_t>& response) {
    ctl_->m_nImageWidth = 0;  // set again only by a decoded frame
    client_->m_pStreamBuf->Write(response.data(), (int32_t)response.size());
}

void ControlRig::Draw() { ctl_->OnDraw(&hostDC_, bounds_, bounds_); }

// A frame counts as drawn only when the ring has been fully read and a decode has set the width
// again after Feed zeroed it.
bool ControlRig::Drew() const { return client_->m_pStreamBuf->GetUsed() == 0 && ctl_->m_nImageWidth > 0; }

}  // namespace frame_bench
