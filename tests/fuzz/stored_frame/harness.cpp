// A stored compressed frame (a ".qlx" file's bytes, or an image of an SRC stream) shown
// by a real view: its header and VitcInfo read, the frame decoded, cropped, turned and
// drawn, then saved in both formats. Nothing may read or write outside the view's buffers.
#include <cstdlib>

#include "browserfuncs.h"
#include "desktop/headless/headless_desktop.h"
#include "fuzz_check.h"
#include "npcallbacks.h"
#include "npplugin/quelixplugininstance.h"
#include "view/winquelixview.h"
#include "win/loop_seam.h"

CPluginInstanceBase* PluginCreateInstance(NPP npp, uint16 mode, CEmbedParams* params, NPSavedData*) {
    return new CQuelixPluginInstance(npp, mode, params);
}
NPError PluginInitialize() { return NPERR_NO_ERROR; }
NPError PluginShutdown() { return NPERR_NO_ERROR; }
jref PluginGetJavaClass() { return nullptr; }

namespace {

void* MemAlloc(uint32 size) { return std::malloc(size); }
void MemFree(void* p) { std::free(p); }
void Status(NPP, const char*) {}
NPError GetURL(NPP, const char*, const char*) { return NPERR_NO_ERROR; }

// One view for the whole run, as a page with an SRC element makes it.
CWinQuelixView* View() {
    static CWinQuelixView* view = [] {
        static NPNetscapeFuncs funcs{};
        funcs.size = sizeof funcs;
        funcs.version = 0x0009;
        funcs.memalloc = MemAlloc;
        funcs.memfree = MemFree;
        funcs.status = Status;
        funcs.geturl = GetURL;
        KeepBrowserFuncs(&funcs);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "StoredFrameHost";
        RegisterClassA(&wc);
        static HWND host =
            CreateWindowExA(0, "StoredFrameHost", "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr, nullptr);
        static NPP_t npp{};
        static char name[] = "SRC", value[] = "http://camera/still.qlx";
        static char* names[] = {name};
        static char* values[] = {value};
        static char mime[] = "application/x-quelix";
        FUZZ_CHECK(NPP_New(mime, &npp, NP_EMBED, 1, names, values, nullptr) == NPERR_NO_ERROR);
        static NPWindow window{host, 0, 0, 720, 720};
        FUZZ_CHECK(NPP_SetWindow(&npp, &window) == NPERR_NO_ERROR);
        return static_cast<CQuelixPluginInstance*>(npp.pdata)->GetView();
    }();
    return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CWinQuelixView* view = View();
    FUZZ_CHECK(view != nullptr);
    if (size >= 131072) return 0;
    view->ShowBmpFrame(data, int(size), 0);  // paints it at once
    qplatform::PumpPendingMessages();
    FUZZ_CHECK(view->m_nFrameLength == int(size) || size == 0);
    view->SaveBitmapImage("/dev/null");
    view->SaveCompressedImage("/dev/null");
    qplatform::GetHeadlessDesktop().Clear();  // the boxes the saves showed
    return 0;
}
