/*
 * Implements a control's COM side over a CWnd: IDispatch through dispatch maps, one connection
 * point that fires events to advised sinks, in-place activation that creates a child window, and
 * persistence through property exchange objects. The reference count m_dwRef destroys the window
 * and deletes the control at zero. A container must set the client site before activating, since
 * InPlaceActivate queries it for the in-place site. Extents are kept in HIMETRIC and converted to
 * pixels when the window is sized.
 */
#include "mfc/ole_control.h"

#include <strings.h>

#include <cstdarg>

#include "mfc/data_path.h"
#include "mfc/module_state.h"
#include "mfc/ole_module.h"

IMPLEMENT_DYNAMIC(COleControl, CWnd)

BEGIN_MESSAGE_MAP(COleControl, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

const AFX_DISPMAP* COleControl::GetThisDispatchMap() {
    // Only the terminating entry, with a null name, and no base map, so a lookup walk stops here.
    static const AFX_DISPMAP_ENTRY none[] = {{nullptr, 0, nullptr, VT_EMPTY, afxDispProperty, nullptr, nullptr, nullptr}};
    static const AFX_DISPMAP map = {nullptr, none};
    return &map;
}
const AFX_DISPMAP* COleControl::GetDispatchMap() const { return GetThisDispatchMap(); }
const AFX_EVENTMAP* COleControl::GetThisEventMap() {
    static const AFX_EVENTMAP_ENTRY none[] = {{nullptr, 0, nullptr}};
    static const AFX_EVENTMAP map = {nullptr, none};
    return &map;
}
const AFX_EVENTMAP* COleControl::GetEventMap() const { return GetThisEventMap(); }

// The default extent is 100 by 50 pixels, stored as HIMETRIC; the lock taken here is given back in
// the destructor.
COleControl::COleControl()
    : m_cxExtent(AfxPixelsToHimetric(100)), m_cyExtent(AfxPixelsToHimetric(50)) {
    AfxOleLockApp();
}

COleControl::~COleControl() {
    // Sinks and sites are released before the unlock so the control holds no references once the
    // library may unload.
    m_connPt.ReleaseAll();
    ReleaseSites();
    AfxOleUnlockApp();
}

void COleControl::ReleaseSites() {
    if (m_pInPlaceSite) m_pInPlaceSite->Release();
    m_pInPlaceSite = nullptr;
    if (m_pClientSite) m_pClientSite->Release();
    m_pClientSite = nullptr;
}

// ---- what the derived class may override ----
void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}
// Extent first, then the stock properties, both through the same exchange object whether it loads,
// saves or resets.
void COleControl::DoPropExchange(CPropExchange* pPX) {
    ExchangeExtent(pPX);
    ExchangeStockProps(pPX);
}
void COleControl::OnResetState() {
    CResetPropExchange px;
    DoPropExchange(&px);
    InvalidateControl();
}
UINT COleControl::GetUserTypeNameID() { return 0; }
DWORD COleControl::GetMiscStatus() { return 0; }
DWORD COleControl::GetControlFlags() { return clipPaintDC; }
// No property pages by default: the count is zero and the list null, which GetPages and
// OnProperties both accept.
LPCLSID COleControl::GetPropPageIDs(ULONG& cPropPages) {
    cPropPages = 0;
    return nullptr;
}
// Without a type library GetTypeInfoCount reports 0, and GetTypeInfo and GetClassInfo fail with
// this code.
HRESULT COleControl::GetTypeLib(LCID, LPTYPELIB* ppTypeLib) {
    if (ppTypeLib) *ppTypeLib = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
}
BOOL COleControl::OnSetExtent(LPSIZEL) { return TRUE; }
void COleControl::OnBackColorChanged() { InvalidateControl(); }

void COleControl::InitializeIIDs(const IID* piidPrimary, const IID* piidEvents) {
    m_piidPrimary = piidPrimary;
    m_piidEvents = piidEvents;
}

// ---- COM identity and lifetime ----
HRESULT COleControl::InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IUnknown, IDispatch and the primary interface all give the same pointer, so the control has
    // one identity.
    if (riid == IID_IUnknown || riid == IID_IDispatch || (m_piidPrimary && riid == *m_piidPrimary))
        *ppv = static_cast<IDispatch*>(this);
    else if (riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleInPlaceObject) *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IViewObject) *ppv = static_cast<IViewObject*>(this);
    else if (riid == IID_IPersistStreamInit || riid == IID_IPersist) *ppv = static_cast<IPersistStreamInit*>(this);
    else if (riid == IID_IPersistPropertyBag) *ppv = static_cast<IPersistPropertyBag*>(this);
    else if (riid == IID_IConnectionPointContainer) *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IProvideClassInfo) *ppv = static_cast<IProvideClassInfo*>(this);
    else if (riid == IID_ISpecifyPropertyPages) *ppv = static_cast<ISpecifyPropertyPages*>(this);
    else return E_NOINTERFACE;
    // Every successful query adds one reference, which the caller must release.
    AddRef();
    return S_OK;
}

ULONG COleControl::AddRef() { return ++m_dwRef; }

ULONG COleControl::Release() {
    ULONG n = --m_dwRef;
    if (n == 0) {
        // Raising the count back to 1 lets code run by DestroyWindow AddRef and Release without
        // the count reaching zero a second time and deleting twice.
        ++m_dwRef;  // guards against re-entry while the window goes
        if (m_hWnd) DestroyWindow();
        delete this;
    }
    return n;
}

// ---- dispatch ----
const AFX_DISPMAP_ENTRY* COleControl::FindDispEntry(DISPID id, DISPID* resolved) const {
    // Entries with an explicit DISPID use it; entries without one get their 1-based position, but
    // only in the most derived map. For example, the second entry there with DISPID_UNKNOWN
    // answers to id 2, while such entries in base maps are never found.
    bool mostDerived = true;
    for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        int pos = 0;
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e->lpszName; ++e) {
            ++pos;
            DISPID eid = e->lDispID != DISPID_UNKNOWN ? e->lDispID : mostDerived ? pos : DISPID_UNKNOWN;
            if (eid != DISPID_UNKNOWN && (id == eid || (id == DISPID_UNKNOWN && resolved))) {
                if (resolved) *resolved = eid;
                if (id == eid) return e;
            }
        }
        mostDerived = false;
    }
    return nullptr;
}

HRESULT COleControl::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo) return E_POINTER;
    ITypeLib* lib = nullptr;
    *pctinfo = SUCCEEDED(GetTypeLib(0, &lib)) ? 1 : 0;
    if (lib) lib->Release();
    return S_OK;
}

HRESULT COleControl::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    ITypeLib* lib = nullptr;
    HRESULT hr = GetTypeLib(lcid, &lib);
    if (FAILED(hr)) return hr;
    // The library is released after the lookup; the type info handed out holds its own reference.
    hr = m_piidPrimary ? lib->GetTypeInfoOfGuid(*m_piidPrimary, ppTInfo) : TYPE_E_ELEMENTNOTFOUND;
    lib->Release();
    return hr;
}

HRESULT COleControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT cNames, LCID, DISPID* ids) {
    // Every id starts as DISPID_UNKNOWN, and only names[0] is looked up, case-insensitively, using
    // the same numbering as FindDispEntry.
    if (!names || !ids || cNames == 0) return E_INVALIDARG;
    for (UINT i = 0; i < cNames; ++i) ids[i] = DISPID_UNKNOWN;
    BSTR b = SysAllocString(names[0]);
    std::string name = qplatform::AnsiFromBstr(b);
    SysFreeString(b);
    bool mostDerived = true;
    for (const AFX_DISPMAP* map = GetDispatchMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        int pos = 0;
        for (const AFX_DISPMAP_ENTRY* e = map->lpEntries; e->lpszName; ++e) {
            ++pos;
            if (strcasecmp(e->lpszName, name.c_str()) != 0) continue;
            ids[0] = e->lDispID != DISPID_UNKNOWN ? e->lDispID : mostDerived ? pos : DISPID_UNKNOWN;
            // The member id is written even when more names were given, but the call then reports
            // the extra names unknown.
            return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // parameters are passed by position only
        }
        mostDerived = false;
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT COleControl::Invoke(DISPID id, REFIID, LCID, WORD wFlags, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*,
                            UINT* argErr) {
    const AFX_DISPMAP_ENTRY* e = FindDispEntry(id);
    if (!e) return DISP_E_MEMBERNOTFOUND;
    if (result) VariantInit(result);
    if (e->kind == afxDispMethod) {
        // A method entry answers only DISPATCH_METHOD; its dispatcher gets the raw parameters and
        // the result, which may be null.
        if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        return e->pfnCall(this, *e, dp, result, argErr);
    }
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!e->pfnSet) return DISP_E_MEMBERNOTFOUND;
        // A put takes exactly one argument, rgvarg[0].
        if (!dp || dp->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        return e->pfnSet(this, e->vt, &dp->rgvarg[0]);
    }
    if (!(wFlags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (dp && dp->cArgs) return DISP_E_BADPARAMCOUNT;
    // When the caller wants no result the getter writes into scratch, which is cleared so a
    // returned string or object is not leaked.
    VARIANT scratch;
    HRESULT hr = e->pfnGet(this, e->vt, result ? result : &scratch);
    if (!result) VariantClear(&scratch);
    return hr;
}

OLE_COLOR COleControl::GetBackColor() { return m_clrBackColor; }
// Marks the control modified before notifying, so a save requested from the notification sees it
// dirty.
void COleControl::SetBackColor(OLE_COLOR clr) {
    m_clrBackColor = clr;
    SetModifiedFlag();
    OnBackColorChanged();
}

// ---- events ----
HRESULT COleControl::ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // IUnknown is answered with the connection point itself, not the control.
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT COleControl::ConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (!pIID) return E_POINTER;
    *pIID = m_owner->m_piidEvents ? *m_owner->m_piidEvents : IID_NULL;
    return S_OK;
}

HRESULT COleControl::ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (!ppCPC) return E_POINTER;
    *ppCPC = m_owner;
    m_owner->AddRef();
    return S_OK;
}

HRESULT COleControl::ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    IDispatch* disp = nullptr;
    // The sink is asked for the event interface first and for IDispatch only if that fails; the
    // pointer it returns carries the reference the sink list keeps until Unadvise or ReleaseAll.
    if ((!m_owner->m_piidEvents || FAILED(sink->QueryInterface(*m_owner->m_piidEvents, reinterpret_cast<void**>(&disp)))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = m_next++;
    m_sinks.emplace_back(*cookie, disp);
    return S_OK;
}

HRESULT COleControl::ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->first == cookie) {
            IDispatch* d = it->second;
            m_sinks.erase(it);
            // The entry leaves the list before its release, so code run by the release sees the
            // list without it.
            d->Release();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void COleControl::ConnectionPoint::ReleaseAll() {
    // Moving the list out first leaves m_sinks empty while sinks are released, so an Unadvise
    // during a release finds nothing to erase twice.
    auto sinks = std::move(m_sinks);
    for (auto& s : sinks) s.second->Release();
}

HRESULT COleControl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    // Only the control's single event interface has a connection point.
    if (!m_piidEvents || riid != *m_piidEvents) return CONNECT_E_NOCONNECTION;
    *ppCP = &m_connPt;
    AddRef();
    return S_OK;
}

void COleControl::FireEvent(DISPID dispid, const BYTE* pbParams, ...) {
    // pbParams is a string of one-byte VT codes, one per variadic argument in order; null means no
    // arguments.
    const char* types = reinterpret_cast<const char*>(pbParams ? pbParams : reinterpret_cast<const BYTE*>(""));
    size_t n = strlen(types);
    std::vector<VARIANT> args(n);
    va_list ap;
    va_start(ap, pbParams);
    for (size_t i = 0; i < n; ++i) {
        // DISPPARAMS lists arguments last first, so the first type fills the last slot: for two
        // types the first argument lands in args[1].
        VARIANT& v = args[n - 1 - i];  // last argument first
        VariantInit(&v);
        v.vt = (VARTYPE)(BYTE)types[i];
        switch (v.vt) {
            // Short and bool arguments arrive promoted to int through the variadic list, so they
            // are read as int and narrowed.
            case VT_I2: v.iVal = (SHORT)va_arg(ap, int); break;
            case VT_I4: v.lVal = (LONG)va_arg(ap, long); break;
            case VT_BOOL: v.boolVal = va_arg(ap, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
            case VT_R8: v.dblVal = va_arg(ap, double); break;
            case VT_BSTR: v.bstrVal = qplatform::BstrFromAnsi(va_arg(ap, const char*)); break;
            case VT_COLOR: v.ulVal = (ULONG)va_arg(ap, unsigned long); break;
            default: v.vt = VT_EMPTY; break;
        }
    }
    va_end(ap);
    // A handler may advise or unadvise while the event runs: fire to a copy.
    auto sinks = m_connPt.m_sinks;
    for (auto& s : sinks) s.second->AddRef();
    AddRef();
    for (auto& s : sinks) {
        DISPPARAMS dp{args.data(), nullptr, (UINT)n, 0};
        s.second->Invoke(dispid, IID_NULL, 0, DISPATCH_METHOD, &dp, nullptr, nullptr, nullptr);
        s.second->Release();
    }
    // Frees the strings BstrFromAnsi allocated.
    for (VARIANT& v : args) VariantClear(&v);
    Release();
}

void COleControl::InternalSetReadyState(long lNewReadyState) {
    // An unchanged state fires no event.
    if (m_lReadyState == lNewReadyState) return;
    m_lReadyState = lNewReadyState;
    FireEvent(DISPID_READYSTATECHANGE, EVENT_PARAM(VTS_I4), lNewReadyState);
}

HRESULT COleControl::GetClassInfo(ITypeInfo** ppTI) {
    if (!ppTI) return E_POINTER;
    *ppTI = nullptr;
    CLSID clsid;
    ITypeLib* lib = nullptr;
    HRESULT hr = GetClassID(&clsid);
    // The type info is looked up by the control's class id rather than by its primary dispatch
    // interface.
    if (SUCCEEDED(hr)) hr = GetTypeLib(0, &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(clsid, ppTI);
    lib->Release();
    return hr;
}

HRESULT COleControl::GetPages(CAUUID* pPages) {
    if (!pPages) return E_POINTER;
    ULONG n = 0;
    LPCLSID ids = GetPropPageIDs(n);
    pPages->cElems = n;
    // At least one GUID is allocated so the allocator is never asked for zero bytes; the caller
    // frees pElems with CoTaskMemFree.
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * (n ? n : 1)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < n; ++i) pPages->pElems[i] = ids[i];
    return S_OK;
}

BOOL COleControl::OnProperties(LPMSG, HWND hWndParent, LPCRECT) {
    ULONG n = 0;
    LPCLSID pages = GetPropPageIDs(n);
    // The frame is given the control's IDispatch pointer, the same identity QueryInterface
    // returns.
    IUnknown* self = static_cast<IDispatch*>(this);
    return SUCCEEDED(OleCreatePropertyFrame(hWndParent, 0, 0, nullptr, 1, &self, n, pages, 0, 0, nullptr));
}

BOOL COleControl::OnEdit(LPMSG, HWND hWndParent, LPCRECT lpRect) { return SUCCEEDED(InPlaceActivate(hWndParent, lpRect)); }

// ---- the object, in-place activation, drawing ----
HRESULT COleControl::SetClientSite(IOleClientSite* site) {
    // The new site is AddRef'd before the old sites go, so passing the current site again does not
    // free it; the in-place site is dropped as well.
    if (site) site->AddRef();
    ReleaseSites();
    m_pClientSite = site;
    return S_OK;
}

HRESULT COleControl::GetClientSite(IOleClientSite** ppClientSite) {
    if (!ppClientSite) return E_POINTER;
    *ppClientSite = m_pClientSite;
    if (m_pClientSite) m_pClientSite->AddRef();
    return S_OK;
}

HRESULT COleControl::Close(DWORD dwSaveOption) {
    if (m_bInPlaceActive) InPlaceDeactivate();
    // Saving asks the client site and happens only when the control is modified and has a site.
    if (dwSaveOption == OLECLOSE_SAVEIFDIRTY && m_bModified && m_pClientSite) m_pClientSite->SaveObject();
    return S_OK;
}

HRESULT COleControl::DoVerb(LONG iVerb, LPMSG msg, IOleClientSite*, LONG, HWND hwndParent, LPCRECT rect) {
    switch (iVerb) {
        // The primary verb goes through OnEdit, which by default activates in place.
        case OLEIVERB_PRIMARY: return OnEdit(msg, hwndParent, rect) ? S_OK : E_FAIL;
        case OLEIVERB_SHOW:
        case OLEIVERB_OPEN:
        case OLEIVERB_UIACTIVATE:
        case OLEIVERB_INPLACEACTIVATE: return InPlaceActivate(hwndParent, rect);
        case OLEIVERB_HIDE:
            if (m_hWnd) ShowWindow(SW_HIDE);
            return S_OK;
        case OLEIVERB_PROPERTIES: return OnProperties(msg, hwndParent, rect) ? S_OK : E_FAIL;
        // Unlisted verbs are not errors: the success code OLEOBJ_S_INVALIDVERB is returned.
        default: return OLEOBJ_S_INVALIDVERB;
    }
}

HRESULT COleControl::InPlaceActivate(HWND, LPCRECT lprcPosRect) {
    // Already active: the window is shown again and no second window is made.
    if (m_bInPlaceActive) {
        if (m_hWnd) ShowWindow(SW_SHOW);
        return S_OK;
    }
    if (!m_pClientSite) return E_UNEXPECTED;
    IOleInPlaceSite* site = nullptr;
    if (FAILED(m_pClientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site)))) return E_NOINTERFACE;
    HWND parent = nullptr;
    // The site must say S_OK to activation and give a non-null parent window; on any failure its
    // reference is dropped.
    if (site->CanInPlaceActivate() != S_OK || FAILED(site->GetWindow(&parent)) || !parent) {
        site->Release();
        return E_FAIL;
    }
    m_pInPlaceSite = site;
    site->OnInPlaceActivate();
    if (lprcPosRect) m_rcPos = *lprcPosRect;
    else SetRect(&m_rcPos, 0, 0, AfxHimetricToPixels(m_cxExtent), AfxHimetricToPixels(m_cyExtent));
    if (!CreateEx(0, AfxDefaultWndClass(), "", WS_CHILD | WS_VISIBLE, m_rcPos.left, m_rcPos.top,
                  m_rcPos.right - m_rcPos.left, m_rcPos.bottom - m_rcPos.top, parent, nullptr)) {
        // Undoes the OnInPlaceActivate above, so the site sees a balanced activate and deactivate.
        site->OnInPlaceDeactivate();
        site->Release();
        m_pInPlaceSite = nullptr;
        return E_FAIL;  // the control's OnCreate refused its window
    }
    m_bInPlaceActive = TRUE;
    // The extent follows the window actually created, so GetExtent reports the size the site
    // chose.
    m_cxExtent = AfxPixelsToHimetric(m_rcPos.right - m_rcPos.left);
    m_cyExtent = AfxPixelsToHimetric(m_rcPos.bottom - m_rcPos.top);
    return S_OK;
}

HRESULT COleControl::InPlaceDeactivate() {
    if (!m_bInPlaceActive) return S_OK;
    // The flag drops before the window is destroyed, so a nested call during destruction returns
    // at once.
    m_bInPlaceActive = FALSE;
    if (m_hWnd) DestroyWindow();
    if (m_pInPlaceSite) {
        IOleInPlaceSite* site = m_pInPlaceSite;
        // The member is cleared before the site is called, so a re-entrant ReleaseSites cannot
        // release it a second time.
        m_pInPlaceSite = nullptr;
        site->OnInPlaceDeactivate();
        site->Release();
    }
    return S_OK;
}

HRESULT COleControl::GetWindow(HWND* phwnd) {
    if (!phwnd) return E_POINTER;
    *phwnd = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

// Only the position rectangle is used; the clip rectangle is ignored.
HRESULT COleControl::SetObjectRects(LPCRECT pos, LPCRECT) {
    if (!pos) return E_POINTER;
    m_rcPos = *pos;
    m_cxExtent = AfxPixelsToHimetric(pos->right - pos->left);
    m_cyExtent = AfxPixelsToHimetric(pos->bottom - pos->top);
    if (m_hWnd) MoveWindow(pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
    return S_OK;
}

HRESULT COleControl::SetExtent(DWORD aspect, SIZEL* psizel) {
    if (!psizel) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    // A derived class can refuse a size by returning FALSE from OnSetExtent; the extent then stays
    // as it was.
    if (!OnSetExtent(psizel)) return E_FAIL;
    m_cxExtent = psizel->cx;
    m_cyExtent = psizel->cy;
    return S_OK;
}

HRESULT COleControl::GetExtent(DWORD aspect, SIZEL* psizel) {
    if (!psizel) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    psizel->cx = m_cxExtent;
    psizel->cy = m_cyExtent;
    return S_OK;
}

BOOL COleControl::SetControlSize(int cx, int cy) {
    SIZEL size{AfxPixelsToHimetric(cx), AfxPixelsToHimetric(cy)};
    if (!OnSetExtent(&size)) return FALSE;
    if (m_bInPlaceActive && m_pInPlaceSite) {
        // The new rectangle keeps the top-left corner: a control at (10,20) asking for 50 by 30
        // requests (10,20,60,50).
        RECT r{m_rcPos.left, m_rcPos.top, m_rcPos.left + cx, m_rcPos.top + cy};
        if (FAILED(m_pInPlaceSite->OnPosRectChange(&r))) return FALSE;
        // The site answers with SetObjectRects; one that only agreed gets the size anyway.
        if (m_rcPos.right - m_rcPos.left != cx || m_rcPos.bottom - m_rcPos.top != cy) SetObjectRects(&r, &r);
        return TRUE;
    }
    // Not active: only the stored extent changes, converted from pixels to HIMETRIC.
    m_cxExtent = size.cx;
    m_cyExtent = size.cy;
    return TRUE;
}

BOOL COleControl::GetControlSize(int* pcx, int* pcy) {
    if (pcx) *pcx = AfxHimetricToPixels(m_cxExtent);
    if (pcy) *pcy = AfxHimetricToPixels(m_cyExtent);
    return TRUE;
}

void COleControl::InvalidateControl(LPCRECT lpRect, BOOL bErase) {
    if (m_hWnd) ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void COleControl::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The client rectangle is passed both as the bounds and as the invalid area.
    OnDraw(&dc, rc, rc);
}

HRESULT COleControl::Draw(DWORD aspect, LONG, void*, void*, HDC, HDC hdcDraw, LPCRECT bounds, LPCRECT,
                          BOOL (*)(ULONG_PTR), ULONG_PTR) {
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    if (!hdcDraw || !bounds) return E_INVALIDARG;
    CDC dc;
    // The container's DC is attached only for the call and detached before dc goes out of scope,
    // so the container keeps its DC.
    dc.Attach(hdcDraw);
    CRect rc(*bounds);
    OnDraw(&dc, rc, rc);
    dc.Detach();
    return S_OK;
}

// No ambient properties are read from the container; callers always see FALSE.
BOOL COleControl::GetAmbientProperty(DISPID, VARTYPE, void*) { return FALSE; }

// ---- persistence ----
BOOL COleControl::ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault, BOOL bConvert) {
    return pPX->ExchangeVersion(m_dwVersionLoaded, dwVersionDefault, bConvert);
}

BOOL COleControl::ExchangeExtent(CPropExchange* pPX) {
    long cx = m_cxExtent, cy = m_cyExtent;
    long dcx = cx, dcy = cy;
    BOOL ok = PX_Long(pPX, "_ExtentX", cx, dcx) && PX_Long(pPX, "_ExtentY", cy, dcy);
    // The current extent is the default, and negative loaded values are ignored, so a bad stream
    // cannot give a negative size.
    if (pPX->IsLoading() && cx >= 0 && cy >= 0) {
        m_cxExtent = (LONG)cx;
        m_cyExtent = (LONG)cy;
    }
    return ok;
}

void COleControl::ExchangeStockProps(CPropExchange* pPX) {
    // Which stock properties the dispatch map offers; only those are exchanged.
    long mask = FindDispEntry(DISPID_BACKCOLOR) ? 1 : 0;
    long stored = mask;
    // The stored mask is exchanged, but which properties follow is decided by the current dispatch
    // map's mask, not the stored one.
    PX_Long(pPX, "_StockProps", stored, mask);
    if (mask & 1) PX_Color(pPX, "BackColor", m_clrBackColor, 0x80000005);
}

HRESULT COleControl::InitNew() {
    // A new control gets its reset state and starts unmodified.
    OnResetState();
    m_bModified = FALSE;
    return S_OK;
}

HRESULT COleControl::Load(IPropertyBag* bag, IErrorLog* log) {
    if (!bag) return E_POINTER;
    // TRUE makes the exchange load from the bag; errors go to the optional log.
    CPropbagPropExchange px(bag, log, TRUE);
    DoPropExchange(&px);
    m_bModified = FALSE;
    InvalidateControl();
    return S_OK;
}

HRESULT COleControl::Save(IPropertyBag* bag, BOOL fClearDirty, BOOL) {
    if (!bag) return E_POINTER;
    CPropbagPropExchange px(bag, nullptr, FALSE);
    DoPropExchange(&px);
    // The dirty flag is cleared only when the caller asks.
    if (fClearDirty) m_bModified = FALSE;
    return S_OK;
}

HRESULT COleControl::Load(IStream* stm) {
    if (!stm) return E_POINTER;
    std::string bytes;
    char chunk[4096];
    ULONG got = 0;
    // Reads 4096-byte chunks until a short read: 10000 bytes come as 4096, 4096 and 1808; exactly
    // 8192 needs a third read that returns 0.
    do {
        if (FAILED(stm->Read(chunk, sizeof chunk, &got))) return STG_E_READFAULT;
        bytes.append(chunk, got);
        // A stream longer than kMaxBytes is refused before anything is parsed.
        if (bytes.size() > CBlobPropExchange::kMaxBytes) return E_FAIL;
    } while (got == sizeof chunk);
    CBlobPropExchange px;
    // DoPropExchange runs only after the whole blob parsed, so a damaged stream changes no
    // property.
    if (!px.Parse(bytes)) return E_FAIL;  // nothing of a damaged stream is taken
    DoPropExchange(&px);
    m_bModified = FALSE;
    InvalidateControl();
    return S_OK;
}

HRESULT COleControl::Save(IStream* stm, BOOL fClearDirty) {
    if (!stm) return E_POINTER;
    CBlobPropExchange px;
    px.StartSaving();
    DoPropExchange(&px);
    std::string bytes = px.Bytes();
    HRESULT hr = stm->Write(bytes.data(), (ULONG)bytes.size(), nullptr);
    // The dirty flag is cleared only when the write succeeded and the caller asked.
    if (SUCCEEDED(hr) && fClearDirty) m_bModified = FALSE;
    return hr;
}

BOOL COleControl::Load(LPCSTR pszPath, CDataPathProperty& prop) {
    // The property is tied to this control and closed before the new path is opened.
    prop.SetControl(this);
    prop.Close();
    return prop.Open(pszPath);
}
