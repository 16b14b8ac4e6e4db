// The window presenter of the hosts: shows a top-level platform window on the
// screen through SDL2 when a display exists, and delivers the mouse and keyboard
// to the platform windows under them; without a display it shows nothing and the
// host runs headless.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "win/win.h"

namespace host {

// The platform's virtual keys the presenter delivers.
constexpr WPARAM kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr WPARAM kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr WPARAM kVkEnd = VK_END, kVkHome = VK_HOME, kVkDelete = VK_DELETE, kVkA = 0x41;

// Input for what is drawn over the page.
struct OverlayInput {
    // WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEMOVE, WM_KEYDOWN, WM_CHAR
    UINT message = 0;
    WPARAM key = 0;   // WM_KEYDOWN: the virtual key; WM_CHAR: the character (ANSI code page)
    POINT point{};    // mouse messages: in the window's client area
    bool shift = false;
    bool ctrl = false;
};

// What the presenter draws over the page's picture and offers the input to first:
// the interactive desktop's boxes, menus and dialogs.
class Overlay {
public:
    virtual ~Overlay() = default;
    // Whether anything is to be drawn.
    virtual bool Showing() const = 0;
    // Draws over the page's picture, which `dc` holds (width x height).
    virtual void Draw(HDC dc, int width, int height) = 0;
    // True when the overlay took the input; otherwise it goes to the page's windows.
    // Its points are in the page window's client area, also over a popup.
    virtual bool Input(const OverlayInput& input) = 0;
    // What is drawn in windows of its own beside the page's (a menu the window is too
    // small for), in the page window's client coordinates, inside the presenter's
    // PopupArea. By default: nothing.
    virtual std::vector<RECT> Popups() { return {}; }
    // Draws popup `index` of the last Popups(); `dc` holds it with its top-left at (0, 0).
    virtual void DrawPopup(size_t index, HDC dc) {
        (void)index;
        (void)dc;
    }
};

enum class PresentMode { Auto, Headless, Window };

struct PresenterOptions {
    PresentMode mode = PresentMode::Auto;
    std::string title;
    // A key typed in the shown window (the character, or a negative code for the
    // keys in KeyCode); true when the host used it, so it goes no further.
    std::function<bool(int key)> onKey;
    // What was put on the screen, after every update.
    std::function<void(const qplatform::Pixels& shown)> onShown;
    // Each popup put on the screen, with its top-left in the page window's client
    // coordinates, before the update's onShown.
    std::function<void(const qplatform::Pixels& shown, POINT at)> onPopupShown;
};

// Keys that are not characters.
enum KeyCode { KEY_LEFT = -1, KEY_UP = -2, KEY_RIGHT = -3, KEY_DOWN = -4 };

class Presenter {
public:
    // A presenter for `top`; a headless one when no display can be opened or
    // headless is asked for.
    static std::unique_ptr<Presenter> Create(HWND top, const PresenterOptions& options);
    virtual ~Presenter() = default;

    virtual bool HasDisplay() const = 0;
    // Puts the window's last painted pixels on the screen and delivers the input
    // that came since the last call; false once the person closed the window.
    virtual bool Update() = 0;
    // Draws `overlay` (not owned) over the page from now on; nullptr removes it.
    virtual void SetOverlay(Overlay* overlay) = 0;
    // Where an overlay's popups may go, in the page window's client coordinates: the
    // screen the window is on; the client area itself where no popup window can be
    // placed beside it.
    virtual RECT PopupArea() const = 0;
};

// The deepest visible window under a point of `top`'s client area (top itself
// when no child is there).
HWND WindowAt(HWND top, POINT client, POINT* local);

}  // namespace host
