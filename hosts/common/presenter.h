// The window presenter of the hosts: shows a top-level platform window on the
// screen through SDL2 when a display exists, and delivers the mouse and keyboard
// to the platform windows under them; without a display it shows nothing and the
// host runs headless.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "win/win.h"

namespace host {

enum class PresentMode { Auto, Headless, Window };

struct PresenterOptions {
    PresentMode mode = PresentMode::Auto;
    std::string title;
    // A key typed in the shown window (the character, or a negative code for the
    // keys in KeyCode); true when the host used it, so it goes no further.
    std::function<bool(int key)> onKey;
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
};

// The deepest visible window under a point of `top`'s client area (top itself
// when no child is there).
HWND WindowAt(HWND top, POINT client, POINT* local);

}  // namespace host
