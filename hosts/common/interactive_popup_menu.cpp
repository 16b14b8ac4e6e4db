// The drawn popup menu, with its submenus opening beside it. A menu goes where it fits
// on the screen: over the page when the window has room for it, otherwise in a popup
// window of the presenter beside the page's; one taller than that room scrolls.
#include "interactive_drawing.h"

#include "desktop/menu.h"

namespace host {

namespace {

using namespace drawn;

constexpr int kSeparatorHeight = 9;
constexpr int kMarkWidth = 22;   // room for a check mark left of an item's text
constexpr int kArrowWidth = 22;  // room for a popup's arrow right of it
constexpr int kScrollHeight = 12;  // the strips with the arrows of a menu that scrolls

class MenuLayer : public InteractiveDesktop::Layer {
public:
    MenuLayer(InteractiveDesktop& desktop, HMENU menu, POINT at) : Layer(desktop) { Open(menu, at, -1); }

    UINT Chosen() const { return chosen_; }

    void Draw(HDC dc) override {
        for (const Level& level : levels_)
            if (!level.popup) DrawLevel(dc, level);
    }

    std::vector<RECT> Popups() const override {
        std::vector<RECT> rects;
        for (const Level& level : levels_)
            if (level.popup) rects.push_back(level.rect);
        return rects;
    }

    void DrawPopup(size_t index, HDC dc) override {
        for (const Level& level : levels_) {
            if (!level.popup || index-- > 0) continue;
            // Drawn as over the page, moved to the popup's own top-left.
            Level moved = level;
            const int dx = -level.rect.left, dy = -level.rect.top;
            OffsetRect(&moved.rect, dx, dy);
            for (RECT& r : moved.rows)
                if (!IsRectEmpty(&r)) OffsetRect(&r, dx, dy);
            DrawLevel(dc, moved);
            return;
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
    struct Item;
    struct Level;

    void DrawLevel(HDC dc, const Level& level) const {
        Fill(dc, level.rect, kFace);
        Border(dc, level.rect, kBorder);
        if (level.scrolled) {
            // Up and down arrows, gray where there is nothing more that way.
            const RECT up = UpStrip(level), down = DownStrip(level);
            const COLORREF upColor = level.first > 0 ? kText : kGrayText;
            const COLORREF downColor = IsRectEmpty(&level.rows.back()) ? kText : kGrayText;
            const int cx = (level.rect.left + level.rect.right) / 2;
            for (int d = 0; d < 4; ++d) {
                const int uy = (up.top + up.bottom) / 2 - 2 + d, dy = (down.top + down.bottom) / 2 + 1 - d;
                Line(dc, POINT{cx - d, uy}, POINT{cx + d + 1, uy}, upColor);
                Line(dc, POINT{cx - d, dy}, POINT{cx + d + 1, dy}, downColor);
            }
        }
        for (size_t i = 0; i < level.items.size(); ++i) {
            const Item& item = level.items[i];
            const RECT& r = level.rows[i];
            if (IsRectEmpty(&r)) continue;  // scrolled out of sight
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
        std::vector<RECT> rows;  // empty where scrolled out of sight
        int highlight = -1;
        int parentRow = -1;  // the row of the level before that opened it
        bool popup = false;     // in a window of its own: the page's has no room for it
        bool scrolled = false;  // taller than the screen: shows its rows from `first`
        int first = 0;
    };

    static int RowHeight(const Item& item) { return item.separator ? kSeparatorHeight : kItemHeight; }
    static RECT UpStrip(const Level& l) {
        return RECT{l.rect.left + 1, l.rect.top + 1, l.rect.right - 1, l.rect.top + 1 + kScrollHeight};
    }
    static RECT DownStrip(const Level& l) {
        return RECT{l.rect.left + 1, l.rect.bottom - 1 - kScrollHeight, l.rect.right - 1, l.rect.bottom - 1};
    }

    // The rows' places from the level's rectangle and its first row shown.
    static void LayRows(Level& level) {
        const int top = level.rect.top + 1 + (level.scrolled ? kScrollHeight : 0);
        const int bottom = level.rect.bottom - 1 - (level.scrolled ? kScrollHeight : 0);
        level.rows.assign(level.items.size(), RECT{});
        int y = top;
        for (size_t i = (size_t)level.first; i < level.items.size(); ++i) {
            const int h = RowHeight(level.items[i]);
            if (y + h > bottom) break;
            level.rows[i] = RECT{level.rect.left + 1, y, level.rect.right - 1, y + h};
            y += h;
        }
    }

    // Scrolls the level, where it scrolls, until `row` shows.
    static void ShowRow(Level& level, int row) {
        if (!level.scrolled || row < 0) return;
        if (row < level.first) level.first = row;
        LayRows(level);
        while (IsRectEmpty(&level.rows[(size_t)row]) && level.first < row) {
            ++level.first;
            LayRows(level);
        }
    }

    static void Scroll(Level& level, int step) {
        if (step < 0 && level.first > 0) --level.first;
        if (step > 0 && IsRectEmpty(&level.rows.back())) ++level.first;
        LayRows(level);
    }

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

    // Opens `menu` at `at` (picture coordinates), or beside the row of the last level:
    // right of it, or left where the screen has no room on the right; up from the point
    // or the row where it has none below.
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
            height += RowHeight(item);
        }
        width += kMarkWidth + kArrowWidth + 2;
        const RECT area = PopupArea();
        const int roomHeight = area.bottom - area.top;
        if (height > roomHeight) {
            level.scrolled = true;
            height = roomHeight;
        }
        int x = at.x, y = at.y;
        if (levels_.empty()) {
            if (x + width > area.right) x -= width;
            if (y + height > area.bottom) y -= height;
        } else {
            const Level& parent = levels_.back();
            const RECT& row = parent.rows[(size_t)parentRow];
            x = parent.rect.right;
            if (x + width > area.right) {
                // The wider side when neither has room.
                const int left = parent.rect.left - width;
                if (left >= area.left || parent.rect.left - area.left > area.right - parent.rect.right) x = left;
            }
            y = row.top - 1;
            if (y + height > area.bottom) y = area.bottom - height;
        }
        x = std::max((int)area.left, std::min(x, (int)area.right - width));
        y = std::max((int)area.top, std::min(y, (int)area.bottom - height));
        level.rect = RECT{x, y, x + width, y + height};
        const RECT picture{0, 0, Picture().cx, Picture().cy};
        RECT inside{};
        IntersectRect(&inside, &level.rect, &picture);
        level.popup = !EqualRect(&inside, &level.rect);
        LayRows(level);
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
        // A level's border, separators and arrows change nothing: the way from a row to
        // its submenu crosses the border.
        if (Find(p, &level, &row) && row >= 0 && !levels_[level].items[(size_t)row].separator)
            Select(level, row, true);
    }

    void Click(POINT p) {
        size_t level;
        int row;
        if (!Find(p, &level, &row)) {
            Dismiss();  // a click beside the menu closes it
            return;
        }
        if (row < 0) {
            Level& lv = levels_[level];
            if (lv.scrolled && (Inside(UpStrip(lv), p) || Inside(DownStrip(lv), p))) {
                levels_.resize(level + 1);  // what it opened stood beside a row that moves
                Scroll(lv, Inside(UpStrip(lv), p) ? -1 : 1);
            }
            return;
        }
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
            ShowRow(lv, lv.highlight);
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

}  // namespace

UINT InteractiveDesktop::TrackPopupMenu(HMENU menu, UINT flags, POINT screen, HWND owner) {
    if (OtherThread()) return elsewhere_.TrackPopupMenu(menu, flags, screen, owner);
    if (GetMenuItemCount(menu) <= 0) return 0;
    ScreenToClient(top_, &screen);
    MenuLayer layer(*this, menu, screen);
    Run(layer);
    return layer.Chosen();
}

}  // namespace host
