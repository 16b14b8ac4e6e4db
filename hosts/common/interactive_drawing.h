// What every box the interactive desktop draws shares: its colours and sizes, the
// drawing of frames, buttons, fields and wrapped text, and the layer each open box,
// menu or dialog is while it is shown.
#pragma once

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "interactive_desktop.h"

namespace host {

namespace drawn {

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

bool Inside(const RECT& r, POINT p);
void Fill(HDC dc, const RECT& r, COLORREF color);
void Border(HDC dc, const RECT& r, COLORREF color, int width = 1);
void Line(HDC dc, POINT from, POINT to, COLORREF color);
void Text(HDC dc, int x, int y, const std::string& text, COLORREF color);
SIZE Measure(HDC dc, const std::string& text);
// Text centred in a rectangle.
void TextIn(HDC dc, const RECT& r, const std::string& text, COLORREF color);
// A box of `width` x `height` in the middle of the picture, kept inside it where it fits.
RECT Centered(SIZE picture, int width, int height);
// A window's frame: face, border and caption bar, with the caption's close box when
// asked; returns the client area.
RECT DrawFrame(HDC dc, const RECT& outer, const std::string& caption, bool closeBox = false);
// Where a frame's close box is.
RECT CloseBox(const RECT& outer);
void DrawButton(HDC dc, const RECT& r, const std::string& text, bool isDefault, bool focused, bool enabled = true);
// An edit field: as much of its text as fits, from where the caret still shows; its
// selection lit; the caret where it has the focus.
struct FieldState {
    size_t selectionStart = 0, selectionEnd = 0, caret = 0;
};
void DrawField(HDC dc, const RECT& r, const std::string& text, const FieldState& state, bool focused,
               bool enabled = true);
// The character of a field's text before which a click at `x` puts the caret, the field
// shown as DrawField shows it.
size_t FieldIndexAt(HDC dc, const RECT& r, const std::string& text, size_t caret, int x);
// Breaks text into lines at its line ends and, where a line is wider than `width`, at spaces.
std::vector<std::string> Wrap(HDC dc, const std::string& text, int width);

enum class Control { Other, Text, Icon, Edit, Button };
Control KindOf(HWND hwnd);
std::string TextOf(HWND hwnd);

}  // namespace drawn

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
    // What it draws in windows of its own, in the picture's coordinates (Overlay::Popups).
    virtual std::vector<RECT> Popups() const { return {}; }
    // Draws popup `index` of the last Popups() into `dc`, which holds it at (0, 0).
    virtual void DrawPopup(size_t index, HDC dc) {
        (void)index;
        (void)dc;
    }

protected:
    SIZE Picture() const {
        RECT r{};
        GetClientRect(desktop_.top_, &r);
        return SIZE{r.right, r.bottom};
    }
    // Where popups may go, in the picture's coordinates; the picture itself at least.
    RECT PopupArea() const {
        RECT area = desktop_.presenter_.PopupArea();
        RECT picture{0, 0, Picture().cx, Picture().cy};
        UnionRect(&area, &area, &picture);
        return area;
    }
    HDC Measuring() const { return desktop_.measure_; }

    InteractiveDesktop& desktop_;
};

}  // namespace host
