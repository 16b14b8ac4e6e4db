// Menus: menu objects with items, popups, separators and check marks, loaded from a
// module's menu resources; a tracked popup menu is answered by the desktop.
#pragma once

#include "desktop/resources.h"
#include "win/win.h"

#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_STRING 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_END 0x00000080L
#define MF_SEPARATOR 0x00000800L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_LEFTALIGN 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its popups
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);            // -1 for a stale handle
UINT GetMenuItemID(HMENU menu, int position);  // (UINT)-1 for popups and bad positions
// By command, popups are searched too. Returns the previous check state, (DWORD)-1 when no item has the id.
DWORD CheckMenuItem(HMENU menu, UINT idOrPosition, UINT flags);
// The item's MF_ flags, (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags);
int GetMenuStringA(HMENU menu, UINT idOrPosition, LPSTR buffer, int bufferMax, UINT flags);
// A menu from resource `name` (MAKEINTRESOURCE id) of the module; NULL when absent.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
// Shows a popup menu at a screen point. The choice goes to the owner as WM_COMMAND
// (posted), or is the result with TPM_RETURNCMD; 0 when dismissed.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
#define AppendMenu AppendMenuA
#define LoadMenu LoadMenuA
#define GetMenuString GetMenuStringA

namespace qplatform {
// The items of a menu in order, one line each, popups indented below their text:
// "Show 32774", "Black 32773 [x]", "-" for a separator, "Color >" for a popup.
std::string DescribeMenu(HMENU menu);
// Whether the id names an enabled command item of the menu or its popups.
bool MenuHasCommand(HMENU menu, UINT id);
}  // namespace qplatform
