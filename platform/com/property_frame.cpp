// The property frame: each page is created through its class registration and
// shown modally, one after the other; OK applies it to the objects.
#include "com/olectl.h"

HRESULT OleCreatePropertyFrame(HWND owner, UINT, UINT, LPCOLESTR, ULONG cObjects, IUnknown** objects, ULONG cPages,
                               const CLSID* pages, LCID, DWORD, void*) {
    if ((cObjects && !objects) || (cPages && !pages)) return E_POINTER;
    for (ULONG i = 0; i < cPages; ++i) {
        IPropertyPage* page = nullptr;
        HRESULT hr = CoCreateInstance(pages[i], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                      reinterpret_cast<void**>(&page));
        if (FAILED(hr)) return hr;
        hr = page->SetObjects(cObjects, objects);
        if (SUCCEEDED(hr)) {
            RECT r{0, 0, 0, 0};
            hr = page->Activate(owner, &r, TRUE);
            if (hr == S_OK) page->Apply();
            page->Deactivate();
            page->SetObjects(0, nullptr);
        }
        page->Release();
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
