/*
 * Each page counts as a live module object from construction until destruction and holds its own
 * reference on every object SetObjects gives it. It shows itself either modally or as a child of
 * the frame's window, and Release deletes it at zero after destroying its window.
 */
#include "mfc/ole_property_page.h"

#include "mfc/ole_module.h"

IMPLEMENT_DYNAMIC(COlePropertyPage, CDialog)

void DDP_PostProcessing(CDataExchange*) {}

COlePropertyPage::COlePropertyPage(UINT idDlg, UINT idCaption) : CDialog(idDlg, nullptr), m_idCaption(idCaption) {
    AfxOleLockApp();
}

COlePropertyPage::~COlePropertyPage() {
    ReleaseObjects();
    AfxOleUnlockApp();
}

HRESULT COlePropertyPage::InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPage) {
        *ppv = static_cast<IPropertyPage*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG COlePropertyPage::Release() {
    ULONG n = --m_dwRef;
    if (n == 0) {
        // The count goes back to one during teardown, so an AddRef/Release pair made while the
        // window is destroyed cannot reach zero and delete again.
        ++m_dwRef;
        if (m_hWnd) DestroyWindow();
        delete this;
    }
    return n;
}

void COlePropertyPage::ReleaseObjects() {
    for (IUnknown* o : m_objects) o->Release();
    m_objects.clear();
}

HRESULT COlePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    // A null array is accepted only when the count is zero.
    if (cObjects && !ppUnk) return E_POINTER;
    ReleaseObjects();
    for (ULONG i = 0; i < cObjects; ++i) {
        // Null entries are skipped, so the stored array can be shorter than cObjects.
        if (!ppUnk[i]) continue;
        ppUnk[i]->AddRef();
        m_objects.push_back(ppUnk[i]);
    }
    return S_OK;
}

IUnknown* const* COlePropertyPage::GetObjectArray(ULONG* pnObjects) const {
    if (pnObjects) *pnObjects = (ULONG)m_objects.size();
    return m_objects.data();
}

HRESULT COlePropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) {
    if (bModal) {
        INT_PTR r = DoModal();
        // DoModal's -1 maps to E_FAIL, IDOK to S_OK, and any other result to S_FALSE.
        if (r == -1) return E_FAIL;
        return r == IDOK ? S_OK : S_FALSE;
    }
    // Inside the frame: a child of its window, in the area it gives.
    if (!Create(m_nIDTemplate, CWnd::FromHandle(hWndParent))) return E_FAIL;
    // An empty or inverted rectangle leaves the template's size unchanged.
    if (pRect && pRect->right > pRect->left) MoveWindow(pRect, FALSE);
    ShowWindow(SW_SHOW);
    return S_OK;
}

HRESULT COlePropertyPage::Deactivate() {
    // Only the window goes here; the objects stay held until the next SetObjects call or
    // destruction.
    if (m_hWnd) DestroyWindow();
    return S_OK;
}
