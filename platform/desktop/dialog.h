// Dialogs and their controls: dialog windows made from a module's dialog resources,
// with edit, button and static (text or icon) controls, tab order and focus,
// modeless or modal.
#pragma once

#include <string>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/resources.h"
#include "gdi/gdi.h"
#include "win/win.h"

typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// dialog styles
#define DS_SYSMODAL 0x02L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_SETFOREGROUND 0x200L
// edit styles
#define ES_LEFT 0x0000L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
// button styles
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
// static styles
#define SS_LEFT 0x00000000L
#define SS_ICON 0x00000003L  // the text names the module's icon ("#1")
#define SS_TYPEMASK 0x0000001FL

#define IDC_STATIC (-1)

// control messages
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#define WM_NEXTDLGCTL 0x0028
#define DM_GETDEFID (WM_USER + 0)

// Creates a dialog from resource `name` (MAKEINTRESOURCE id) of the module, hidden
// unless its template says visible; WM_INITDIALOG goes to proc (may be NULL) with param.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
// Creates, shows and runs the dialog modally; returns the EndDialog result, -1 on failure.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param);
// Ends a dialog: hides it and, for a modal one, ends its loop with the result.
BOOL EndDialog(HWND dialog, INT_PTR result);
BOOL IsDialogEnded(HWND dialog, INT_PTR* result);
// Next (or previous) control of the tab order after `control`.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferMax);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
#define CreateDialogParam CreateDialogParamA
#define DialogBoxParam DialogBoxParamA
// Draws the icon with its top-left at (x, y), at its own size.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
#define GetDlgItemText GetDlgItemTextA
#define SetDlgItemText SetDlgItemTextA

// The default window procedure of dialog windows (what a subclassing dialog object
// falls back to).
LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

namespace qplatform {
// Runs a modal loop for a dialog already shown, until EndDialog; returns its result.
// The desktop decides what happens meanwhile (the headless one plays the queued script).
INT_PTR RunModalDialog(HWND dialog);
// Presses a dialog's button as a click would; Enter's IDOK and Escape's IDCANCEL
// reach a dialog without such a button too.
void PressDialogButton(HWND dialog, int id);
// Where an edit control's caret is: the end of its selection it moves (EM_GETSEL gives
// the selection's start and end, not which of them it is).
size_t EditCaret(HWND edit);
// Whether the window is a dialog made by CreateDialogParamA.
bool IsDialogWindow(HWND hwnd);
// The font a dialog's texts are drawn in, which its units were taken from: its
// template's, or the system font; null for a window that is no dialog. The dialog owns it.
HFONT DialogFont(HWND dialog);
// The controls of a dialog in tab order (the template's order).
std::vector<HWND> DialogControls(HWND dialog);
// The controls of a dialog in tab order, one line each: `static "text"`,
// `icon 1 32x32`, `edit 201 "text" password`, `button 1 "OK" default`; hidden
// controls are left out.
std::string DescribeDialog(HWND dialog);
}  // namespace qplatform
