/*
 * Runs the plug-in's view in a host window with a minimal browser function table, marks its client
 * connected without any server, and feeds responses straight into the client's ring. Paint forces
 * a WM_PAINT to be handled at once, and Drew reads the view's state afterwards, so a Feed before
 * each Paint is what lets Drew report that frame.
 */
#include "view_rig.h"

#include <cstdlib>

#include "browserfuncs.h"
#include "embedparams.h"
#include "npplugin/quelixplugininstance.h"

namespace frame_bench {

namespace {

// The browser's services the view needs: allocation and a status line that shows nothing.
NPNetscapeFuncs g_browser = [] {
    NPNetscapeFuncs f{};
    f.size = sizeof f;
    f.version = 0x0009;
    // Allocation is backed by malloc and free, and status text is dropped.
    f.memalloc = [](uint32 size) { return std::malloc(size); };
    f.memfree = [](void* p) { std::free(p); };
    f.status = [](NPP, const char*) {};
    return f;
}();

NPP_t g_npp{};

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd, msg, wp, lp); }

}  // namespace

ViewRig::ViewRig(int width, int height, bool overlay) {
    // Registered before the instance is made and forgotten only after it is deleted in the
    // destructor.
    KeepBrowserFuncs(&g_browser);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "ViewRigHost";
    RegisterClassA(&wc);
    host_ = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr, nullptr,
                            nullptr);
    // The instance gets a single embed parameter, SHOWTEXT set to 1.
    char name[] = "SHOWTEXT", value[] = "1";
    char* names[] = {name};
    char* values[] = {value};
    instance_ = new CQuelixPluginInstance(&g_npp, NP_EMBED, new CEmbedParams(1, names, values));
    NPWindow window{host_, 0, 0, (uint32)width, (uint32)height};
    instance_->SetWindow(&window);
    view_ = instance_->GetView();
    view_->Connect("127.0.0.1", 9);  // nothing needs to answer: the ring is fed by Feed
    // Marked connected by hand so the paint consumes the fed ring.
    view_->m_pClient->m_bConnected = TRUE;
    view_->m_bShowText = overlay ? 1 : 0;
    view_->m_nOverlayFlags = 7;
    view_->m_strCameraTitle = "Lobby";
    window_ = view_->GetSafeHwnd();
}

ViewRig::~ViewRig() {
    delete instance_;
    DestroyWindow(host_);
    ForgetBrowserFuncs();
}

void ViewRig::Feed(const std::vector<uint8_t>& response) {
    view_->m_nImageWidth = 0;  // set again only by a decoded frame
    view_->m_pClient->m_pStreamBuf->Write(response.data(), (int32_t)response.size());
}

void ViewRig::Paint() {
    // FALSE skips erasing the background; UpdateWindow has the WM_PAINT handled before Paint
    // returns.
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
}

// True only when the paint emptied the ring and set the width that Feed had reset to zero.
bool ViewRig::Drew() const { return view_->m_pClient->m_pStreamBuf->GetUsed() == 0 && view_->m_nImageWidth > 0; }

}  // namespace frame_bench
