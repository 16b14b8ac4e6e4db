// Message maps: a static table per class, chained to the base class's table.
// Each entry carries a small dispatcher generated for the handler it names, so a
// handler with the wrong signature does not compile.
#pragma once

#include "mfc/geometry.h"
#include "win/win.h"

class CWnd;
class CDC;
struct AFX_MSGMAP_ENTRY;

using AFX_DISPATCH = LRESULT (*)(CWnd* target, const AFX_MSGMAP_ENTRY& entry, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the table
    UINT nCode;     // WM_COMMAND entries: the notification code
    UINT nID;       // WM_COMMAND entries: first command id
    UINT nLastID;   // WM_COMMAND entries: last command id
    AFX_DISPATCH pfnDispatch;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg

// Notification code of a menu command (and of a button click).
#define CN_COMMAND 0

// Temporary wrappers for handles handed to handlers (valid during the call).
CWnd* AfxWndFromHandle(HWND hwnd);
CDC* AfxDCFromHandle(HDC hdc);

namespace afx_detail {

template <class T>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};

template <auto Pmf>
auto* Self(CWnd* wnd) {
    return static_cast<typename MemberOf<decltype(Pmf)>::Class*>(wnd);
}

inline CPoint PointOf(LPARAM lp) { return CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); }

template <auto Pmf>
LRESULT Message(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM lp) {
    return (Self<Pmf>(w)->*Pmf)(wp, lp);
}
template <auto Pmf>
LRESULT Void(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM, LPARAM) {
    (Self<Pmf>(w)->*Pmf)();
    return 0;
}
template <auto Pmf>
LRESULT CommandRange(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM) {
    (Self<Pmf>(w)->*Pmf)((UINT)LOWORD(wp));
    return 0;
}
template <auto Pmf>
LRESULT Timer(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM) {
    (Self<Pmf>(w)->*Pmf)(wp);
    return 0;
}
template <auto Pmf>
LRESULT Mouse(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM lp) {
    (Self<Pmf>(w)->*Pmf)((UINT)wp, PointOf(lp));
    return 0;
}
template <auto Pmf>
LRESULT Size(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM lp) {
    (Self<Pmf>(w)->*Pmf)((UINT)wp, (int)LOWORD(lp), (int)HIWORD(lp));
    return 0;
}
template <auto Pmf>
LRESULT EraseBkgnd(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM) {
    return (Self<Pmf>(w)->*Pmf)(AfxDCFromHandle((HDC)wp));
}
template <auto Pmf>
LRESULT ContextMenu(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM lp) {
    (Self<Pmf>(w)->*Pmf)(AfxWndFromHandle((HWND)wp), PointOf(lp));
    return 0;
}
template <auto Pmf>
LRESULT Create(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM, LPARAM lp) {
    return (LRESULT)(Self<Pmf>(w)->*Pmf)((CREATESTRUCTA*)lp);
}
template <auto Pmf>
LRESULT ShowWindow(CWnd* w, const AFX_MSGMAP_ENTRY&, WPARAM wp, LPARAM lp) {
    (Self<Pmf>(w)->*Pmf)((BOOL)wp, (UINT)lp);
    return 0;
}

}  // namespace afx_detail

// In the class declaration.
#define DECLARE_MESSAGE_MAP()                     \
protected:                                        \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// In the class's source file.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                               \
    {0, 0, 0, 0, nullptr}};                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                 \
    }

#define AFX_ENTRY(msg, code, id, last, kind, memberFxn) \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(last), &afx_detail::kind<&ThisClass::memberFxn>},

// LRESULT OnX(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) AFX_ENTRY(message, 0, 0, 0, Message, memberFxn)
// void OnX()
#define ON_COMMAND(id, memberFxn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, id, Void, memberFxn)
// void OnX(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) AFX_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, CommandRange, memberFxn)
// int OnCreate(LPCREATESTRUCT): -1 refuses the window
#define ON_WM_CREATE() AFX_ENTRY(WM_CREATE, 0, 0, 0, Create, OnCreate)
#define ON_WM_DESTROY() AFX_ENTRY(WM_DESTROY, 0, 0, 0, Void, OnDestroy)
#define ON_WM_PAINT() AFX_ENTRY(WM_PAINT, 0, 0, 0, Void, OnPaint)
// void OnTimer(UINT nIDEvent)
#define ON_WM_TIMER() AFX_ENTRY(WM_TIMER, 0, 0, 0, Timer, OnTimer)
// BOOL OnEraseBkgnd(CDC*)
#define ON_WM_ERASEBKGND() AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0, EraseBkgnd, OnEraseBkgnd)
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE() AFX_ENTRY(WM_SIZE, 0, 0, 0, Size, OnSize)
// void OnX(UINT nFlags, CPoint point)
#define ON_WM_LBUTTONDOWN() AFX_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, Mouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ENTRY(WM_LBUTTONUP, 0, 0, 0, Mouse, OnLButtonUp)
#define ON_WM_RBUTTONDOWN() AFX_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, Mouse, OnRButtonDown)
#define ON_WM_MOUSEMOVE() AFX_ENTRY(WM_MOUSEMOVE, 0, 0, 0, Mouse, OnMouseMove)
// void OnContextMenu(CWnd* pWnd, CPoint screenPoint)
#define ON_WM_CONTEXTMENU() AFX_ENTRY(WM_CONTEXTMENU, 0, 0, 0, ContextMenu, OnContextMenu)
// void OnShowWindow(BOOL bShow, UINT nStatus)
#define ON_WM_SHOWWINDOW() AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, ShowWindow, OnShowWindow)
