/*
 * Wraps a menu handle in CMenu, which either owns the menu (loaded, created or attached) and
 * destroys it, or is a per-thread temporary from FromHandle that never destroys it.
 */
#include "mfc/menu.h"

#include "mfc/handle_map.h"
#include "mfc/module_state.h"
#include "mfc/wnd.h"

CMenu::~CMenu() {
    // A temporary's handle belongs to another menu, so destroying it here would free a menu still
    // in use.
    if (!m_bTemporary) DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    thread_local afx_detail::TemporaryMap<HMENU, CMenu> temps;
    // The lambda reruns on every call, so a reused handle value gets its handle and temporary flag
    // set afresh; a null handle returns null without making an object.
    return temps.For(hMenu, [](CMenu& menu, HMENU h) {
        menu.m_hMenu = h;
        menu.m_bTemporary = true;
    });
}

BOOL CMenu::Attach(HMENU hMenu) { return afx_detail::AttachHandle(m_hMenu, hMenu); }

HMENU CMenu::Detach() { return afx_detail::DetachHandle(m_hMenu); }

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return Attach(::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource)));
}

BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

// Detach clears m_hMenu before the destroy, so the object is empty afterwards even when
// ::DestroyMenu fails.
BOOL CMenu::DestroyMenu() {
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // A null buffer asks only for the length without the terminator; the second call passes n + 1
    // so all n characters and the terminator fit.
    int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    ::GetMenuStringA(m_hMenu, nIDItem, rString.GetBufferSetLength(n), n + 1, nFlags);
    rString.ReleaseBuffer();
    return rString.GetLength();
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
