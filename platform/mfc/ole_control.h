// COleControl: the class library's ActiveX control. One object answers for its
// interfaces (dispatch through its dispatch map, events through one connection point,
// persistence through a property bag or a stream, in-place activation in a child
// window of the site's window, drawing on request) and calls the derived class's
// OnDraw, DoPropExchange and the rest.
#pragma once

#include <atomic>
#include <vector>

#include "com/olectl.h"
#include "mfc/dc.h"
#include "mfc/dispatch_map.h"
#include "mfc/ole_factory.h"
#include "mfc/prop_exchange.h"
#include "mfc/wnd.h"

class CDataPathProperty;

// Control flags (GetControlFlags).
#define clipPaintDC 0x0002
// Verb names of the message map's ON_OLEVERB lines; the verbs themselves are wired in.
#define AFX_IDS_VERB_EDIT 0xF100
#define AFX_IDS_VERB_PROPERTIES 0xF101
#define ON_OLEVERB(idsVerbName, memberFxn)

// User type name and misc status of the control class.
#define DECLARE_OLECTLTYPE(class_name) \
    UINT GetUserTypeNameID() override; \
    DWORD GetMiscStatus() override;
#define IMPLEMENT_OLECTLTYPE(class_name, idsUserTypeName, dwOleMisc) \
    UINT class_name::GetUserTypeNameID() { return idsUserTypeName; } \
    DWORD class_name::GetMiscStatus() { return dwOleMisc; }

// The type library the class's type information comes from (LoadRegTypeLib).
#define DECLARE_OLETYPELIB(class_name) HRESULT GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib) override;
#define IMPLEMENT_OLETYPELIB(class_name, tlid, wVerMajor, wVerMinor)  \
    HRESULT class_name::GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib) { \
        return LoadRegTypeLib(tlid, wVerMajor, wVerMinor, lcid, ppTypeLib); \
    }

// The property pages the control names.
#define DECLARE_PROPPAGEIDS(class_name) LPCLSID GetPropPageIDs(ULONG& cPropPages) override;
#define BEGIN_PROPPAGEIDS(class_name, count)                \
    LPCLSID class_name::GetPropPageIDs(ULONG& cPropPages) { \
        static CLSID _pages[count];                         \
        int _n = 0;
#define PROPPAGEID(clsid) _pages[_n++] = (clsid);
#define END_PROPPAGEIDS(class_name) \
    cPropPages = (ULONG)_n;         \
    return _pages;                  \
    }

class COleControl : public CWnd,
                    public CComObjectBase,
                    public IDispatch,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IViewObject,
                    public IPersistStreamInit,
                    public IPersistPropertyBag,
                    public IConnectionPointContainer,
                    public IProvideClassInfo,
                    public ISpecifyPropertyPages {
    DECLARE_DYNAMIC(COleControl)
public:
    COleControl();
    ~COleControl() override;

    // ---- what the derived class provides ----
    virtual void OnDraw(CDC* pDC, const CRect& rcBounds, const CRect& rcInvalid);
    virtual void DoPropExchange(CPropExchange* pPX);
    virtual void OnResetState();
    HRESULT GetClassID(LPCLSID pclsid) override = 0;  // IMPLEMENT_OLECREATE_EX
    virtual UINT GetUserTypeNameID();
    virtual DWORD GetMiscStatus();
    virtual DWORD GetControlFlags();
    virtual LPCLSID GetPropPageIDs(ULONG& cPropPages);
    virtual HRESULT GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib);
    virtual const AFX_DISPMAP* GetDispatchMap() const;
    static const AFX_DISPMAP* GetThisDispatchMap();
    virtual const AFX_EVENTMAP* GetEventMap() const;
    static const AFX_EVENTMAP* GetThisEventMap();
    // The site is asked before the extent changes; FALSE refuses.
    virtual BOOL OnSetExtent(LPSIZEL lpSizeL);
    virtual void OnBackColorChanged();
    // The Properties verb: the pages of GetPropPageIDs, shown through the desktop.
    virtual BOOL OnProperties(LPMSG lpMsg, HWND hWndParent, LPCRECT lpRect);
    // The Edit (primary) verb: in-place activation.
    virtual BOOL OnEdit(LPMSG lpMsg, HWND hWndParent, LPCRECT lpRect);

    // ---- services for the derived class ----
    void InitializeIIDs(const IID* piidPrimary, const IID* piidEvents);
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }
    BOOL ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert = TRUE);
    BOOL ExchangeExtent(CPropExchange* pPX);
    void ExchangeStockProps(CPropExchange* pPX);
    // Fires an event to every advised sink; pbParams is a VTS_ list and the
    // arguments follow it (VTS_I2 and VTS_BOOL as int, VTS_I4 as long, VTS_BSTR as LPCSTR).
    void FireEvent(DISPID dispid, const BYTE* pbParams, ...);
    void InternalSetReadyState(long lNewReadyState);
    long GetReadyState() const { return m_lReadyState; }
    // Redraw: the window's area (null: all of it) when there is a window.
    void InvalidateControl(LPCRECT lpRect = nullptr, BOOL bErase = TRUE);
    // Asks the site for a new size in pixels; FALSE when it refuses.
    BOOL SetControlSize(int cx, int cy);
    BOOL GetControlSize(int* pcx, int* pcy);
    // Attaches the property to this control and starts its download (closing one in progress).
    BOOL Load(LPCSTR pszPath, CDataPathProperty& dataPathProp);
    BOOL GetAmbientProperty(DISPID dwDispid, VARTYPE vtProp, void* pvProp);
    IOleClientSite* GetClientSite() { return m_pClientSite; }
    BOOL IsInPlaceActive() const { return m_bInPlaceActive; }

    OLE_COLOR GetBackColor();
    void SetBackColor(OLE_COLOR clr);

    // ---- COM ----
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return InternalQueryInterface(riid, ppv); }
    ULONG AddRef() override;
    ULONG Release() override;
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // IOleObject
    HRESULT SetClientSite(IOleClientSite* pClientSite) override;
    HRESULT GetClientSite(IOleClientSite** ppClientSite) override;
    HRESULT Close(DWORD dwSaveOption) override;
    HRESULT DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                   LPCRECT lprcPosRect) override;
    HRESULT GetUserClassID(CLSID* pClsid) override { return GetClassID(pClsid); }
    HRESULT SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
    HRESULT GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
    // IOleInPlaceObject
    HRESULT GetWindow(HWND* phwnd) override;
    HRESULT InPlaceDeactivate() override;
    HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
    // IViewObject
    HRESULT Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect, void* ptd, HDC hdcTargetDev, HDC hdcDraw,
                 LPCRECT lprcBounds, LPCRECT lprcWBounds, BOOL (*pfnContinue)(ULONG_PTR), ULONG_PTR dwContinue) override;
    // IPersistStreamInit and IPersistPropertyBag
    HRESULT IsDirty() override { return m_bModified ? S_OK : S_FALSE; }
    HRESULT Load(IStream* pStm) override;
    HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
    HRESULT Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;
    // IConnectionPointContainer, IProvideClassInfo, ISpecifyPropertyPages
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    HRESULT GetClassInfo(ITypeInfo** ppTI) override;
    HRESULT GetPages(CAUUID* pPages) override;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    long m_lReadyState = READYSTATE_UNINITIALIZED;
    OLE_COLOR m_clrBackColor = 0x80000005;  // the window colour of the system
    DWORD m_dwVersionLoaded = 0;

private:
    class ConnectionPoint final : public IConnectionPoint {
    public:
        explicit ConnectionPoint(COleControl* owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override { return m_owner->AddRef(); }
        ULONG Release() override { return m_owner->Release(); }
        HRESULT GetConnectionInterface(IID* pIID) override;
        HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
        HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
        HRESULT Unadvise(DWORD dwCookie) override;
        void ReleaseAll();

        COleControl* m_owner;
        std::vector<std::pair<DWORD, IDispatch*>> m_sinks;
        DWORD m_next = 1;
    };

    const AFX_DISPMAP_ENTRY* FindDispEntry(DISPID id, DISPID* pResolved = nullptr) const;
    HRESULT InPlaceActivate(HWND hwndParent, LPCRECT lprcPosRect);
    void ReleaseSites();

    std::atomic<ULONG> m_dwRef{0};
    IOleClientSite* m_pClientSite = nullptr;
    IOleInPlaceSite* m_pInPlaceSite = nullptr;
    BOOL m_bInPlaceActive = FALSE;
    BOOL m_bModified = FALSE;
    RECT m_rcPos{0, 0, 0, 0};
    LONG m_cxExtent, m_cyExtent;  // HIMETRIC
    const IID* m_piidPrimary = nullptr;
    const IID* m_piidEvents = nullptr;
    ConnectionPoint m_connPt{this};
};

// The extent's pixels (96 per inch) and HIMETRIC.
inline LONG AfxPixelsToHimetric(LONG px) { return MulDivRound(px, QUELIX_HIMETRIC_PER_INCH, QUELIX_PIXELS_PER_INCH); }
inline LONG AfxHimetricToPixels(LONG hm) { return MulDivRound(hm, QUELIX_PIXELS_PER_INCH, QUELIX_HIMETRIC_PER_INCH); }
