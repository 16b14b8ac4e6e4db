// A page window shown in an SDL window of the dummy video driver with the interactive
// desktop over it, for the tests of what that desktop draws and how it answers keys and
// the mouse; and the colour boxes those tests find in the frames it shows.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/desktop.h"
#include "desktop/headless/headless_desktop.h"
#include "gdi/gdi.h"
#include "interactive_desktop.h"
#include "presenter.h"
#include "win/system.h"

namespace desktop_page {

constexpr uint32_t kCaption = 0x0054A6;  // the caption bar of a box or dialog

struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
};

// The bounding box of the pixels of one colour, from row `from` down.
inline Box Find(const qplatform::Pixels& p, uint32_t color, int from = 0) {
    Box b{p.width, p.height, -1, -1};
    for (int y = from; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if ((p.At(x, y) & 0xFFFFFF) == color) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// A popup window the presenter showed, with its top-left in the page's client coordinates.
struct ShownPopup {
    qplatform::Pixels pixels;
    POINT at{};
};

inline void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// The page is a window of the class given, drawn by its procedure, 480 x 320.
class DesktopPageTest : public testing::Test {
protected:
    DesktopPageTest(const char* pageClass, WNDPROC pageProc) : pageClass_(pageClass), pageProc_(pageProc) {}

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = pageProc_;
        wc.lpszClassName = pageClass_;
        RegisterClassA(&wc);
        page_ = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, 480, 320, nullptr, nullptr, nullptr, nullptr);
        UpdateWindow(page_);
        host::PresenterOptions options;
        options.mode = host::PresentMode::Window;
        options.onPopupShown = [this](const qplatform::Pixels& shown, POINT at) {
            shownPopups_.push_back(ShownPopup{shown, at});
        };
        options.onShown = [this](const qplatform::Pixels& shown) {
            popups_ = std::move(shownPopups_);
            shownPopups_.clear();
            // A box or dialog that nobody answers must not hang the test.
            if (++frames_ == 2000) PostQuitMessage(0);
            if (onFrame_) {
                auto f = onFrame_;
                if (f(shown)) onFrame_ = nullptr;
            }
        };
        presenter_ = host::Presenter::Create(page_, options);
        ASSERT_TRUE(presenter_->HasDisplay()) << SDL_GetError();
        desktop_ = std::make_unique<host::InteractiveDesktop>(page_, *presenter_, qplatform::GetHeadlessDesktop());
        qplatform::SetDesktop(desktop_.get());
    }

    void TearDown() override {
        qplatform::SetDesktop(nullptr);
        desktop_.reset();
        presenter_.reset();
        DestroyWindow(page_);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Runs `step` on every frame shown until it answers true.
    void OnFrames(std::function<bool(const qplatform::Pixels&)> step) { onFrame_ = std::move(step); }

    HWND page_ = nullptr;
    std::unique_ptr<host::Presenter> presenter_;
    std::unique_ptr<host::InteractiveDesktop> desktop_;
    int frames_ = 0;
    // The popups shown with the last frame.
    std::vector<ShownPopup> popups_;

private:
    std::vector<ShownPopup> shownPopups_;
    const char* pageClass_;
    WNDPROC pageProc_;
    std::function<bool(const qplatform::Pixels&)> onFrame_;
};

}  // namespace desktop_page
