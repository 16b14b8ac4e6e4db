/*
 * Checks that a presenter created in headless mode has no display but still updates, and that
 * host::WindowAt finds the deepest visible window under a point in the top window and gives that
 * point in the found window's own coordinates.
 */
#include <gtest/gtest.h>

#include "presenter.h"

namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(Presenter, HeadlessWhenAskedAndTheMouseFindsTheDeepestVisibleChild) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "PresenterTestWindow";
    RegisterClassA(&wc);
    HWND top = CreateWindowExA(0, "PresenterTestWindow", "", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "PresenterTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 20, 200, 100, top, nullptr, nullptr, nullptr);
    HWND inner = CreateWindowExA(0, "PresenterTestWindow", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, child, nullptr, nullptr, nullptr);
    HWND hidden = CreateWindowExA(0, "PresenterTestWindow", "", WS_CHILD, 300, 0, 50, 50, top, nullptr, nullptr, nullptr);

    host::PresenterOptions options;
    options.mode = host::PresentMode::Headless;
    auto presenter = host::Presenter::Create(top, options);
    EXPECT_FALSE(presenter->HasDisplay());
    EXPECT_TRUE(presenter->Update());

    // Child origins add up: inner sits at 5,5 inside child at 10,20, so 16,26 is 1,1 in inner.
    // 209,119 is child's last pixel, while 210,120 lies past its 200 by 100 extent and falls back
    // to top.
    struct Case {
        POINT at;
        HWND want;
        POINT local;
    } cases[] = {
        {{0, 0}, top, {0, 0}},
        {{10, 20}, child, {0, 0}},
        {{16, 26}, inner, {1, 1}},
        {{209, 119}, child, {199, 99}},
        {{210, 120}, top, {210, 120}},
        {{310, 10}, top, {310, 10}},  // the hidden window takes no clicks
    };
    for (const Case& c : cases) {
        POINT local{};
        EXPECT_EQ(host::WindowAt(top, c.at, &local), c.want) << c.at.x << "," << c.at.y;
        EXPECT_EQ(local.x, c.local.x);
        EXPECT_EQ(local.y, c.local.y);
    }
    DestroyWindow(hidden);
    DestroyWindow(top);
}

}  // namespace
