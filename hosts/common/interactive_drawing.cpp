/*
 * Drawing and layout helpers that the overlay boxes share: filled rectangles, borders, lines and
 * text in GDI, a window frame with its caption and close box, buttons, single-line fields that
 * scroll to keep the caret in view, word wrapping, and the kind of control a window is drawn as.
 * Each brush and pen is created and deleted within the one call that uses it. Drawing a field and
 * hit-testing a click both start from FieldFirst, so they agree on which part of the text is
 * visible.
 */
#include "interactive_drawing.h"

#include <strings.h>

#include <algorithm>

#include "desktop/dialog.h"

namespace host::drawn {

// Half-open: a point on the right or bottom edge is outside.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Fill(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The four strips lie inside r and overlap at the corners, so the border never reaches beyond the
// rectangle.
void Border(HDC dc, const RECT& r, COLORREF color, int width) {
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
    // The old pen is selected back before ours is deleted, since GDI objects should not be deleted
    // while still selected.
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
    // Empty text is measured as "X" for its height and then given zero width, so it still has a
    // line height.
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
    // A box wider or taller than the picture is pinned to its top or left edge instead of going
    // negative: width 300 in a picture 200 wide gives x 0.
    int x = std::max(0, (int)(picture.cx - width) / 2);
    int y = std::max(0, (int)(picture.cy - height) / 2);
    return RECT{x, y, x + width, y + height};
}

RECT CloseBox(const RECT& outer) {
    // A square kCaptionHeight - 6 pixels on a side, 3 pixels in from the frame's inner top-right
    // corner.
    const int size = kCaptionHeight - 6, right = outer.right - 1 - 3, top = outer.top + 1 + 3;
    return RECT{right - size, top, right, top + size};
}

// A window's frame: face, border and caption bar, with the caption's close box when
// asked; returns the client area.
RECT DrawFrame(HDC dc, const RECT& outer, const std::string& caption, bool closeBox) {
    Fill(dc, outer, kFace);
    Border(dc, outer, kBorder);
    RECT bar{outer.left + 1, outer.top + 1, outer.right - 1, outer.top + 1 + kCaptionHeight};
    Fill(dc, bar, kCaption);
    SIZE s = Measure(dc, caption);
    Text(dc, bar.left + 6, bar.top + (kCaptionHeight - s.cy) / 2, caption, kCaptionText);
    if (closeBox) {
        // Over the end of a caption too long for the bar.
        const RECT box = CloseBox(outer);
        Fill(dc, RECT{box.left - 3, bar.top, bar.right, bar.bottom}, kCaption);
        // A cross, two pixels thick, in the middle of the box.
        const int l = box.left + 4, t = box.top + 4, n = box.right - box.left - 8;
        for (int d = 0; d < 2; ++d) {
            Line(dc, POINT{l + d, t}, POINT{l + d + n, t + n}, kCaptionText);
            Line(dc, POINT{l + n - d, t}, POINT{l - d, t + n}, kCaptionText);
        }
    }
    // The client area lies below the caption bar and inside the one-pixel border.
    return RECT{outer.left + 1, bar.bottom, outer.right - 1, outer.bottom - 1};
}

void DrawButton(HDC dc, const RECT& r, const std::string& text, bool isDefault, bool focused, bool enabled) {
    Fill(dc, r, kButtonFace);
    // A default button gets a 2-pixel highlighted border; a focused one gets a 1-pixel highlight
    // and a second border 3 pixels further in.
    Border(dc, r, isDefault || focused ? kHighlight : kBorder, isDefault ? 2 : 1);
    if (focused) Border(dc, RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, kBorder);
    TextIn(dc, r, text, enabled ? kText : kGrayText);
}

namespace {
constexpr int kFieldInset = 4;

// The first character a field shows: the text scrolls left just enough for the caret.
size_t FieldFirst(HDC dc, const RECT& r, const std::string& text, size_t caret) {
    const int room = (int)(r.right - r.left) - 2 * kFieldInset;
    caret = std::min(caret, text.size());
    size_t from = 0;
    while (from < caret && Measure(dc, text.substr(from, caret - from)).cx > room) ++from;
    return from;
}
}  // namespace

void DrawField(HDC dc, const RECT& r, const std::string& text, const FieldState& state, bool focused, bool enabled) {
    Fill(dc, r, kField);
    Border(dc, r, focused ? kHighlight : kBorder);
    const int room = (int)(r.right - r.left) - 2 * kFieldInset;
    const size_t from = FieldFirst(dc, r, text, state.caret);
    // From there, as many characters as fit are shown; text past the room is cut off.
    size_t count = text.size() - from;
    while (count > 0 && Measure(dc, text.substr(from, count)).cx > room) --count;
    const std::string shown = text.substr(from, count);
    const SIZE s = Measure(dc, shown.empty() ? std::string("X") : shown);
    const int x = r.left + kFieldInset, y = r.top + (r.bottom - r.top - s.cy) / 2;
    Text(dc, x, y, shown, enabled ? kText : kGrayText);
    // The selected characters in sight, lit.
    const size_t a = std::clamp(state.selectionStart, from, from + count) - from;
    const size_t b = std::clamp(state.selectionEnd, from, from + count) - from;
    if (a < b) {
        const int left = x + (int)Measure(dc, shown.substr(0, a)).cx;
        const std::string lit = shown.substr(a, b - a);
        Fill(dc, RECT{left, y, left + (int)Measure(dc, lit).cx, y + s.cy}, kHighlight);
        Text(dc, left, y, lit, kHighlightText);
    }
    if (focused) {
        // FieldFirst never returns past the caret, so the measured span is never negative.
        const int cx = x + (int)Measure(dc, text.substr(from, std::min(state.caret, text.size()) - from)).cx;
        Line(dc, POINT{cx, y}, POINT{cx, y + s.cy}, kText);
    }
}

size_t FieldIndexAt(HDC dc, const RECT& r, const std::string& text, size_t caret, int x) {
    const size_t from = FieldFirst(dc, r, text, caret);
    const int at = x - (r.left + kFieldInset);
    // The nearer side of the character under the point.
    size_t index = from;
    while (index < text.size()) {
        const int before = Measure(dc, text.substr(from, index - from)).cx;
        const int after = Measure(dc, text.substr(from, index + 1 - from)).cx;
        // Stops at the first character whose midpoint, rounded up, lies right of the point: with
        // before 10 and after 17 the midpoint is 14, so x offset 13 stays at that index and 14
        // moves past it; a click beyond the end gives text.size().
        if (at < (before + after + 1) / 2) break;
        ++index;
    }
    return index;
}

// Breaks text into lines at its line ends and, where a line is wider than `width`, at spaces.
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Testing with <= lets a trailing '\n' give a final empty line and empty text give one empty
    // line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A CRLF line end loses its '\r'.
        if (!para.empty() && para.back() == '\r') para.pop_back();
        std::string line;
        size_t at = 0;
        while (at <= para.size()) {
            size_t space = para.find(' ', at);
            std::string word = para.substr(at, space == std::string::npos ? std::string::npos : space - at);
            std::string wider = line.empty() ? word : line + " " + word;
            // A word starts a new line only when the current line already holds something, so a
            // single word wider than width stays whole on its own line.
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

Control KindOf(HWND hwnd) {
    char name[32] = {};
    // Class names longer than 31 characters are truncated.
    GetClassNameA(hwnd, name, sizeof name);
    if (strcasecmp(name, "Edit") == 0) return Control::Edit;
    if (strcasecmp(name, "Button") == 0) return Control::Button;
    if (strcasecmp(name, "Static") != 0) return Control::Other;
    // Static controls are split by their SS_ICON type into icons and text; any other class is
    // Other, which Draw skips.
    return (GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON ? Control::Icon : Control::Text;
}

std::string TextOf(HWND hwnd) {
    // Window text longer than 1023 characters is cut off there.
    char text[1024] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

}  // namespace host::drawn
