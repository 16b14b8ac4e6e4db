/*
 * Builds dialog boxes from dialog resources and runs them modally through the installed Desktop.
 * It registers window procedures for the dialog and for its edit, button and static controls, and
 * sizes the dialog and each control in dialog units of the template's font. Per-window state sits
 * in three process-wide maps keyed by HWND (dialogs, edit lines, static icons), all guarded by one
 * mutex; each is erased on WM_NCDESTROY. CreateDialogParamA records the dialog procedure, which
 * DefDlgProcA consults first for every message. EndDialog only marks the dialog ended and hides
 * it; DialogBoxParamA destroys the window after RunModalDialog returns.
 */
#include "desktop/dialog.h"

#include <strings.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "desktop/desktop.h"
#include "desktop/edit_line.h"
#include "gdi/gdi.h"

namespace {

constexpr char kDialogClass[] = "#32770";

// proc is consulted by DefDlgProcA; ended and result are set by EndDialog, read by IsDialogEnded
// and reset by RunModalDialog.
struct DialogState {
    DLGPROC proc = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HFONT font = nullptr;  // the template's, owned; null: the system font
};

// The mutex and the maps are heap objects that are never destroyed, so they are still alive for
// windows destroyed late in static teardown.
std::mutex& Mutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::unordered_map<HWND, DialogState>& States() {
    static auto* s = new std::unordered_map<HWND, DialogState>;
    return *s;
}

// Gives null until CreateDialogParamA stores the state, so messages sent while the dialog window
// itself is being created get only default handling.
DLGPROC ProcOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : it->second.proc;
}

// ---- controls ----

struct EditState {
    qplatform::EditLine line;
    // The character that stands in for each typed character; 0 means the text is not hidden.
    char password = 0;
};
std::unordered_map<HWND, EditState>& Edits() {
    static auto* e = new std::unordered_map<HWND, EditState>;
    return *e;
}

// The buffer holds one extra byte for the terminator, which is then trimmed off.
std::string TextOf(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string s((size_t)n + 1, '\0');
    GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize((size_t)n);
    return s;
}

// Changes an edit's line; its window text follows when the change made another.
template <typename Change>
void EditChange(HWND hwnd, Change change) {
    // The change runs under the lock, and the window text is set after unlocking. The edit's own
    // WM_SETTEXT handler is bypassed, so the line is not reloaded from text it just produced.
    // Caret-only moves leave the window text alone.
    std::string before, after;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        qplatform::EditLine& line = Edits()[hwnd].line;
        before = line.Text();
        change(line);
        after = line.Text();
    }
    if (after != before) DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(after.c_str()));
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        const std::string text = TextOf(hwnd);
        std::lock_guard<std::mutex> lock(Mutex());
        EditState& st = Edits()[hwnd];
        st.line.SetText(text);
        // An ES_PASSWORD style starts the edit with '*' as its password character.
        if (GetWindowLongPtrA(hwnd, GWL_STYLE) & ES_PASSWORD) st.password = '*';
        return 0;
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> lock(Mutex());
        Edits().erase(hwnd);
        break;
    }
    case WM_SETTEXT: {
        // Text set from outside is stored first, and the line is then reloaded from what was
        // stored.
        LRESULT done = DefWindowProcA(hwnd, msg, wp, lp);
        const std::string text = TextOf(hwnd);
        std::lock_guard<std::mutex> lock(Mutex());
        Edits()[hwnd].line.SetText(text);
        return done;
    }
    case WM_CHAR: {
        // Backspace, Ctrl+A and bytes from 0x20 up, including high bytes, are handled; other
        // control characters are ignored, and every WM_CHAR returns 0.
        const auto ch = (unsigned char)wp;
        if (ch == '\b') EditChange(hwnd, [](qplatform::EditLine& l) { l.DeleteBack(); });
        else if (ch == 0x01) EditChange(hwnd, [](qplatform::EditLine& l) { l.SelectAll(); });  // Ctrl+A
        else if (ch >= 0x20) EditChange(hwnd, [ch](qplatform::EditLine& l) { l.Replace(std::string(1, (char)ch)); });
        return 0;
    }
    case WM_KEYDOWN: {
        // GetKeyState is negative while Shift is down, and Shift extends the selection instead of
        // collapsing it.
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        using Move = qplatform::EditLine::Move;
        switch (wp) {
        case VK_LEFT: EditChange(hwnd, [shift](qplatform::EditLine& l) { l.MoveCaret(Move::Left, shift); }); break;
        case VK_RIGHT: EditChange(hwnd, [shift](qplatform::EditLine& l) { l.MoveCaret(Move::Right, shift); }); break;
        case VK_HOME: EditChange(hwnd, [shift](qplatform::EditLine& l) { l.MoveCaret(Move::Home, shift); }); break;
        case VK_END: EditChange(hwnd, [shift](qplatform::EditLine& l) { l.MoveCaret(Move::End, shift); }); break;
        case VK_DELETE: EditChange(hwnd, [](qplatform::EditLine& l) { l.DeleteForward(); }); break;
        default: break;
        }
        return 0;
    }
    case EM_REPLACESEL: {
        // A null lParam replaces the selection with nothing, which deletes it.
        const std::string text = lp ? reinterpret_cast<const char*>(lp) : "";
        EditChange(hwnd, [&text](qplatform::EditLine& l) { l.Replace(text); });
        return 0;
    }
    case EM_SETSEL:
        // -1 as the start takes the selection away; as the end, it is the text's end.
        EditChange(hwnd, [wp, lp](qplatform::EditLine& l) {
            // EM_SETSEL 0, -1 selects the whole text, as FocusControl sends it; a start of -1
            // collapses the selection at the caret.
            if ((int)wp == -1) l.Select(l.Caret(), l.Caret());
            else l.Select((size_t)wp, (int)lp == -1 ? l.Text().size() : (size_t)lp);
        });
        return 0;
    case EM_GETSEL: {
        std::lock_guard<std::mutex> lock(Mutex());
        const qplatform::EditLine& l = Edits()[hwnd].line;
        const DWORD start = (DWORD)l.SelectionStart(), end = (DWORD)l.SelectionEnd();
        if (wp) *reinterpret_cast<DWORD*>(wp) = start;
        if (lp) *reinterpret_cast<DWORD*>(lp) = end;
        // Offsets above 0xFFFF cannot be packed into the result's two words, so -1 is returned,
        // while the pointers still receive the full values.
        return start > 0xFFFF || end > 0xFFFF ? -1 : MAKELRESULT(start, end);
    }
    case EM_LIMITTEXT: {
        std::lock_guard<std::mutex> lock(Mutex());
        // A wParam of 0 sets the largest limit, 0x7FFFFFFE.
        Edits()[hwnd].line.SetLimit(wp ? (size_t)wp : 0x7FFFFFFE);
        return 0;
    }
    case EM_GETLIMITTEXT: {
        std::lock_guard<std::mutex> lock(Mutex());
        return (LRESULT)Edits()[hwnd].line.Limit();
    }
    case EM_SETPASSWORDCHAR: {
        std::lock_guard<std::mutex> lock(Mutex());
        Edits()[hwnd].password = (char)wp;
        return 0;
    }
    case EM_GETPASSWORDCHAR: {
        std::lock_guard<std::mutex> lock(Mutex());
        // The cast to unsigned char keeps a high-byte password character from coming back
        // negative.
        return (unsigned char)Edits()[hwnd].password;
    }
    case WM_CONTEXTMENU:
        return 0;  // the edit's own menu; nothing reaches the dialog
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A disabled button ignores the click. An enabled one sends its parent WM_COMMAND with its ID
    // and BN_CLICKED, synchronously, before returning.
    if (msg == BM_CLICK) {
        if (!IsWindowEnabled(hwnd)) return 0;
        HWND parent = GetParent(hwnd);
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

std::unordered_map<HWND, HICON>& Icons() {
    static auto* i = new std::unordered_map<HWND, HICON>;
    return *i;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case STM_SETICON: {
        std::lock_guard<std::mutex> lock(Mutex());
        // operator[] creates a null entry on first use, so the first set returns null; the
        // previous icon is handed back, not destroyed.
        HICON& icon = Icons()[hwnd];
        HICON previous = icon;
        icon = reinterpret_cast<HICON>(wp);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON: {
        std::lock_guard<std::mutex> lock(Mutex());
        auto it = Icons().find(hwnd);
        return it == Icons().end() ? 0 : reinterpret_cast<LRESULT>(it->second);
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> lock(Mutex());
        Icons().erase(hwnd);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    // The class name is cut to 63 characters, and ClassIs compares it without regard to case.
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}
bool ClassIs(HWND hwnd, const char* name) { return strcasecmp(ClassOf(hwnd).c_str(), name) == 0; }

void RegisterClassesOnce() {
    static std::once_flag once;
    // call_once registers the classes once per process, even with several threads. The dialog
    // class's procedure is DefDlgProcA itself.
    std::call_once(once, [] {
        struct {
            const char* name;
            WNDPROC proc;
        } classes[] = {{"Edit", EditProc}, {"Button", ButtonProc}, {"Static", StaticProc}, {kDialogClass, DefDlgProcA}};
        for (auto& c : classes) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = c.proc;
            wc.lpszClassName = c.name;
            RegisterClassA(&wc);
        }
    });
}

// The dialog moves the focus to a control; an edit it moves to has its text selected.
void FocusControl(HWND control) {
    SetFocus(control);
    if (ClassIs(control, "Edit")) SendMessageA(control, EM_SETSEL, 0, -1);
}

bool IsTabStop(HWND hwnd) {
    LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    // A tab stop needs WS_TABSTOP and WS_VISIBLE and must not be disabled, all judged from the
    // style bits.
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::vector<HWND> Controls(HWND dialog) { return qplatform::DialogControls(dialog); }


int DefaultButtonId(HWND dialog) {
    for (HWND c : Controls(dialog))
        if ((GetWindowLongPtrA(c, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON) return GetDlgCtrlID(c);
    return IDOK;
}

// The font a template names, at its point size on a 96-dpi screen; null (the system
// font) when it names none.
HFONT TemplateFont(const qplatform::DialogResource& d) {
    if (!(d.style & DS_SETFONT) || !d.pointSize || !d.fontFace || !*d.fontFace) return nullptr;
    // Points become pixels at 96 dpi, rounded: 8 points gives (768 + 36) / 72 = 11, sent as -11 to
    // ask for that character height.
    const int height = -(int)((d.pointSize * 96 + 36) / 72);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, d.fontFace);
}

// Dialog base units of a font: the average width of the Latin letters, rounded, and the
// height of a line. A dialog unit is a quarter of the first across and an eighth of the
// second down, so a template's texts fit the font they are drawn in.
struct Units {
    int x, y;
    // With x = 6, X(50) = (300 + 2) / 4 = 75; with y = 13, Y(14) = (182 + 4) / 8 = 23, each
    // rounded to the nearest pixel.
    int X(int v) const { return (v * x + 2) / 4; }
    int Y(int v) const { return (v * y + 4) / 8; }
};
Units BaseUnits(HFONT font) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    const bool measured = GetTextExtentPoint32A(dc, kLetters, 52, &size) && size.cx > 0 && size.cy > 0;
    SelectObject(dc, old);
    DeleteDC(dc);
    if (!measured) return Units{8, 16};  // no font engine: the system font's units
    // If the 52 letters measure 312 wide, 312 / 26 = 12 is twice the average; adding 1 and halving
    // gives 6, rounded to the nearest.
    return Units{(int)(size.cx / 26 + 1) / 2, (int)size.cy};
}

}  // namespace

LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // A nonzero return from the procedure means it handled the message. Its WM_INITDIALOG answer
    // is always returned, so FALSE there keeps the first control from taking the focus.
    if (DLGPROC proc = ProcOf(hwnd)) {
        INT_PTR handled = proc(hwnd, msg, wp, lp);
        if (handled || msg == WM_INITDIALOG) return handled;
    }
    switch (msg) {
    case WM_INITDIALOG:
        return TRUE;  // the first control takes the focus
    case WM_NEXTDLGCTL: {
        // A nonzero lParam means wParam is the control to focus; otherwise a nonzero wParam steps
        // backwards through the tab order.
        HWND next = lp ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(hwnd, GetFocus(), wp != 0);
        if (next) FocusControl(next);
        return 0;
    }
    case DM_GETDEFID:
        // The low word is the default button's ID from DefaultButtonId.
        return MAKELRESULT(DefaultButtonId(hwnd), 0x534B);
    case WM_SHOWWINDOW:
        // The desktop hears only of showing, not of hiding.
        if (wp) qplatform::GetDesktop().DialogShown(hwnd);
        return 0;
    case WM_CLOSE:
        // Closing is posted as a Cancel command, so ending is left to the dialog procedure's
        // handling of IDCANCEL; unhandled, nothing ends.
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    case WM_NCDESTROY: {
        // The font is taken and the entry erased under the lock; the font object is deleted after
        // unlocking.
        HFONT font = nullptr;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            auto it = States().find(hwnd);
            if (it != States().end()) font = it->second.font;
            States().erase(hwnd);
        }
        if (font) DeleteObject(font);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Searching wraps around: with A and C as tab stops and B as none, going forward from C returns A.
// A control not among the children gives the first stop, and the walk reaches the control itself
// last.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = Controls(dialog);
    std::vector<HWND> stops;
    for (HWND c : all)
        if (IsTabStop(c)) stops.push_back(c);
    if (stops.empty()) return nullptr;
    // With no control given, the search starts at either end: the last stop going backwards, else
    // the first.
    if (!control) return previous ? stops.back() : stops.front();
    // Position of `control` in the full order; the next tab stop after it, wrapping.
    size_t at = 0;
    while (at < all.size() && all[at] != control) ++at;
    if (at == all.size()) return stops.front();
    size_t n = all.size();
    for (size_t step = 1; step <= n; ++step) {
        size_t i = previous ? (at + n - step) % n : (at + step) % n;
        if (IsTabStop(all[i])) return all[i];
    }
    return control;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    // Only integer resource IDs are looked up; a name given as a string returns null.
    if (!IS_INTRESOURCE(name)) return nullptr;
    const qplatform::DialogResource* d =
        qplatform::FindDialogResource(instance, (UINT)reinterpret_cast<ULONG_PTR>(name));
    if (!d) return nullptr;
    RegisterClassesOnce();
    // The units are measured from the template's font, so the dialog's size and every control's
    // are pixels of that font.
    HFONT font = TemplateFont(*d);
    const Units u = BaseUnits(font);
    std::string caption = qplatform::AnsiFromUtf8(d->caption);
    // Shown only after the controls exist and the dialog is initialised.
    DWORD style = (DWORD)d->style & ~WS_VISIBLE;
    HWND dlg = CreateWindowExA(d->exStyle, kDialogClass, caption.c_str(), style, u.X(d->x), u.Y(d->y), u.X(d->cx),
                               u.Y(d->cy), parent, nullptr, instance, nullptr);
    if (!dlg) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(Mutex());
        // The state is stored before any control exists, so the procedure sees control creation
        // and WM_INITDIALOG.
        DialogState& state = States()[dlg];
        state.proc = proc;
        state.font = font;
    }
    for (size_t i = 0; i < d->count; ++i) {
        const qplatform::DialogItemResource& it = d->items[i];
        std::string text = qplatform::AnsiFromUtf8(it.text);
        // Each control is forced to WS_CHILD and gets its ID through the menu parameter. Creation
        // follows the template, which sets the tab order.
        HWND c = CreateWindowExA(it.exStyle, it.className, text.c_str(), (DWORD)it.style | WS_CHILD, u.X(it.x),
                                 u.Y(it.y), u.X(it.cx), u.Y(it.cy), dlg, reinterpret_cast<HMENU>((INT_PTR)it.id),
                                 instance, nullptr);
        if (!c) {
            // One failed control destroys the whole dialog, and its WM_NCDESTROY frees the font.
            DestroyWindow(dlg);
            return nullptr;
        }
        // An icon static's text is the icon's resource name, loaded with LoadIconA and handed to
        // the control.
        if (strcasecmp(it.className, "Static") == 0 && (it.style & SS_TYPEMASK) == SS_ICON)
            SendMessageA(c, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(instance, text.c_str())), 0);
    }
    // TRUE from the initialisation: the first control of the tab order takes the focus.
    if (SendMessageA(dlg, WM_INITDIALOG, 0, param) && IsWindow(dlg))
        if (HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE)) FocusControl(first);
    // WS_VISIBLE was stripped at creation, so the template's own flag decides now; IsWindow guards
    // against a dialog destroyed during initialisation.
    if (IsWindow(dlg) && (d->style & WS_VISIBLE)) ShowWindow(dlg, SW_SHOW);
    return IsWindow(dlg) ? dlg : nullptr;
}

// Ending only records the result and hides the dialog; the window survives until its creator
// destroys it. An unknown dialog returns FALSE.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto it = States().find(dialog);
        if (it == States().end()) return FALSE;
        it->second.ended = true;
        it->second.result = result;
    }
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

BOOL IsDialogEnded(HWND dialog, INT_PTR* result) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = States().find(dialog);
    if (it == States().end()) return TRUE;  // a dialog that is gone has ended
    if (result) *result = it->second.result;
    return it->second.ended;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM param) {
    HWND dlg = CreateDialogParamA(instance, name, parent, proc, param);
    if (!dlg) return -1;
    // EnableWindow returns nonzero when the window was already disabled, so only a parent disabled
    // by this call is re-enabled afterwards.
    bool reenable = parent && IsWindowEnabled(parent) && !EnableWindow(parent, FALSE);
    ShowWindow(dlg, SW_SHOW);
    // The result is what EndDialog recorded, or IDCANCEL when the loop returned without the dialog
    // ending.
    INT_PTR result = qplatform::RunModalDialog(dlg);
    if (reenable) EnableWindow(parent, TRUE);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    return result;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferMax) {
    HWND c = GetDlgItem(dialog, id);
    // A missing control, a null buffer or a size below 1 returns 0 and writes nothing.
    if (!c || !buffer || bufferMax <= 0) return 0;
    return (UINT)GetWindowTextA(c, buffer, bufferMax);
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    const qplatform::IconResource* r = qplatform::IconOf(icon);
    // Returns FALSE for a null DC or a handle that IconOf does not know.
    return hdc && r && qplatform::DrawPixels(hdc, x, y, r->width, r->height, r->pixels);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

namespace qplatform {

INT_PTR RunModalDialog(HWND dialog) {
    INT_PTR result = 0;
    // Returns -1 for a window that is not a dialog from CreateDialogParamA. Clearing ended lets a
    // dialog ended earlier run again.
    if (!IsWindow(dialog)) return -1;
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto it = States().find(dialog);
        if (it == States().end()) return -1;
        it->second.ended = false;
    }
    GetDesktop().RunModalDialog(dialog);
    // If the desktop's loop returns with the dialog still open, for example after WM_QUIT, the
    // dialog is ended as cancelled.
    if (!IsDialogEnded(dialog, &result)) {
        EndDialog(dialog, IDCANCEL);
        result = IDCANCEL;
    }
    return result;
}

void PressDialogButton(HWND dialog, int id) {
    // A present button is clicked through BM_CLICK, so a disabled one stays inert. A missing IDOK
    // or IDCANCEL is sent as a command with no control handle; any other missing ID does nothing.
    HWND button = GetDlgItem(dialog, id);
    if (button) {
        SendMessageA(button, BM_CLICK, 0, 0);
    } else if (id == IDOK || id == IDCANCEL) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
}

size_t EditCaret(HWND edit) {
    std::lock_guard<std::mutex> lock(Mutex());
    auto it = Edits().find(edit);
    // A window without edit state reports caret 0.
    return it == Edits().end() ? 0 : it->second.line.Caret();
}

bool IsDialogWindow(HWND hwnd) {
    std::lock_guard<std::mutex> lock(Mutex());
    return States().count(hwnd) != 0;
}

HFONT DialogFont(HWND dialog) {
    {
        std::lock_guard<std::mutex> lock(Mutex());
        auto it = States().find(dialog);
        if (it == States().end()) return nullptr;
        if (it->second.font) return it->second.font;
    }
    // Without a template font this is the stock system font, the same one BaseUnits measured.
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Tab order is the order of the template, which is creation order; the windows
// layer lists children topmost (newest) first.
std::vector<HWND> DialogControls(HWND dialog) {
    std::vector<HWND> out;
    // Inserting at the front reverses the sibling list, so windows listed C, B, A come out A, B,
    // C.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.insert(out.begin(), c);
    return out;
}

// Writes one line per visible control, in tab order, such as: button 1 "OK" default. A disabled
// control's line ends in " disabled".
std::string DescribeDialog(HWND dialog) {
    std::string out;
    for (HWND c : DialogControls(dialog)) {
        LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
        if (!(style & WS_VISIBLE)) continue;  // the dialog itself may not show yet
        std::string cls = ClassOf(c);
        std::string line;
        std::string quoted = "\"" + TextOf(c) + "\"";
        if (strcasecmp(cls.c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            const IconResource* icon = IconOf(reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0)));
            line = icon ? "icon " + std::to_string(icon->id) + " " + std::to_string(icon->width) + "x" +
                              std::to_string(icon->height)
                        : "icon none";
        } else if (strcasecmp(cls.c_str(), "Static") == 0) {
            line = "static " + quoted;
        } else if (strcasecmp(cls.c_str(), "Edit") == 0) {
            // A password edit never shows its text in the clear, here neither.
            bool password = SendMessageA(c, EM_GETPASSWORDCHAR, 0, 0) != 0;
            // A password edit shows as many stars as it has characters, so "abc" appears as "***".
            line = "edit " + std::to_string(GetDlgCtrlID(c)) + " " +
                   (password ? "\"" + std::string(TextOf(c).size(), '*') + "\" password" : quoted);
        } else if (strcasecmp(cls.c_str(), "Button") == 0) {
            line = "button " + std::to_string(GetDlgCtrlID(c)) + " " + quoted;
            if ((style & 0xF) == BS_DEFPUSHBUTTON) line += " default";
        } else {
            line = cls + " " + quoted;
        }
        if (!IsWindowEnabled(c)) line += " disabled";
        out += line + "\n";
    }
    return out;
}

}  // namespace qplatform
