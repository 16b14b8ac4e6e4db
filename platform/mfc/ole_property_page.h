// A property page: a dialog from a template, created through its class factory and
// shown modally by the property frame for the objects it is given.
#pragma once

#include <atomic>
#include <vector>

#include "com/olectl.h"
#include "mfc/dialog.h"
#include "mfc/ole_factory.h"

// Writes the page's exchanged values to the objects; a page without properties
// exchanges nothing.
void DDP_PostProcessing(CDataExchange* pDX);

class COlePropertyPage : public CDialog, public CComObjectBase, public IPropertyPage {
    DECLARE_DYNAMIC(COlePropertyPage)
public:
    COlePropertyPage(UINT idDlg, UINT idCaption);
    ~COlePropertyPage() override;

    virtual HRESULT GetClassID(LPCLSID pclsid) = 0;  // IMPLEMENT_OLECREATE_EX
    UINT GetCaptionID() const { return m_idCaption; }
    // The objects the page was given (not AddRef'd for the caller).
    IUnknown* const* GetObjectArray(ULONG* pnObjects) const;

    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return InternalQueryInterface(riid, ppv); }
    ULONG AddRef() override { return ++m_dwRef; }
    ULONG Release() override;
    HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    HRESULT Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
    HRESULT Deactivate() override;
    HRESULT Apply() override { return S_OK; }

private:
    void ReleaseObjects();
    std::atomic<ULONG> m_dwRef{0};
    UINT m_idCaption;
    std::vector<IUnknown*> m_objects;
};
