// The property frame: a dialog of the platform's own with OK and Cancel, holding
// each page in turn as a child; OK applies the page to the objects. Pages are
// created through their class registration.
#include "com/olectl.h"
#include "desktop/dialog.h"
#include "desktop/resources.h"
#include "win/system.h"

namespace {

const UINT kFrameDialog = 0x7F01;
// The two buttons sit side by side along the bottom of the 260 by 98 frame, each 50 wide and 14
// high; OK is the default button, so Enter ends the dialog with IDOK.
const qplatform::DialogItemResource kFrameItems[] = {
    {"Button", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 146, 78, 50, 14},
    {"Button", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 202, 78, 50, 14},
};
const qplatform::DialogResource kFrame[] = {{kFrameDialog, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT, 0, 0, 0,
                                             260, 98, "Properties", "MS Sans Serif", 8, kFrameItems, 2}};

// The resource set is built and registered once, on the first call; the registration is what lets
// CreateDialogParamA find the frame template by kFrameDialog under the returned handle.
HINSTANCE PlatformResources() {
    static const qplatform::ResourceSet set = [] {
        qplatform::ResourceSet s;
        s.dialogs = kFrame;
        s.dialogCount = 1;
        return s;
    }();
    static qplatform::ResourceRegistration registration(&set);  // found under the platform's own handle
    return GetModuleHandleA("qplatform");
}

// OK and Cancel both end the dialog with their own id, which RunModalDialog hands back; every
// other message returns FALSE and is left to default dialog handling.
INT_PTR FrameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

}  // namespace

HRESULT OleCreatePropertyFrame(HWND owner, UINT, UINT, LPCOLESTR lpszCaption, ULONG cObjects, IUnknown** objects,
                               ULONG cPages, const CLSID* pages, LCID, DWORD, void*) {
    // A null array is only accepted with a zero count; with cPages 0 the loop never runs and the
    // call returns S_OK without showing anything.
    if ((cObjects && !objects) || (cPages && !pages)) return E_POINTER;
    // Each page gets a fresh frame and is shown in turn; a failure returns at once, so later pages
    // are never shown, while pages already applied stay applied.
    for (ULONG i = 0; i < cPages; ++i) {
        IPropertyPage* page = nullptr;
        HRESULT hr = CoCreateInstance(pages[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                      reinterpret_cast<void**>(&page));
        if (FAILED(hr)) return hr;
        HWND frame = CreateDialogParamA(PlatformResources(), MAKEINTRESOURCEA(kFrameDialog), owner, FrameProc, 0);
        // When the frame cannot be created, hr becomes E_FAIL; the page is still released below
        // before that error returns.
        hr = frame ? page->SetObjects(cObjects, objects) : E_FAIL;
        if (SUCCEEDED(hr)) {
            if (lpszCaption) {
                BSTR b = SysAllocString(lpszCaption);
                SetWindowTextA(frame, qplatform::AnsiFromBstr(b).c_str());
                SysFreeString(b);
            }
            RECT area{0, 0, 0, 0};
            GetClientRect(frame, &area);
            // The page gets the client area minus a 30-unit strip at the bottom; for a 390 by 147
            // client area it gets 0,0 to 390,117, leaving the buttons uncovered.
            area.bottom -= 30;  // above the buttons
            hr = page->Activate(frame, &area, FALSE);
            if (SUCCEEDED(hr)) {
                ShowWindow(frame, SW_SHOW);
                // Apply's result is ignored; Cancel or closing skips Apply, and the page is
                // deactivated either way.
                if (qplatform::RunModalDialog(frame) == IDOK) page->Apply();
                page->Deactivate();
            }
            // The page is detached from the objects even when Activate failed, before it is
            // released.
            page->SetObjects(0, nullptr);
        }
        if (frame) DestroyWindow(frame);
        page->Release();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
