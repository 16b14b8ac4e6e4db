/*
 * GDI wrappers. Drawing objects and DCs own their handles through Attach and Detach. Temporary
 * wrappers come from per-thread maps, and each one nulls its handle when destroyed so that nothing
 * it wraps is deleted. The paint and client DCs pair BeginPaint with EndPaint, and GetDC with
 * ReleaseDC, over their lifetimes.
 */
#include "mfc/dc.h"

#include "mfc/cstring.h"
#include "mfc/handle_map.h"
#include "mfc/wnd.h"

using afx_detail::AttachHandle;
using afx_detail::DetachHandle;
using afx_detail::TemporaryMap;

namespace {

// The temporary drawing object of a handle, one map per kind of object.
template <class T>
T* TemporaryFor(HGDIOBJ h) {
    // There is one map per thread and per wrapper type, so temporaries of different kinds never
    // share an entry; the lambda is how the map puts the handle into a wrapper.
    thread_local TemporaryMap<HGDIOBJ, T> temps;
    return temps.For(h, [](T& object, HGDIOBJ handle) { object.m_hObject = handle; });
}

}  // namespace

// ---- drawing objects ----

BOOL CGdiObject::Attach(HGDIOBJ h) { return AttachHandle(m_hObject, h); }

HGDIOBJ CGdiObject::Detach() { return DetachHandle(m_hObject); }

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // Detaching first makes the wrapper forget the handle before it is deleted, so the
    // destructor's own DeleteObject finds nothing left.
    return ::DeleteObject(Detach());
}

// Temporary wrappers must not delete what they wrap.
struct CTempBitmap : CBitmap {
    // Clearing the handle before the base destructor runs makes CGdiObject's DeleteObject return
    // early, so the wrapped object survives.
    ~CTempBitmap() override { m_hObject = nullptr; }
};
struct CTempPen : CPen {
    ~CTempPen() override { m_hObject = nullptr; }
};
struct CTempBrush : CBrush {
    ~CTempBrush() override { m_hObject = nullptr; }
};
struct CTempFont : CFont {
    ~CTempFont() override { m_hObject = nullptr; }
};

CBitmap* CBitmap::FromHandle(HBITMAP h) { return TemporaryFor<CTempBitmap>(h); }
CPen* CPen::FromHandle(HPEN h) { return TemporaryFor<CTempPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return TemporaryFor<CTempBrush>(h); }
CFont* CFont::FromHandle(HFONT h) { return TemporaryFor<CTempFont>(h); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

// ---- device contexts ----

CDC::~CDC() {
    // Only a DC this object created is deleted here; attached DCs, such as paint or client DCs,
    // are left to their owners.
    if (m_bOwned && m_hDC) ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC hdc) {
    struct CTempDC : CDC {
        ~CTempDC() override { m_hDC = nullptr; }
    };
    thread_local TemporaryMap<HDC, CTempDC> temps;
    return temps.For(hdc, [](CTempDC& dc, HDC h) { dc.m_hDC = h; });
}

CDC* AfxDCFromHandle(HDC hdc) { return CDC::FromHandle(hdc); }

BOOL CDC::Attach(HDC hdc) { return AttachHandle(m_hDC, hdc); }

HDC CDC::Detach() {
    // Detaching hands ownership out, so the destructor will not delete the handle.
    m_bOwned = false;
    return DetachHandle(m_hDC);
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    // Fails when a DC is already attached rather than dropping it.
    if (m_hDC) return FALSE;
    m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    m_bOwned = m_hDC != nullptr;
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_bOwned = false;
    return ok;
}

CBitmap* CDC::SelectObject(CBitmap* p) {
    // The previously selected object comes back as a temporary wrapper, which the caller can
    // select again to restore the DC.
    return CBitmap::FromHandle((HBITMAP)::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
CPen* CDC::SelectObject(CPen* p) { return CPen::FromHandle((HPEN)::SelectObject(m_hDC, p ? p->m_hObject : nullptr)); }
CBrush* CDC::SelectObject(CBrush* p) {
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* p) {
    return CFont::FromHandle((HFONT)::SelectObject(m_hDC, p ? p->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ old = ::SelectObject(m_hDC, ::GetStockObject(nIndex));
    // The previous object is wrapped through the brush map regardless of its real kind and
    // returned as a CGdiObject.
    return old ? TemporaryFor<CTempBrush>(old) : nullptr;
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}

BOOL CDC::TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &s);
    return CSize(s.cx, s.cy);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // Detaching after EndPaint keeps the destructor from deleting the paint DC.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

CDC* CWnd::GetDC() {
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc) return nullptr;
    // The caller owns the returned heap object and gives it back through ReleaseDC, which detaches
    // the handle, releases it and deletes the object.
    CDC* dc = new CDC;
    dc->Attach(hdc);
    return dc;
}

int CWnd::ReleaseDC(CDC* pDC) {
    if (!pDC) return 0;
    int r = ::ReleaseDC(m_hWnd, pDC->Detach());
    delete pDC;
    return r;
}
