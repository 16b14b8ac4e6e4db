/*
 * Keeps menus in a process-wide table of handles guarded by one recursive mutex. Each menu is a
 * list of items, and a popup item refers to another handle in the same table. AppendMenuA and
 * LoadMenuA fill menus in, and queries find items by position or by command through nested popups.
 * TrackPopupMenu asks the installed desktop for the chosen command and reports it to the owner.
 * The mutex is recursive because locking functions call one another, as DestroyMenu does on its
 * popups.
 */
#include "desktop/menu.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "desktop/desktop.h"

namespace {

struct Item {
    UINT flags = 0;
    UINT id = 0;
    std::string text;  // ANSI code page
    HMENU popup = nullptr;
};

struct Menu {
    std::vector<Item> items;
};

struct Menus {
    std::recursive_mutex mutex;
    std::unordered_map<HMENU, Menu> menus;
    // Handles start at 0x20000 and step by 8; next only grows, so a destroyed handle is not handed
    // out again.
    uintptr_t next = 0x20000;
};

Menus& M() {
    // Allocated and never deleted, so the table stays usable while static objects are destroyed.
    static Menus* m = new Menus;
    return *m;
}

// Callers hold the mutex; the pointer stays valid until that menu is erased.
Menu* Find(HMENU h) {
    auto it = M().menus.find(h);
    return it == M().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    HMENU h = reinterpret_cast<HMENU>(M().next);
    M().next += 8;
    // operator[] inserts an empty menu under the new handle.
    M().menus[h];
    return h;
}

// The item named by command (searching popups) or by position.
Item* Locate(HMENU h, UINT idOrPosition, UINT flags) {
    Menu* m = Find(h);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) return idOrPosition < m->items.size() ? &m->items[idOrPosition] : nullptr;
    // By command, popups are searched depth-first in item order, so the first match wins; popup
    // items themselves never match an id.
    for (Item& it : m->items) {
        if (it.popup) {
            if (Item* inner = Locate(it.popup, idOrPosition, flags)) return inner;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == idOrPosition) {
            return &it;
        }
    }
    return nullptr;
}

void Describe(HMENU h, int depth, std::string* out) {
    Menu* m = Find(h);
    if (!m) return;
    for (const Item& it : m->items) {
        // Each level indents two spaces: a popup "File" holding command 100 "Open" gives "File >"
        // then "  Open 100".
        out->append((size_t)depth * 2, ' ');
        if (it.flags & MF_SEPARATOR) {
            out->append("-");
        } else if (it.popup) {
            out->append(it.text + " >");
        } else {
            out->append(it.text + " " + std::to_string(it.id));
            if (it.flags & MF_CHECKED) out->append(" [x]");
            if (it.flags & (MF_GRAYED | MF_DISABLED)) out->append(" (disabled)");
        }
        out->push_back('\n');
        if (it.popup) Describe(it.popup, depth + 1, out);
    }
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Menu* m = Find(menu);
    if (!m) return FALSE;
    // Popup handles are gathered before the erase, because m points into the map; each popup is
    // then destroyed in turn, re-entering the recursive mutex.
    std::vector<HMENU> popups;
    for (const Item& it : m->items)
        if (it.popup) popups.push_back(it.popup);
    M().menus.erase(menu);
    for (HMENU p : popups) DestroyMenu(p);
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Menu* m = Find(menu);
    if (!m) return FALSE;
    Item it;
    // Only these five flags are stored; MF_BYPOSITION, MF_END and any others are dropped.
    it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_POPUP) {
        it.popup = reinterpret_cast<HMENU>(idOrPopup);
        // A popup must be a live menu other than this one; otherwise nothing is appended.
        if (!Find(it.popup) || it.popup == menu) return FALSE;
    } else {
        it.id = (UINT)idOrPopup;
    }
    if (text && !(flags & MF_SEPARATOR)) it.text = text;
    m->items.push_back(std::move(it));
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Menu* m = Find(menu);
    // Gives null for a bad position and for an item that is not a popup.
    if (!m || position < 0 || (size_t)position >= m->items.size()) return nullptr;
    return m->items[(size_t)position].popup;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Menu* m = Find(menu);
    return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Menu* m = Find(menu);
    // A popup item has no command id and gives (UINT)-1, as an out-of-range position does.
    if (!m || position < 0 || (size_t)position >= m->items.size() || m->items[(size_t)position].popup)
        return (UINT)-1;
    return m->items[(size_t)position].id;
}

DWORD CheckMenuItem(HMENU menu, UINT idOrPosition, UINT flags) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Item* it = Locate(menu, idOrPosition, flags);
    if (!it) return (DWORD)-1;
    DWORD previous = it->flags & MF_CHECKED;
    // Only the MF_CHECKED bit of flags is applied; the old MF_CHECKED bit is returned, or
    // (DWORD)-1 when no item is found.
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT GetMenuState(HMENU menu, UINT idOrPosition, UINT flags) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Item* it = Locate(menu, idOrPosition, flags);
    if (!it) return (UINT)-1;
    // For a popup, the low byte holds its flags and the bits above hold its item count: 3 items
    // and no flags give 0x300.
    if (it->popup) return (it->flags & 0xFF) | ((UINT)GetMenuItemCount(it->popup) << 8);
    return it->flags;
}

int GetMenuStringA(HMENU menu, UINT idOrPosition, LPSTR buffer, int bufferMax, UINT flags) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Item* it = Locate(menu, idOrPosition, flags);
    if (!it) return 0;
    // Without a buffer the text length is returned. Otherwise at most bufferMax-1 bytes are copied
    // and NUL-terminated: "Open" into 3 bytes gives "Op" and returns 2.
    if (!buffer || bufferMax <= 0) return (int)it->text.size();
    int n = std::min((int)it->text.size(), bufferMax - 1);
    it->text.copy(buffer, (size_t)n);
    buffer[n] = '\0';
    return n;
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
    // Only integer resource ids are looked up; a named resource gives null.
    if (!IS_INTRESOURCE(name)) return nullptr;
    const qplatform::MenuResource* res =
        qplatform::FindMenuResource(instance, (UINT)reinterpret_cast<ULONG_PTR>(name));
    if (!res) return nullptr;
    HMENU top = CreateMenu();
    // Walk the flat list: a popup opens a level, MF_END closes the current one.
    std::vector<HMENU> stack{top};
    // The walk stops once the stack empties, so items after the outermost MF_END are ignored.
    for (size_t i = 0; i < res->count && !stack.empty(); ++i) {
        const qplatform::MenuItemResource& r = res->items[i];
        // Resource texts are UTF-8 and are stored in the ANSI code page.
        std::string text = qplatform::AnsiFromUtf8(r.text);
        HMENU level = stack.back();
        if (r.flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            AppendMenuA(level, (r.flags & ~MF_END) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
            // A popup with MF_END closes its own level before the popup's level opens. The popup's
            // last item then closes past both, emptying the stack when the popup is at the top.
            if (r.flags & MF_END) stack.pop_back();
            stack.push_back(sub);
        } else {
            AppendMenuA(level, r.flags & ~MF_END, r.id, text.c_str());
            if (r.flags & MF_END) stack.pop_back();
        }
    }
    return top;
}

namespace qplatform {

std::string DescribeMenu(HMENU menu) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    std::string out;
    Describe(menu, 0, &out);
    return out;
}

bool MenuHasCommand(HMENU menu, UINT id) {
    std::lock_guard<std::recursive_mutex> lock(M().mutex);
    Item* it = Locate(menu, id, MF_BYCOMMAND);
    // A grayed or disabled item counts as missing.
    return it && !(it->flags & (MF_GRAYED | MF_DISABLED));
}

}  // namespace qplatform

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // An unknown menu gives -1 here and fails before the desktop is asked.
    if (GetMenuItemCount(menu) < 0) return FALSE;
    UINT chosen = qplatform::GetDesktop().TrackPopupMenu(menu, flags, POINT{x, y}, owner);
    // With TPM_RETURNCMD the command (0 when dismissed) is returned and nothing is posted.
    // Otherwise a chosen command is posted to the owner as WM_COMMAND unless TPM_NONOTIFY is set,
    // and TRUE is returned even when nothing was chosen.
    if (flags & TPM_RETURNCMD) return (BOOL)chosen;
    if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}
