#include "interactive_desktop.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "desktop/desktop.h"
#include "desktop/dialog.h"
#include "desktop/menu.h"
#include "gdi/gdi.h"

namespace host {

namespace {

constexpr COLORREF kFace = RGB(240, 240, 240);
constexpr COLORREF kBorder = RGB(96, 96, 96);
constexpr COLORREF kCaption = RGB(0, 84, 166);
constexpr COLORREF kCaptionText = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(150, 150, 150);
constexpr COLORREF kHighlight = RGB(0, 120, 215);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kField = RGB(255, 255, 255);
constexpr COLORREF kButtonFace = RGB(225, 225, 225);

constexpr int kCaptionHeight = 22;
constexpr int kPad = 12;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kMarkWidth = 22;   // room for a check mark left of an item's text
constexpr int kArrowWidth = 22;  // room for a popup's arrow right of it
constexpr size_t kMaxPath = 259;

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void Border(HDC dc, const RECT& r, COLORREF color, int width = 1) {
    Fill(dc, RECT{r.left, r.top, r.right, r.top + width}, color);
    Fill(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, color);
    Fill(dc, RECT{r.left, r.top, r.left + width, r.bottom}, color);
    Fill(dc, RECT{r.right - width, r.top, r.right, r.bottom}, color);
}

void Line(HDC dc, POINT from, POINT to, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, to.x, to.y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Text(HDC dc, int x, int y, const std::string& text, COLORREF color) {
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    TextOutA(dc, x, y, text.data(), (int)text.size());
}

SIZE Measure(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text.empty() ? "X" : text.data(), text.empty() ? 1 : (int)text.size(), &size);
    if (text.empty()) size.cx = 0;
    return size;
}

// Text centred in a rectangle.
void TextIn(HDC dc, const RECT& r, const std::string& text, COLORREF color) {
    SIZE s = Measure(dc, text);
    Text(dc, r.left + (r.right - r.left - s.cx) / 2, r.top + (r.bottom - r.top - s.cy) / 2, text, color);
}

// A box of `width` x `height` in the middle of the picture, kept inside it where it fits.
RECT Centered(SIZE picture, int width, int height) {
    int x = std::max(0, (int)(picture.cx - width) / 2);
    int y = std::max(0, (int)(picture.cy - height) / 2);
    return RECT{x, y, x + width, y + height};
}

// A window's frame: face, border and caption bar; returns the client area.
RECT DrawFrame(HDC dc, const RECT& outer, const std::string& caption) {
    Fill(dc, outer, kFace);
    Border(dc, outer, kBorder);
    RECT bar{outer.left + 1, outer.top + 1, outer.right - 1, outer.top + 1 + kCaptionHeight};
    Fill(dc, bar, kCaption);
    SIZE s = Measure(dc, caption);
    Text(dc, bar.left + 6, bar.top + (kCaptionHeight - s.cy) / 2, caption, kCaptionText);
    return RECT{outer.left + 1, bar.bottom, outer.right - 1, outer.bottom - 1};
}

void DrawButton(HDC dc, const RECT& r, const std::string& text, bool isDefault, bool focused, bool enabled = true) {
    Fill(dc, r, kButtonFace);
    Border(dc, r, isDefault || focused ? kHighlight : kBorder, isDefault ? 2 : 1);
    if (focused) Border(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kBorder);
    TextIn(dc, r, text, enabled ? kText : kGrayText);
}

// An edit field showing the end of its text when it is longer than the field.
void DrawField(HDC dc, const RECT& r, const std::string& text, bool focused, bool enabled = true) {
    Fill(dc, r, kField);
    Border(dc, r, focused ? kHighlight : kBorder);
    const int room = (int)(r.right - r.left) - 8;
    size_t from = 0;
    while (from < text.size() && Measure(dc, text.substr(from)).cx > room) ++from;
    std::string shown = text.substr(from);
    SIZE s = Measure(dc, shown.empty() ? std::string("X") : shown);
    int y = r.top + (r.bottom - r.top - s.cy) / 2;
    Text(dc, r.left + 4, y, shown, enabled ? kText : kGrayText);
    if (focused) {
        int x = r.left + 4 + Measure(dc, shown).cx + 1;
        Line(dc, POINT{x, y}, POINT{x, y + s.cy}, kText);
    }
}

// Breaks text into lines at its line ends and, where a line is wider than `width`, at spaces.
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t at = 0;
        while (at <= para.size()) {
            size_t space = para.find(' ', at);
            std::string word = para.substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string wider = line.empty() ? word : line + " " + word;
            if (!line.empty() && Measure(dc, wider).cx > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = wider;
            }
            if (space == std::string::npos) break;
            at = space + 1;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

enum class Control { Other, Text, Icon, Edit, Button };

Control KindOf(HWND hwnd) {
    char name[32] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (strcasecmp(name, "Edit") == 0) return Control::Edit;
    if (strcasecmp(name, "Button") == 0) return Control::Button;
    if (strcasecmp(name, "Static") != 0) return Control::Other;
    return (GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON ? Control::Icon : Control::Text;
}

std::string TextOf(HWND hwnd) {
    char text[1024] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace

class InteractiveDesktop::Layer {
public:
    explicit Layer(InteractiveDesktop& desktop) : desktop_(desktop) {}
    virtual ~Layer() = default;
    virtual void Draw(HDC dc) = 0;
    // True when the layer took the input.
    virtual bool Input(const OverlayInput& input) = 0;
    virtual bool Done() const = 0;
    // The host is going away: answer as a dismissal would.
    virtual void Dismiss() = 0;
    virtual bool Visible() const { return true; }

protected:
    SIZE Picture() const {
        RECT r{};
        GetClientRect(desktop_.top_, &r);
        return SIZE{r.right, r.bottom};
    }
    HDC Measuring() const { return desktop_.measure_; }

    InteractiveDesktop& desktop_;
};

namespace {

// ---- message boxes ----

class BoxLayer : public InteractiveDesktop::Layer {
public:
    BoxLayer(InteractiveDesktop& desktop, const std::string& text, const std::string& caption, UINT type)
        : Layer(desktop), text_(text), caption_(caption) {
        struct Choice {
            int id;
            const char* text;
        };
        static const Choice kOk[] = {{IDOK, "OK"}};
        static const Choice kOkCancel[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
        static const Choice kAbortRetryIgnore[] = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
        static const Choice kYesNoCancel[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
        static const Choice kYesNo[] = {{IDYES, "Yes"}, {IDNO, "No"}};
        static const Choice kRetryCancel[] = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
        const Choice* choices = kOk;
        size_t count = 1;
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: choices = kOkCancel, count = 2; break;
        case MB_ABORTRETRYIGNORE: choices = kAbortRetryIgnore, count = 3; break;
        case MB_YESNOCANCEL: choices = kYesNoCancel, count = 3; break;
        case MB_YESNO: choices = kYesNo, count = 2; break;
        case MB_RETRYCANCEL: choices = kRetryCancel, count = 2; break;
        default: break;
        }
        for (size_t i = 0; i < count; ++i) {
            buttons_.push_back({choices[i].id, choices[i].text});
            if (choices[i].id == IDCANCEL) escape_ = IDCANCEL;
        }
        if (count == 1) escape_ = IDOK;  // a box with one button closes on Escape too
        size_t def = (type & MB_DEFMASK) == MB_DEFBUTTON2 ? 1 : (type & MB_DEFMASK) == MB_DEFBUTTON3 ? 2 : 0;
        focus_ = def < count ? def : 0;
    }

    int Answer() const { return answer_; }

    void Draw(HDC dc) override {
        Layout layout = Lay();
        RECT client = DrawFrame(dc, layout.outer, caption_);
        int y = client.top + kPad;
        for (const std::string& line : layout.lines) {
            Text(dc, client.left + kPad, y, line, kText);
            y += layout.lineHeight;
        }
        for (size_t i = 0; i < buttons_.size(); ++i)
            DrawButton(dc, layout.buttons[i], buttons_[i].text, i == focus_, i == focus_);
    }

    bool Input(const OverlayInput& in) override {
        if (in.message == WM_LBUTTONDOWN) {
            Layout layout = Lay();
            for (size_t i = 0; i < buttons_.size(); ++i)
                if (Inside(layout.buttons[i], in.point)) answer_ = buttons_[i].id;
        } else if (in.message == WM_KEYDOWN) {
            if (in.key == kVkReturn) answer_ = buttons_[focus_].id;
            else if (in.key == kVkEscape && escape_) answer_ = escape_;
            else if (in.key == kVkTab || in.key == kVkRight) focus_ = (focus_ + (in.shift ? buttons_.size() - 1 : 1)) % buttons_.size();
            else if (in.key == kVkLeft) focus_ = (focus_ + buttons_.size() - 1) % buttons_.size();
        } else if (in.message == WM_CHAR && in.key == ' ') {
            answer_ = buttons_[focus_].id;
        }
        return true;
    }

    bool Done() const override { return answer_ != 0; }
    void Dismiss() override { answer_ = escape_ ? escape_ : buttons_.back().id; }

private:
    struct Button {
        int id;
        std::string text;
    };
    struct Layout {
        RECT outer;
        std::vector<std::string> lines;
        int lineHeight;
        std::vector<RECT> buttons;
    };

    Layout Lay() const {
        Layout l;
        SIZE picture = Picture();
        const int wrap = std::max(200, std::min(480, (int)picture.cx - 2 * kPad - 40));
        l.lines = Wrap(Measuring(), text_, wrap);
        l.lineHeight = Measure(Measuring(), "Ag").cy;
        int textWidth = 0;
        for (const std::string& line : l.lines) textWidth = std::max(textWidth, (int)Measure(Measuring(), line).cx);
        const int row = (int)buttons_.size() * (kButtonWidth + 8) - 8;
        int width = std::max({textWidth, row, (int)Measure(Measuring(), caption_).cx + 24, 160}) + 2 * kPad + 2;
        int height = 2 + kCaptionHeight + kPad + (int)l.lines.size() * l.lineHeight + kPad + kButtonHeight + kPad;
        l.outer = Centered(picture, width, height);
        int x = l.outer.left + (width - row) / 2;
        int y = l.outer.bottom - 1 - kPad - kButtonHeight;
        for (size_t i = 0; i < buttons_.size(); ++i, x += kButtonWidth + 8)
            l.buttons.push_back(RECT{x, y, x + kButtonWidth, y + kButtonHeight});
        return l;
    }

    std::string text_;
    std::string caption_;
    std::vector<Button> buttons_;
    size_t focus_ = 0;
    int escape_ = 0;
    int answer_ = 0;
};

// ---- popup menus ----

class MenuLayer : public InteractiveDesktop::Layer {
public:
    MenuLayer(InteractiveDesktop& desktop, HMENU menu, POINT at) : Layer(desktop) { Open(menu, at, -1); }

    UINT Chosen() const { return chosen_; }

    void Draw(HDC dc) override {
        for (const Level& level : levels_) {
            Fill(dc, level.rect, kFace);
            Border(dc, level.rect, kBorder);
            for (size_t i = 0; i < level.items.size(); ++i) {
                const Item& item = level.items[i];
                const RECT& r = level.rows[i];
                if (item.separator) {
                    int y = (r.top + r.bottom) / 2;
                    Line(dc, POINT{r.left + 4, y}, POINT{r.right - 4, y}, kBorder);
                    continue;
                }
                const bool lit = (int)i == level.highlight;
                const bool gray = item.state & (MF_GRAYED | MF_DISABLED);
                if (lit) Fill(dc, r, kHighlight);
                COLORREF color = gray ? kGrayText : lit ? kHighlightText : kText;
                SIZE s = Measure(dc, item.text);
                int ty = r.top + (r.bottom - r.top - s.cy) / 2;
                Text(dc, r.left + kMarkWidth, ty, item.text, color);
                if (!item.accel.empty())
                    Text(dc, r.right - kArrowWidth - Measure(dc, item.accel).cx, ty, item.accel, color);
                if (item.state & MF_CHECKED) {
                    // A tick, two pixels thick.
                    int cx = r.left + 6, cy = (r.top + r.bottom) / 2;
                    for (int t = 0; t < 2; ++t) {
                        Line(dc, POINT{cx, cy + t}, POINT{cx + 3, cy + 3 + t}, color);
                        Line(dc, POINT{cx + 3, cy + 3 + t}, POINT{cx + 10, cy - 4 + t}, color);
                    }
                }
                if (item.popup) {
                    int ax = r.right - 12, ay = (r.top + r.bottom) / 2;
                    for (int d = 0; d < 4; ++d) Line(dc, POINT{ax + d, ay - 3 + d}, POINT{ax + d, ay + 4 - d}, color);
                }
            }
        }
    }

    bool Input(const OverlayInput& in) override {
        switch (in.message) {
        case WM_MOUSEMOVE: Hover(in.point); break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: Click(in.point); break;
        case WM_KEYDOWN: Key(in.key); break;
        default: break;
        }
        return true;
    }

    bool Done() const override { return done_; }
    void Dismiss() override {
        chosen_ = 0;
        done_ = true;
    }

private:
    struct Item {
        std::string text, accel;
        UINT id = 0;
        UINT state = 0;
        HMENU popup = nullptr;
        bool separator = false;
    };
    struct Level {
        HMENU menu = nullptr;
        std::vector<Item> items;
        RECT rect{};
        std::vector<RECT> rows;
        int highlight = -1;
        int parentRow = -1;  // the row of the level before that opened it
    };

    static std::vector<Item> Items(HMENU menu) {
        std::vector<Item> items;
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
            Item item;
            item.state = GetMenuState(menu, (UINT)i, MF_BYPOSITION);
            item.popup = GetSubMenu(menu, i);
            if (item.popup) item.state &= 0xFF;  // a popup's high byte counts its items
            item.separator = !item.popup && (item.state & MF_SEPARATOR);
            item.id = item.popup ? 0 : GetMenuItemID(menu, i);
            char text[256] = {};
            GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
            std::string raw = text;
            // "&File\tCtrl+F": the mnemonic mark is not drawn, the accelerator goes right.
            size_t tab = raw.find('\t');
            if (tab != std::string::npos) {
                item.accel = raw.substr(tab + 1);
                raw.resize(tab);
            }
            for (size_t k = 0; k < raw.size(); ++k) {
                if (raw[k] == '&') {
                    if (k + 1 < raw.size() && raw[k + 1] == '&') item.text += '&';
                    ++k;
                    if (k < raw.size() && raw[k] != '&') item.text += raw[k];
                } else {
                    item.text += raw[k];
                }
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    // Opens `menu` at `at` (picture coordinates), or beside the row of the last level.
    void Open(HMENU menu, POINT at, int parentRow) {
        Level level;
        level.menu = menu;
        level.items = Items(menu);
        level.parentRow = parentRow;
        int width = 0, height = 2;
        for (const Item& item : level.items) {
            int w = (int)Measure(Measuring(), item.text).cx +
                    (item.accel.empty() ? 0 : (int)Measure(Measuring(), item.accel).cx + 24);
            width = std::max(width, w);
            height += item.separator ? kSeparatorHeight : kItemHeight;
        }
        width += kMarkWidth + kArrowWidth + 2;
        SIZE picture = Picture();
        if (!levels_.empty()) {
            const Level& parent = levels_.back();
            const RECT& row = parent.rows[(size_t)parentRow];
            at = POINT{parent.rect.right - 2, row.top - 1};
            if (at.x + width > picture.cx) at.x = parent.rect.left - width + 2;
        }
        at.x = std::max(0, std::min((int)at.x, (int)picture.cx - width));
        at.y = std::max(0, std::min((int)at.y, (int)picture.cy - height));
        level.rect = RECT{at.x, at.y, at.x + width, at.y + height};
        int y = at.y + 1;
        for (const Item& item : level.items) {
            int h = item.separator ? kSeparatorHeight : kItemHeight;
            level.rows.push_back(RECT{at.x + 1, y, at.x + width - 1, y + h});
            y += h;
        }
        levels_.push_back(std::move(level));
    }

    bool Enabled(const Item& item) const { return !item.separator && !(item.state & (MF_GRAYED | MF_DISABLED)); }

    // The level and row under a point, deepest level first; false when outside every level.
    bool Find(POINT p, size_t* level, int* row) const {
        for (size_t l = levels_.size(); l-- > 0;) {
            if (!Inside(levels_[l].rect, p)) continue;
            *level = l;
            *row = -1;
            for (size_t i = 0; i < levels_[l].rows.size(); ++i)
                if (Inside(levels_[l].rows[i], p)) *row = (int)i;
            return true;
        }
        return false;
    }

    // Highlights the row of a level and opens its popup, closing what lay beyond.
    void Select(size_t level, int row, bool openPopup) {
        Level& lv = levels_[level];
        bool keep = levels_.size() > level + 1 && levels_[level + 1].parentRow == row && row >= 0;
        if (!keep) levels_.resize(level + 1);
        lv.highlight = row >= 0 && !lv.items[(size_t)row].separator ? row : -1;
        if (!keep && openPopup && lv.highlight >= 0) {
            const Item& item = lv.items[(size_t)row];
            if (item.popup && Enabled(item)) Open(item.popup, POINT{}, row);
        }
    }

    void Hover(POINT p) {
        size_t level;
        int row;
        if (Find(p, &level, &row)) Select(level, row, true);
    }

    void Click(POINT p) {
        size_t level;
        int row;
        if (!Find(p, &level, &row)) {
            Dismiss();  // a click beside the menu closes it
            return;
        }
        if (row < 0) return;
        const Item item = levels_[level].items[(size_t)row];
        Select(level, row, true);
        if (!item.popup && Enabled(item)) Choose(item.id);
    }

    void Key(WPARAM key) {
        Level& lv = levels_.back();
        const int n = (int)lv.items.size();
        if ((key == kVkDown || key == kVkUp) && n > 0) {
            int at = lv.highlight;
            for (int step = 0; step < n; ++step) {
                at = key == kVkDown ? (at + 1) % n : (at <= 0 ? n - 1 : at - 1);
                if (!lv.items[(size_t)at].separator) break;
            }
            if (!lv.items[(size_t)at].separator) lv.highlight = at;
        } else if (key == kVkRight || key == kVkReturn) {
            if (lv.highlight < 0) return;
            const Item item = lv.items[(size_t)lv.highlight];
            if (item.popup && Enabled(item)) {
                Open(item.popup, POINT{}, lv.highlight);
                Key(kVkDown);
            } else if (key == kVkReturn && Enabled(item)) {
                Choose(item.id);
            }
        } else if (key == kVkLeft) {
            if (levels_.size() > 1) levels_.pop_back();
        } else if (key == kVkEscape) {
            if (levels_.size() > 1) levels_.pop_back();
            else Dismiss();
        }
    }

    void Choose(UINT id) {
        chosen_ = id;
        done_ = true;
    }

    std::vector<Level> levels_;
    UINT chosen_ = 0;
    bool done_ = false;
};

// ---- dialogs made from templates ----

class DialogLayer : public InteractiveDesktop::Layer {
public:
    DialogLayer(InteractiveDesktop& desktop, HWND dialog, bool modal) : Layer(desktop), dialog_(dialog), modal_(modal) {}

    HWND Dialog() const { return dialog_; }

    void Draw(HDC dc) override {
        RECT outer = Outer();
        DrawFrame(dc, outer, TextOf(dialog_));
        const HWND focus = GetFocus();
        const int defaultId = LOWORD(SendMessageA(dialog_, DM_GETDEFID, 0, 0));
        const bool buttonFocused = focus && KindOf(focus) == Control::Button;
        for (HWND c : qplatform::DialogControls(dialog_)) {
            LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
            if (!(style & WS_VISIBLE)) continue;
            RECT r = ControlRect(c);
            const bool enabled = !(style & WS_DISABLED);
            const Control kind = KindOf(c);
            if (kind == Control::Icon) {
                DrawIcon(dc, r.left, r.top, reinterpret_cast<HICON>(SendMessageA(c, STM_GETICON, 0, 0)));
            } else if (kind == Control::Text) {
                Text(dc, r.left, r.top, TextOf(c), enabled ? kText : kGrayText);
            } else if (kind == Control::Edit) {
                std::string text = TextOf(c);
                // A password field shows its mark in place of every character.
                if (char mark = (char)SendMessageA(c, EM_GETPASSWORDCHAR, 0, 0)) text.assign(text.size(), mark);
                DrawField(dc, r, text, c == focus, enabled);
            } else if (kind == Control::Button) {
                // The focused button is the one Enter presses; otherwise the default one.
                bool isDefault = buttonFocused ? c == focus : GetDlgCtrlID(c) == defaultId;
                DrawButton(dc, r, TextOf(c), isDefault, c == focus, enabled);
            }
        }
    }

    bool Input(const OverlayInput& in) override {
        if (!IsWindow(dialog_)) return modal_;
        switch (in.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            if (!Inside(Outer(), in.point)) return modal_;
            HWND hit = nullptr;
            for (HWND c : qplatform::DialogControls(dialog_))
                if ((GetWindowLongPtrA(c, GWL_STYLE) & WS_VISIBLE) && Inside(ControlRect(c), in.point)) hit = c;
            if (in.message == WM_RBUTTONDOWN) {
                HWND target = hit ? hit : dialog_;
                RECT r{};
                GetClientRect(target, &r);
                POINT screen{r.right / 2, r.bottom / 2};
                ClientToScreen(target, &screen);
                SendMessageA(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), MAKELPARAM(screen.x, screen.y));
                return true;
            }
            if (hit && IsWindowEnabled(hit)) {
                const Control kind = KindOf(hit);
                if (kind == Control::Edit || kind == Control::Button) SetFocus(hit);
                if (kind == Control::Button) SendMessageA(hit, BM_CLICK, 0, 0);
            }
            return true;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MOUSEMOVE:
            return modal_ || Inside(Outer(), in.point);
        case WM_KEYDOWN:
        case WM_CHAR:
            if (!modal_ && !HasFocus()) return false;
            if (in.message == WM_KEYDOWN) Key(in.key, in.shift);
            else Char((char)in.key);
            return true;
        default:
            return modal_;
        }
    }

    bool Done() const override { return modal_ && IsDialogEnded(dialog_, nullptr); }
    void Dismiss() override {
        if (!IsDialogEnded(dialog_, nullptr)) EndDialog(dialog_, IDCANCEL);
    }
    bool Visible() const override { return IsWindow(dialog_) && IsWindowVisible(dialog_); }

private:
    bool HasFocus() const {
        HWND f = GetFocus();
        return f && (f == dialog_ || IsChild(dialog_, f));
    }

    RECT Outer() const {
        RECT client{};
        GetClientRect(dialog_, &client);
        return Centered(Picture(), client.right + 2, client.bottom + kCaptionHeight + 2);
    }

    RECT ControlRect(HWND c) const {
        RECT outer = Outer();
        RECT r{};
        GetWindowRect(c, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(dialog_, &tl);
        int x = outer.left + 1 + tl.x, y = outer.top + 1 + kCaptionHeight + tl.y;
        return RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
    }

    void Key(WPARAM key, bool shift) {
        HWND focus = GetFocus();
        if (key == kVkTab) {
            SendMessageA(dialog_, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
        } else if (key == kVkReturn) {
            if (focus && IsChild(dialog_, focus) && KindOf(focus) == Control::Button)
                SendMessageA(focus, BM_CLICK, 0, 0);
            else
                qplatform::PressDialogButton(dialog_, LOWORD(SendMessageA(dialog_, DM_GETDEFID, 0, 0)));
        } else if (key == kVkEscape) {
            qplatform::PressDialogButton(dialog_, IDCANCEL);
        } else if (key == kVkBack) {
            Char('\b');
        }
    }

    void Char(char ch) {
        HWND focus = GetFocus();
        if (!focus || !IsChild(dialog_, focus)) return;
        if (KindOf(focus) == Control::Button) {
            if (ch == ' ') SendMessageA(focus, BM_CLICK, 0, 0);
            return;
        }
        SendMessageA(focus, WM_CHAR, (WPARAM)(unsigned char)ch, 1);
    }

    HWND dialog_;
    bool modal_;
};

// ---- the save dialog ----

class SaveLayer : public InteractiveDesktop::Layer {
public:
    SaveLayer(InteractiveDesktop& desktop, const qplatform::SaveFileRequest& request)
        : Layer(desktop), name_(request.initialName), title_(request.title.empty() ? "Save As" : request.title) {
        for (size_t i = 0; i + 1 < request.filter.size(); i += 2)
            filters_.push_back({request.filter[i], request.filter[i + 1]});
        if (request.filterIndex >= 1 && request.filterIndex <= filters_.size()) filter_ = request.filterIndex - 1;
    }

    // IDOK with the typed name, IDCANCEL, or 0 while open.
    int Result() const { return result_; }
    const std::string& Name() const { return name_; }
    void Reopen() { result_ = 0; }
    DWORD FilterIndex() const { return (DWORD)filter_ + 1; }
    // The extension of the chosen type ("*.qlx" gives "qlx"); `fallback` for a type without one.
    std::string Extension(const std::string& fallback) const {
        if (filter_ >= filters_.size()) return fallback;
        const std::string& pattern = filters_[filter_].pattern;
        std::string ext = pattern.rfind("*.", 0) == 0 ? pattern.substr(2) : std::string();
        return ext.empty() || ext.find_first_of("*?;") != std::string::npos ? fallback : ext;
    }

    void Draw(HDC dc) override {
        Layout l = Lay();
        DrawFrame(dc, l.outer, title_);
        Text(dc, l.nameLabel.left, l.nameLabel.top, "File name:", kText);
        DrawField(dc, l.name, name_, focus_ == kName);
        Text(dc, l.typeLabel.left, l.typeLabel.top, "Save as type:", kText);
        Fill(dc, l.type, kFace);
        Border(dc, l.type, focus_ == kType ? kHighlight : kBorder);
        if (filter_ < filters_.size()) Text(dc, l.type.left + 4, l.type.top + 5, filters_[filter_].description, kText);
        // The arrow says the type can be changed (a click or Up/Down).
        int ax = l.type.right - 14, ay = (l.type.top + l.type.bottom) / 2 - 2;
        for (int d = 0; d < 4; ++d) Line(dc, POINT{ax + d, ay + d}, POINT{ax + 8 - d, ay + d}, kText);
        DrawButton(dc, l.save, "Save", focus_ != kCancel, focus_ == kSave);
        DrawButton(dc, l.cancel, "Cancel", focus_ == kCancel, focus_ == kCancel);
    }

    bool Input(const OverlayInput& in) override {
        if (in.message == WM_LBUTTONDOWN) {
            Layout l = Lay();
            if (Inside(l.name, in.point)) {
                focus_ = kName;
            } else if (Inside(l.type, in.point)) {
                focus_ = kType;
                NextType(1);
            } else if (Inside(l.save, in.point)) {
                Save();
            } else if (Inside(l.cancel, in.point)) {
                result_ = IDCANCEL;
            }
        } else if (in.message == WM_KEYDOWN) {
            if (in.key == kVkTab) focus_ = (focus_ + (in.shift ? kFields - 1 : 1)) % kFields;
            else if (in.key == kVkEscape) result_ = IDCANCEL;
            else if (in.key == kVkReturn) Press();
            else if (in.key == kVkBack && focus_ == kName && !name_.empty()) name_.pop_back();
            else if (focus_ == kType && (in.key == kVkDown || in.key == kVkUp)) NextType(in.key == kVkDown ? 1 : -1);
        } else if (in.message == WM_CHAR) {
            const auto ch = (unsigned char)in.key;
            if (focus_ == kName && ch >= 0x20 && name_.size() < kMaxPath) name_ += (char)ch;
            else if ((focus_ == kSave || focus_ == kCancel) && ch == ' ') Press();
        }
        return true;
    }

    bool Done() const override { return result_ != 0; }
    void Dismiss() override { result_ = IDCANCEL; }

private:
    enum Focus : int { kName, kType, kSave, kCancel, kFields };
    struct Filter {
        std::string description, pattern;
    };
    struct Layout {
        RECT outer, nameLabel, name, typeLabel, type, save, cancel;
    };

    Layout Lay() const {
        Layout l;
        const int width = std::max(300, std::min(440, (int)Picture().cx)),
                  height = 2 + kCaptionHeight + kPad + 26 + 8 + 26 + kPad + kButtonHeight + kPad;
        l.outer = Centered(Picture(), width, height);
        const int x = l.outer.left + 1 + kPad, labelWidth = 100;
        int y = l.outer.top + 1 + kCaptionHeight + kPad;
        const int right = l.outer.right - 1 - kPad;
        l.nameLabel = RECT{x, y + 4, x + labelWidth, y + 22};
        l.name = RECT{x + labelWidth, y, right, y + 26};
        y += 26 + 8;
        l.typeLabel = RECT{x, y + 4, x + labelWidth, y + 22};
        l.type = RECT{x + labelWidth, y, right, y + 26};
        y += 26 + kPad;
        l.cancel = RECT{right - kButtonWidth, y, right, y + kButtonHeight};
        l.save = RECT{l.cancel.left - 8 - kButtonWidth, y, l.cancel.left - 8, y + kButtonHeight};
        return l;
    }

    void NextType(int step) {
        if (filters_.empty()) return;
        const size_t n = filters_.size();
        filter_ = (filter_ + n + (size_t)(step < 0 ? n - 1 : 1)) % n;
    }

    // Enter: Cancel when it has the focus, otherwise Save.
    void Press() {
        if (focus_ == kCancel) result_ = IDCANCEL;
        else Save();
    }

    void Save() {
        if (!name_.empty()) result_ = IDOK;
    }

    std::string name_;
    std::string title_;
    std::vector<Filter> filters_;
    size_t filter_ = 0;
    int focus_ = kName;
    int result_ = 0;
};

}  // namespace

InteractiveDesktop::InteractiveDesktop(HWND top, Presenter& presenter, qplatform::Desktop& elsewhere)
    : top_(top), presenter_(presenter), elsewhere_(elsewhere), thread_(GetCurrentThreadId()), measure_(CreateCompatibleDC(nullptr)),
      font_(CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial")) {
    SelectObject(measure_, font_);
    presenter_.SetOverlay(this);
}

InteractiveDesktop::~InteractiveDesktop() {
    presenter_.SetOverlay(nullptr);
    SelectObject(measure_, GetStockObject(SYSTEM_FONT));
    DeleteDC(measure_);
    DeleteObject(font_);
}

void InteractiveDesktop::Run(Layer& layer) {
    modal_.push_back(&layer);
    while (!layer.Done()) {
        if (!qplatform::PumpNestedMessages()) {
            layer.Dismiss();  // the program is quitting
            break;
        }
        if (layer.Done()) break;
        if (!presenter_.Update()) {
            PostQuitMessage(0);  // the person closed the window
            layer.Dismiss();
            break;
        }
        if (!layer.Done()) usleep(5000);
    }
    modal_.erase(std::find(modal_.begin(), modal_.end(), &layer));
}

int InteractiveDesktop::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    if (OtherThread()) return elsewhere_.MessageBox(owner, text, caption, type);
    BoxLayer box(*this, text, caption, type);
    Run(box);
    return box.Answer();
}

UINT InteractiveDesktop::TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) {
    if (OtherThread()) return elsewhere_.TrackPopupMenu(menu, flags, screen, owner);
    if (GetMenuItemCount(menu) <= 0) return 0;
    ScreenToClient(top_, &screen);
    MenuLayer layer(*this, menu, screen);
    Run(layer);
    return layer.Chosen();
}

void InteractiveDesktop::DialogShown(HWND dialog) {
    if (OtherThread()) return elsewhere_.DialogShown(dialog);
    // Drawn while shown; a modal one is taken over by its loop.
    for (const auto& layer : modeless_)
        if (static_cast<DialogLayer*>(layer.get())->Dialog() == dialog) return;
    modeless_.push_back(std::make_shared<DialogLayer>(*this, dialog, false));
}

void InteractiveDesktop::RunModalDialog(HWND dialog) {
    if (OtherThread()) return elsewhere_.RunModalDialog(dialog);
    // A modal dialog is no modeless one.
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [dialog](const std::shared_ptr<Layer>& l) {
                                       return static_cast<DialogLayer*>(l.get())->Dialog() == dialog;
                                   }),
                    modeless_.end());
    DialogLayer layer(*this, dialog, true);
    Run(layer);
}

bool InteractiveDesktop::GetSaveFileName(const qplatform::SaveFileRequest& request, std::string* path,
                                         DWORD* filterIndex) {
    if (OtherThread()) return elsewhere_.GetSaveFileName(request, path, filterIndex);
    SaveLayer layer(*this, request);
    for (;;) {
        Run(layer);
        if (layer.Result() != IDOK) return false;
        // A name without extension gets the chosen type's, as the system's dialog does.
        std::string chosen = qplatform::WithDefaultExtension(
            layer.Name(), request.defaultExtension.empty() ? std::string() : layer.Extension(request.defaultExtension));
        struct stat st{};
        if (qplatform::AsksBeforeReplacing(request) && stat(chosen.c_str(), &st) == 0 &&
            MessageBox(request.owner, qplatform::OverwriteQuestion(chosen), request.title.empty() ? "Save As" : request.title,
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
            layer.Reopen();  // back to the dialog for another name
            continue;
        }
        *path = chosen;
        if (filterIndex) *filterIndex = layer.FilterIndex();
        return true;
    }
}

bool InteractiveDesktop::Showing() const {
    if (!modal_.empty()) return true;
    for (const auto& layer : modeless_)
        if (layer->Visible()) return true;
    return false;
}

void InteractiveDesktop::Draw(HDC dc, int, int) {
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [](const std::shared_ptr<Layer>& l) {
                                       return !IsWindow(static_cast<DialogLayer*>(l.get())->Dialog());
                                   }),
                    modeless_.end());
    HGDIOBJ old = SelectObject(dc, font_);
    for (const auto& layer : modeless_)
        if (layer->Visible()) layer->Draw(dc);
    for (Layer* layer : modal_) layer->Draw(dc);
    SelectObject(dc, old);
}

bool InteractiveDesktop::Input(const OverlayInput& input) {
    if (!modal_.empty()) {
        // Once answered, a layer takes nothing more; what follows in the same update is dropped.
        if (!modal_.back()->Done()) modal_.back()->Input(input);
        return true;
    }
    // Kept alive here: what a dialog does with the input may show or end others.
    std::vector<std::shared_ptr<Layer>> shown = modeless_;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->Visible() && (*it)->Input(input)) return true;
    return false;
}

}  // namespace host
