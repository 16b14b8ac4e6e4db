/*
 * Ties window handles to CWnd objects and routes their messages. A per-thread permanent map holds
 * objects attached through Attach, CreateEx's creation hook or SubclassWindow. FromHandle wraps
 * other handles in temporary objects that never destroy their window. Every attached window runs
 * AfxWndProc, which finds the object, records the message for Default, calls its WindowProc and
 * detaches the object after WM_NCDESTROY. WindowProc dispatches WM_COMMAND by ID and notification
 * code, and other messages by number, through the chain of message maps. Anything unhandled falls
 * back to the window's earlier procedure or to DefWindowProcA.
 */
#include "mfc/wnd.h"

#include <cstdio>
#include <unordered_map>

#include "desktop/desktop.h"
#include "mfc/handle_map.h"
#include "mfc/module_state.h"

namespace {

// Window objects of this module, per thread (a window's messages come on its own thread).
thread_local std::unordered_map<HWND, CWnd*> t_permanent;
// Wrappers for handles that no object owns, handed out by FromHandle.
thread_local afx_detail::TemporaryMap<HWND, CWnd> t_temporary;

// The message being dispatched now, for CWnd::Default.
struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// Saved and restored around each dispatch, so a message sent from inside a handler leaves the
// outer message current again when it returns.
thread_local CurrentMessage t_current;

}  // namespace

// ---- run-time classes and the root map ----

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root map has only the terminating entry, with nMessage 0, and no base, so every map walk
    // stops here.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

const CWnd CWnd::wndTop(HWND_TOP);
// wndTop and wndBottom are temporary markers carrying HWND_TOP and HWND_BOTTOM; their destructor
// leaves those values alone.
const CWnd CWnd::wndBottom(HWND_BOTTOM);

CWnd::CWnd() = default;

// Marked temporary so the destructor touches no window.
CWnd::CWnd(HWND marker) : m_hWnd(marker), m_bTemporary(true) {}

CWnd::~CWnd() {
    if (m_bTemporary || !m_hWnd) return;
    // A window subclassed from elsewhere outlives the object and gets its old procedure back. A
    // window created here, or one whose procedure was already AfxWndProc, is destroyed.
    if (m_pfnSuper && !m_bCreatedHere) {
        UnsubclassWindow();
    } else {
        DestroyWindow();
    }
    // If destruction did not reach the detach done on WM_NCDESTROY, the map entry is removed here
    // so no message finds a deleted object.
    if (m_hWnd) Detach();
}

// ---- handle maps ----

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = t_permanent.find(hwnd);
    return it == t_permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    // Before each lookup, wrappers for handles that are no longer windows are dropped.
    t_temporary.ForgetIf([](HWND h) { return !IsWindow(h); });
    // The initializer marks the wrapper temporary, so destroying it never destroys or unsubclasses
    // the window.
    return t_temporary.For(hwnd, [](CWnd& wnd, HWND h) {
        wnd.m_hWnd = h;
        wnd.m_bTemporary = true;
    });
}

CWnd* AfxWndFromHandle(HWND hwnd) { return CWnd::FromHandle(hwnd); }

BOOL CWnd::Attach(HWND hwnd) {
    // Fails for a null handle, for an object already holding a window, or for a handle another
    // object owns. Any temporary wrapper for the handle is dropped, so FromHandle then finds this
    // object.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    t_temporary.Forget(hwnd);
    m_hWnd = hwnd;
    t_permanent[hwnd] = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd) {
        auto it = t_permanent.find(hwnd);
        // Only an entry pointing at this object is erased, so detaching cannot unhook another
        // owner of the same handle.
        if (it != t_permanent.end() && it->second == this) t_permanent.erase(it);
    }
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    m_bCreatedHere = false;
    return hwnd;
}

// ---- the window procedure ----

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A handle with no attached object gets plain default processing.
    if (!wnd) return DefWindowProcA(hwnd, message, wParam, lParam);
    CurrentMessage saved = t_current;
    t_current = CurrentMessage{hwnd, message, wParam, lParam};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current = saved;
    // After the last message the object is detached before PostNcDestroy, which may delete it, and
    // wnd is not used afterwards. The hwnd check skips this when the handler already detached the
    // object or attached another window.
    if (message == WM_NCDESTROY && wnd->m_hWnd == hwnd) {
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

LPCSTR AfxDefaultWndClass() {
    // Classes are process-wide; every module's copy of the class library has its own.
    static const std::string name = [] {
        char buf[64];
        // The lambda runs once, on first use, and the procedure's address in the name keeps each
        // copy's class apart.
        std::snprintf(buf, sizeof buf, "AfxWnd:%p", reinterpret_cast<void*>(&AfxWndProc));
        WNDCLASSA wc{};
        wc.lpfnWndProc = AfxWndProc;
        wc.hInstance = AfxGetInstanceHandle();
        wc.lpszClassName = buf;
        RegisterClassA(&wc);
        return std::string(buf);
    }();
    return name.c_str();
}

void AfxAttachOnCreate(HWND hwnd, void* context) {
    // context is the CWnd that CreateEx passed to HookNextWindowCreate. m_bCreatedHere makes the
    // destructor destroy the window rather than unsubclass it.
    CWnd* wnd = static_cast<CWnd*>(context);
    wnd->Attach(hwnd);
    wnd->m_bCreatedHere = true;
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    if (proc != &AfxWndProc) {
        // A window of another class (a control): its own procedure becomes the default handling.
        wnd->m_pfnSuper = proc;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void*) {
    // Always a child. The rectangle becomes position and size: {10, 20, 110, 70} gives x 10, y 20,
    // width 100 and height 50. The ID travels as the menu handle.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    // An object holds at most one window.
    if (m_hWnd) return FALSE;
    LPCSTR cls = lpszClassName ? lpszClassName : AfxDefaultWndClass();
    HookNextWindowCreate(&AfxAttachOnCreate, this);
    HWND hwnd = CreateWindowExA(dwExStyle, cls, lpszWindowName ? lpszWindowName : "", dwStyle, x, y, nWidth, nHeight,
                                hWndParent, nIDorHMenu, AfxGetInstanceHandle(), lpParam);
    HookNextWindowCreate(nullptr, nullptr);  // a refused creation leaves the hook unused
    if (!hwnd) {
        // A window that the hook attached but whose creation still failed is detached.
        if (m_hWnd) Detach();
        return FALSE;
    }
    // FALSE also when the hook did not attach this object to the new window.
    return m_hWnd == hwnd;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    HWND hwnd = m_hWnd;
    BOOL ok = ::DestroyWindow(hwnd);
    // Detached by WM_NCDESTROY; a window already gone is forgotten here.
    if (m_hWnd == hwnd && !IsWindow(hwnd)) Detach();
    return ok;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // Attach's checks come first, so a window that another object owns is never subclassed again.
    if (!IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window already running AfxWndProc gets no super procedure; otherwise DefWindowProc would
    // call back into AfxWndProc without end.
    m_pfnSuper = old == &AfxWndProc ? nullptr : old;
    m_bCreatedHere = false;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!pParent) return FALSE;
    // A missing control gives a null handle, which IsWindow rejects.
    return SubclassWindow(::GetDlgItem(pParent->m_hWnd, (int)nID));
}

HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    // Restores the saved procedure before detaching. A window with no super procedure keeps
    // AfxWndProc, which gives it DefWindowProcA once it is detached.
    if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    return Detach();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Message maps get the message first; anything they leave unhandled goes to the default
    // procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // WM_COMMAND never reaches the message-number search; only command entries in OnCommand handle
    // it.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            if (pResult) *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
    // Maps are walked from the object's own class toward the root through pfnGetBaseMap, and each
    // entry list ends at nMessage 0. The first match wins, so a derived class's entry hides its
    // base's.
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage; ++e) {
            if (e->nMessage != message) continue;
            LRESULT r = e->pfnDispatch(this, *e, wParam, lParam);
            if (pResult) *pResult = r;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) {
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage; ++e) {
            // Matches the notification code and an inclusive ID range: an entry for IDs 100 to 105
            // catches 103. lParam reaches the handler as 0.
            if (e->nMessage == WM_COMMAND && e->nCode == code && id >= e->nID && id <= e->nLastID) {
                e->pfnDispatch(this, *e, wParam, 0);
                return TRUE;
            }
        }
    }
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed window hands unhandled messages to the procedure it had before.
    if (m_pfnSuper) return CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Replays the message being dispatched now, so it means something only inside a handler.
LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

void CWnd::PostNcDestroy() {}

// ---- default handlers ----

int CWnd::OnCreate(CREATESTRUCTA*) { return (int)Default(); }
// Each default handler just replays its own message to the default procedure.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }

// ---- thin wrappers ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    // A null insert-after means HWND_TOP.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, nFlags);
}
void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT r, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
// The RECT is treated as two POINTs, top-left and bottom-right, and each is converted.
void CWnd::ClientToScreen(LPRECT r) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
void CWnd::ScreenToClient(LPRECT r) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}
DWORD CWnd::GetStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
DWORD CWnd::GetExStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

// Falls back from the given parent, to the focus window, to the window whose message is being
// dispatched. It then climbs past child windows to the first window that is not a child or has no
// parent.
CWnd* CWnd::GetSafeOwner(CWnd* pParent) {
    HWND h = pParent ? pParent->m_hWnd : nullptr;
    if (!h) h = ::GetFocus();
    if (!h && ::IsWindow(t_current.hwnd)) h = t_current.hwnd;
    while (h && (::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) && ::GetParent(h)) h = ::GetParent(h);
    return h ? FromHandle(h) : nullptr;
}
void CWnd::SetWindowText(LPCSTR s) { ::SetWindowTextA(m_hWnd, s); }
int CWnd::GetWindowText(LPSTR buf, int n) const { return ::GetWindowTextA(m_hWnd, buf, n); }
void CWnd::GetWindowText(CString& s) const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, s.GetBufferSetLength(n), n + 1);
    s.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType) {
    // A null caption takes the application's name.
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}
