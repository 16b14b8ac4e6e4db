// Window objects: classes, creation and destruction, the window tree, window data,
// text, focus and visibility. Geometry is in geometry.cpp, the default window
// procedure in default_proc.cpp.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "win/internal.h"
#include "win/paint_seam.h"

namespace qplatform::detail {

namespace {

// A registered class. The copy of the caller's WNDCLASSA has its class-name pointer cleared, so
// the lowered copy in name is the only class name kept; atom is the value RegisterClassA returned
// for it.
struct ClassInfo {
    WNDCLASSA wc{};
    std::string name;
    UINT atom = 0;
};

// The process-wide window table, reached only through T(). Handles map to owned Window objects.
// top_level holds windows that are not children, newest first, and classes is searched linearly by
// lowered name. The mutex is recursive, so a thread that holds it can take it again.
struct Table {
    std::recursive_mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    std::vector<HWND> top_level;
    std::vector<ClassInfo> classes;
    // Grows by 4 per created window and is never reused. For example, the first window is 0x10000
    // and the second 0x10004, so a larger handle always means a later window.
    uintptr_t next_handle = 0x10000;
    UINT next_atom = 0xC000;
};

Table& T() {
    static Table* table = new Table;  // never destroyed: windows may outlive static teardown
    return *table;
}

// A null pointer gives an empty string. Each byte goes through unsigned char before tolower,
// because passing a negative char to tolower is undefined. For example, "MyButton" becomes
// "mybutton".
std::string Lower(const char* s) {
    std::string out(s ? s : "");
    for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// The registered class of that name (case does not matter); classes.end(), with
// ERROR_CANNOT_FIND_WND_CLASS as the last error, when there is none.
std::vector<ClassInfo>::iterator LookUpClassLocked(LPCSTR className) {
    const std::string name = Lower(className);
    auto& cs = T().classes;
    auto it = std::find_if(cs.begin(), cs.end(), [&](const ClassInfo& c) { return c.name == name; });
    if (it == cs.end()) SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return it;
}

// The create hook, its context and the focus are kept per thread. A hook set on one thread never
// fires for a window that another thread creates, and each thread has its own focus.
thread_local WindowCreateHook t_create_hook = nullptr;
thread_local void* t_create_context = nullptr;
thread_local HWND t_focus = nullptr;

}  // namespace

// Erases every copy of h, and does nothing when h is absent.
void RemoveFromList(std::vector<HWND>& list, HWND h) {
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Only a child whose parent is still in the table lives in that parent's children. Owned top-level
// windows, and children whose parent is gone, use top_level.
std::vector<HWND>& SiblingsLocked(Window* w) {
    if ((w->style & WS_CHILD) && w->parent) {
        if (Window* p = FindWindowLocked(w->parent)) return p->children;
    }
    return T().top_level;
}

std::recursive_mutex& TableLock() { return T().lock; }

// The caller must hold the table lock. It leaves the last error alone; LookUpWindowLocked is the
// variant that sets ERROR_INVALID_WINDOW_HANDLE.
Window* FindWindowLocked(HWND hwnd) {
    auto it = T().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == T().windows.end() ? nullptr : it->second.get();
}

Window* LookUpWindowLocked(HWND hwnd) {
    Window* w = FindWindowLocked(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Takes the lock itself, so it can be called without holding it.
bool CheckWindow(HWND hwnd) {
    TableGuard lock;
    return LookUpWindowLocked(hwnd) != nullptr;
}

std::vector<HWND>& TopLevelWindowsLocked() { return T().top_level; }

// The unordered map has no order, so every window is scanned. The result is the smallest matching
// handle, which is the earliest-created match, or null when none matches.
HWND FirstWindowLocked(bool (*pred)(const Window&, void*), void* context) {
    // Handles grow with creation, so the first created is the smallest.
    uintptr_t first = UINTPTR_MAX;
    for (auto& [key, w] : T().windows)
        if (key < first && pred(*w, context)) first = key;
    return first == UINTPTR_MAX ? nullptr : reinterpret_cast<HWND>(first);
}

// Reads the current procedure, which SetWindowLongPtrA with GWLP_WNDPROC may have replaced since
// creation.
WNDPROC WindowProcOf(HWND hwnd) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    return w ? w->proc : nullptr;
}

}  // namespace qplatform::detail

using namespace qplatform::detail;

// Only the last call before a window is created counts. A later call replaces an earlier hook that
// has not yet fired, and a null hook turns it off.
void HookNextWindowCreate(WindowCreateHook hook, void* context) {
    t_create_hook = hook;
    t_create_context = context;
}

// Names are compared lowered, so "Btn" and "BTN" clash and the second registration fails with
// ERROR_CLASS_ALREADY_EXISTS. The call returns the atom, or 0 on failure.
UINT RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TableGuard lock;
    std::string name = Lower(wc->lpszClassName);
    for (auto& c : T().classes)
        if (c.name == name) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    ClassInfo info;
    info.wc = *wc;
    info.name = name;
    info.atom = T().next_atom++;
    info.wc.lpszClassName = nullptr;  // the caller's text need not outlive the call
    T().classes.push_back(info);
    return info.atom;
}

// The instance is ignored. Windows already created keep the class name and procedure they copied,
// so they go on working after their class is removed.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    TableGuard lock;
    auto it = LookUpClassLocked(className);
    if (it == T().classes.end()) return FALSE;
    T().classes.erase(it);
    return TRUE;
}

// The window is built and linked into the table under the lock, and the lock is released before
// the hook and the creation messages run. After that it sends WM_NCCREATE, WM_CREATE, WM_SIZE and
// WM_MOVE in turn, then shows the window if WS_VISIBLE was asked for.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                     LPVOID param) {
    HWND hwnd;
    {
        TableGuard lock;
        auto cls = LookUpClassLocked(className);
        if (cls == T().classes.end()) return nullptr;
        // A child needs a parent; an owner must exist.
        Window* parent_window = (parent || (style & WS_CHILD)) ? LookUpWindowLocked(parent) : nullptr;
        // A null parent never matches a table handle. So a WS_CHILD window without a parent fails
        // here with ERROR_INVALID_WINDOW_HANDLE.
        if ((parent || (style & WS_CHILD)) && !parent_window) return nullptr;
        // CW_USEDEFAULT in x also resets y, and in width also resets height. For example,
        // (CW_USEDEFAULT, 50) becomes (0, 0).
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
        x = WindowCoordinate(x);
        y = WindowCoordinate(y);
        width = WindowExtent(width);
        height = WindowExtent(height);
        auto w = std::make_unique<Window>();
        hwnd = reinterpret_cast<HWND>(T().next_handle);
        T().next_handle += 4;
        w->handle = hwnd;
        w->thread = GetCurrentThreadId();
        w->class_name = cls->name;
        w->proc = cls->wc.lpfnWndProc;
        w->parent = parent;
        w->style = style & ~WS_VISIBLE;  // shown below, after WM_CREATE
        w->ex_style = exStyle;
        w->rect = RECT{x, y, x + width, y + height};
        // Only a child takes menuOrId as its control id; a top-level window's id is 0.
        w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menuOrId) : 0;
        w->instance = instance;
        w->text = windowName ? windowName : "";
        auto& siblings = (style & WS_CHILD) ? parent_window->children : T().top_level;
        // New siblings go first. Therefore GW_CHILD gives the most recently created child, and
        // GW_HWNDNEXT walks toward older siblings.
        siblings.insert(siblings.begin(), hwnd);
        T().windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(w));
    }
    CurrentQueue();  // a thread with windows has a queue

    // The hook is cleared before it is called, so a window created inside the hook does not get it
    // a second time.
    if (WindowCreateHook hook = t_create_hook) {
        void* ctx = t_create_context;
        t_create_hook = nullptr;
        t_create_context = nullptr;
        hook(hwnd, ctx);
    }

    // The rectangle fields carry the clipped values, while name, class and param are passed
    // through as given.
    CREATESTRUCTA cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // The procedure rejects creation by returning 0 from WM_NCCREATE or -1 from WM_CREATE. In
    // either case the half-made window is destroyed and null returned.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A procedure may have destroyed the window during WM_CREATE itself.
    if (!IsWindow(hwnd)) return nullptr;
    // MAKELPARAM keeps the low 16 bits of each value. For example, width 300 and height 200 pack
    // as 0x00C8012C.
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// The window gets WM_DESTROY before its children are torn down, and WM_NCDESTROY only after all of
// them are gone. Its own table entry is erased last. The child list is copied first because the
// destruction changes it.
void DestroyTree(HWND hwnd) {
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        TableGuard lock;
        if (Window* w = FindWindowLocked(hwnd)) children = w->children;
    }
    for (HWND c : children)
        if (IsWindow(c)) {
            {
                TableGuard lock;
                // The flag makes a DestroyWindow call on this child during its destruction
                // messages return TRUE at once, instead of starting a second teardown.
                if (Window* cw = FindWindowLocked(c)) cw->destroying = true;
            }
            DestroyTree(c);
        }
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    // Timers, the paint hook's record and the focus are dropped while the handle is still valid,
    // before the entry is erased.
    RemoveTimersOfWindow(hwnd);
    if (auto gone = qplatform::GetPaintSeam().window_destroyed) gone(hwnd);
    if (t_focus == hwnd) t_focus = nullptr;
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    if (!w) return;
    RemoveFromList(SiblingsLocked(w), hwnd);
    RemoveFromList(T().top_level, hwnd);
    // Owned top-level windows lose their owner.
    for (auto& [key, other] : T().windows)
        if (!(other->style & WS_CHILD) && other->parent == hwnd) other->parent = nullptr;
    T().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace

// Only the creating thread may destroy a window. A second call while destruction is under way
// returns TRUE. Hiding first lets ShowWindow repaint the parent's uncovered area and drop the
// focus.
BOOL DestroyWindow(HWND hwnd) {
    {
        TableGuard lock;
        Window* w = LookUpWindowLocked(hwnd);
        if (!w) return FALSE;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_INVALID_FUNCTION);  // only the owning thread destroys a window
            return FALSE;
        }
        if (w->destroying) return TRUE;
        w->destroying = true;
    }
    if (IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_HIDE);
    DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    TableGuard lock;
    return FindWindowLocked(hwnd) != nullptr;
}

// True only when this window and every parent up to the first non-child carry WS_VISIBLE. A child
// whose parent is gone counts as hidden.
BOOL IsWindowVisible(HWND hwnd) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    while (w) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!(w->style & WS_CHILD)) return TRUE;
        w = FindWindowLocked(w->parent);
    }
    return FALSE;
}

// Follows parent links only through WS_CHILD windows, so an owner is never a parent here. If A
// holds child B and B holds child C, then IsChild(A, C) is TRUE.
BOOL IsChild(HWND parent, HWND hwnd) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = FindWindowLocked(w->parent);
    }
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    return w ? w->parent : nullptr;
}

// A stale handle sets ERROR_INVALID_WINDOW_HANDLE. Next and previous follow the sibling list,
// which is ordered newest first.
HWND GetWindow(HWND hwnd, UINT cmd) {
    TableGuard lock;
    Window* w = LookUpWindowLocked(hwnd);
    if (!w) return nullptr;
    switch (cmd) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_OWNER:
        return (w->style & WS_CHILD) ? nullptr : w->parent;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        auto& sib = SiblingsLocked(w);
        auto it = std::find(sib.begin(), sib.end(), hwnd);
        if (it == sib.end()) return nullptr;
        if (cmd == GW_HWNDNEXT) return (it + 1 == sib.end()) ? nullptr : *(it + 1);
        return it == sib.begin() ? nullptr : *(it - 1);
    }
    default:
        return nullptr;
    }
}

int GetDlgCtrlID(HWND hwnd) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    return w ? static_cast<int>(w->id) : 0;
}

// Searches direct children only. When ids repeat, the most recently created child wins.
HWND GetDlgItem(HWND parent, int id) {
    TableGuard lock;
    Window* p = FindWindowLocked(parent);
    if (!p) return nullptr;
    for (HWND c : p->children)
        if (Window* cw = FindWindowLocked(c); cw && cw->id == id) return c;
    return nullptr;
}

// Both a stale handle and an unknown index return 0, so 0 can also be a genuine stored value.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    TableGuard lock;
    Window* w = LookUpWindowLocked(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->ex_style);
    case GWLP_USERDATA: return w->user_data;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

// Returns the previous value. Changing GWL_STYLE here moves no window between sibling lists and
// sends no message.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    TableGuard lock;
    Window* w = LookUpWindowLocked(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_ID: old = w->id; w->id = value; break;
    case GWL_STYLE: old = w->style; w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: old = w->ex_style; w->ex_style = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: old = w->user_data; w->user_data = value; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    return old;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    if (!w) return 0;
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->thread;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Copies the lowered class name, truncated to fit. For example, bufferMax 4 with "button" yields
// "but" and returns 3.
int GetClassNameA(HWND hwnd, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    TableGuard lock;
    Window* w = LookUpWindowLocked(hwnd);
    if (!w) return 0;
    size_t n = std::min(w->class_name.size(), (size_t)bufferMax - 1);
    std::memcpy(buffer, w->class_name.data(), n);
    buffer[n] = '\0';
    return (int)n;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) { return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Returns whether the window was disabled before. Disabling the focused window clears the focus
// before WM_ENABLE is sent.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    BOOL wasDisabled;
    {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    if (!enable && t_focus == hwnd) SetFocus(nullptr);
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    TableGuard lock;
    Window* w = FindWindowLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// The focus is updated before either message is sent, so GetFocus inside WM_KILLFOCUS already
// returns the new window. A null hwnd just clears the focus.
HWND SetFocus(HWND hwnd) {
    if (hwnd && !CheckWindow(hwnd)) return nullptr;
    HWND old = t_focus;
    if (old == hwnd) return old;
    t_focus = hwnd;
    if (old && IsWindow(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

// A focused window that has since been destroyed reads as no focus.
HWND GetFocus() { return (t_focus && IsWindow(t_focus)) ? t_focus : nullptr; }

// WM_SHOWWINDOW goes out before the style bit changes, and the handle is looked up again afterward
// because the procedure may have destroyed the window. Returns whether the window was visible
// before.
BOOL ShowWindow(HWND hwnd, int cmd) {
    bool was, now = (cmd != SW_HIDE);
    {
        TableGuard lock;
        Window* w = LookUpWindowLocked(hwnd);
        if (!w) return FALSE;
        was = (w->style & WS_VISIBLE) != 0;
    }
    if (was == now) return was ? TRUE : FALSE;
    SendMessageA(hwnd, WM_SHOWWINDOW, now ? TRUE : FALSE, 0);
    {
        TableGuard lock;
        Window* w = FindWindowLocked(hwnd);
        if (!w) return was ? TRUE : FALSE;
        if (now) w->style |= WS_VISIBLE;
        else w->style &= ~WS_VISIBLE;
    }
    if (now) {
        // Showing repaints the whole window. Hiding a child repaints the part of its parent it
        // covered, which is converted from screen to parent-client coordinates.
        InvalidateRect(hwnd, nullptr, TRUE);
    } else {
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD)) {
            RECT r;
            GetWindowRect(hwnd, &r);
            POINT tl{r.left, r.top}, br{r.right, r.bottom};
            ScreenToClient(parent, &tl);
            ScreenToClient(parent, &br);
            RECT pr{tl.x, tl.y, br.x, br.y};
            InvalidateRect(parent, &pr, TRUE);
        }
        // Hiding drops the focus when this window or any of its descendants held it.
        if (t_focus == hwnd || (t_focus && IsChild(hwnd, t_focus))) t_focus = nullptr;
    }
    return was ? TRUE : FALSE;
}
