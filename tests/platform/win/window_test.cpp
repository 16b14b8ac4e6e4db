/*
 * Tests window management through RecordingWindowTest, whose procedure logs every message. It
 * covers subclassing through GWLP_WNDPROC and creation order with the one-shot creation hook. It
 * also covers recursive destruction, geometry along the parent chain and z-order, and clipping of
 * sizes to QUELIX_MAX_WINDOW_SIZE. Further tests cover right-button-up turned into WM_CONTEXTMENU,
 * and window text and focus. Most tests clear log_ just before the action under test, so
 * MessagesTo and Count see only what that action caused.
 */
#include <algorithm>
#include <climits>
#include <functional>

#include "recording_window.h"

namespace {

class WindowTest : public RecordingWindowTest {};

// These are globals because SubclassProc is a plain function; the subclass test sets them before
// it installs the procedure.
std::vector<UINT>* g_subclass_seen = nullptr;
WNDPROC g_original = nullptr;

// Records only messages from WM_USER up, handles WM_USER + 1 itself, and passes everything else
// through CallWindowProcA to the procedure it replaced.
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= WM_USER) g_subclass_seen->push_back(m);
    if (m == WM_USER + 1) return 99;  // taken over, never reaches the original
    return CallWindowProcA(g_original, h, m, w, l);
}

TEST_F(WindowTest, SubclassTakesMessagesAndUnsubclassGivesThemBack) {
    HWND h = Make(WS_VISIBLE);
    std::vector<UINT> seen;
    g_subclass_seen = &seen;
    // SetWindowLongPtrA returns the previous procedure, which becomes the target for forwarded
    // messages.
    g_original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    ASSERT_NE(g_original, nullptr);
    // Pumping and clearing here leave only the messages below to compare.
    qplatform::PumpPendingMessages();
    log_.clear();
    seen.clear();
    // The result 99 comes from SubclassProc, which shows that the subclass got the message first
    // and did not pass it on.
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 0, 0), 99);
    SendMessageA(h, WM_USER + 2, 0, 0);
    PostMessageA(h, WM_USER + 3, 0, 0);
    qplatform::PumpPendingMessages();
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(MessagesTo(h), (std::vector<UINT>{WM_USER + 2, WM_USER + 3})) << "passed on to the original";

    // Putting the original procedure back takes the subclass out of the path, so the next WM_USER
    // + 1 goes straight to the class procedure.
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_original));
    seen.clear();
    SendMessageA(h, WM_USER + 1, 0, 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Count(h, WM_USER + 1), 1);
}

TEST_F(WindowTest, CreationSendsItsMessagesAndTheHookRunsFirst) {
    // These are static locals because the hook is a lambda without captures; the log reaches it
    // through the void* context.
    static HWND hooked = nullptr;
    static size_t log_size_at_hook = 99;
    HookNextWindowCreate(
        [](HWND h, void* ctx) {
            hooked = h;
            // The log size when the hook runs shows whether any message reached the procedure
            // before the hook.
            log_size_at_hook = static_cast<std::vector<Received>*>(ctx)->size();
        },
        &log_);
    log_.clear();
    HWND h = Make(WS_VISIBLE, nullptr, {5, 6, 45, 36});
    EXPECT_EQ(hooked, h);
    EXPECT_EQ(log_size_at_hook, 0u) << "before WM_NCCREATE";
    auto msgs = MessagesTo(h);
    // Creation must produce at least WM_NCCREATE, WM_CREATE, WM_SIZE and WM_SHOWWINDOW; the last
    // two come from the visible style and the size.
    ASSERT_GE(msgs.size(), 4u);
    EXPECT_EQ(msgs[0], static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(msgs[1], static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(Count(h, WM_SIZE), 1);
    EXPECT_EQ(Count(h, WM_SHOWWINDOW), 1);
    HWND second = Make(0);
    EXPECT_NE(hooked, second) << "the hook is one-shot";
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A window with WS_CHILD and no parent is refused.
    EXPECT_EQ(CreateWindowExA(0, "RecordingWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr)
        << "a child needs a parent";
}

TEST_F(WindowTest, DestroyTakesChildrenTimersAndQueuedMessagesWithIt) {
    HWND parent = Make(WS_VISIBLE);
    // A child of zero size is still created and is taken down with its parent.
    HWND child = Make(WS_CHILD, parent, {0, 0, 0, 0});
    HWND grandchild = Make(WS_CHILD, child);
    SetTimer(child, 5, 100, nullptr);
    PostMessageA(child, WM_USER + 5, 0, 0);
    log_.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& r : log_)
        if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
    // WM_DESTROY goes from the parent down, and WM_NCDESTROY comes back up, so each window gets
    // WM_NCDESTROY after all its descendants.
    std::vector<std::pair<HWND, UINT>> expected{{parent, WM_DESTROY}, {child, WM_DESTROY},
                                                {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                                {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    log_.clear();
    // Moving the clock past the child's 100 ms timer shows that the timer died with the window.
    qplatform::AdvanceClock(1000);
    qplatform::PumpPendingMessages();
    EXPECT_TRUE(log_.empty()) << "no timer and no posted message reaches a destroyed window";
    // After destruction, posting fails, sending returns 0 and SetTimer returns 0.
    EXPECT_FALSE(PostMessageA(child, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(child, WM_USER, 0, 0), 0);
    EXPECT_FALSE(SetTimer(child, 1, 10, nullptr));
}

TEST_F(WindowTest, GeometryFollowsTheParentChain) {
    HWND top = Make(WS_VISIBLE, nullptr, {100, 200, 500, 600});
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, {10, 20, 110, 120});
    HWND inner = Make(WS_CHILD | WS_VISIBLE, child, {1, 2, 11, 12});
    POINT p{3, 4};
    ASSERT_TRUE(ClientToScreen(inner, &p));
    // Each level adds its own position within its parent: 100+10+1+3 = 114 and 200+20+2+4 = 226.
    EXPECT_EQ(p.x, 100 + 10 + 1 + 3);
    EXPECT_EQ(p.y, 200 + 20 + 2 + 4);
    ASSERT_TRUE(ScreenToClient(inner, &p));
    EXPECT_EQ(p.x, 3);
    RECT r;
    // The child's rectangle runs from 10,20 to 110,120, so its client area measures 100 by 100
    // from 0,0.
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(r.bottom, 100);

    log_.clear();
    ASSERT_TRUE(SetWindowPos(child, HWND_TOP, 30, 40, 320, 240, SWP_SHOWWINDOW));
    EXPECT_EQ(Count(child, WM_SIZE), 1);
    auto size = std::find_if(log_.begin(), log_.end(), [&](auto& x) { return x.hwnd == child && x.msg == WM_SIZE; });
    // WM_SIZE carries the new width in the low word and the height in the high word.
    EXPECT_EQ(LOWORD(size->lParam), 320);
    EXPECT_EQ(HIWORD(size->lParam), 240);
    GetWindowRect(child, &r);
    // The window rectangle is in screen coordinates: the parent's 100,200 plus 30,40 gives
    // 130,240.
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 240);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    // A new child goes to the top of the z-order, so GW_CHILD returns it until SetWindowPos with
    // HWND_TOP, SWP_NOMOVE and SWP_NOSIZE raises the first child again.
    HWND second = Make(WS_CHILD, top);
    EXPECT_EQ(GetWindow(top, GW_CHILD), second) << "a new child starts on top";
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    // A value that is not a window handle makes the call fail.
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x1234), HWND_TOP, 0, 0, 1, 1, 0));
}

// No window is larger than a desktop's largest, however it is made or sized; its
// WM_SIZE says the size it took.
TEST_F(WindowTest, SizesNoDesktopHoldsAreClippedToTheLargestWindow) {
    const int kMax = QUELIX_MAX_WINDOW_SIZE;
    // Both sizes are out of range, so both are clipped to kMax.
    HWND top = Make(0, nullptr, {0, 0, 2000000000, 70000});  // hidden: nothing paints its pixels
    RECT r{};
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, kMax);
    EXPECT_EQ(r.bottom, kMax);
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, {8, 8, 108, 108});
    struct Case {
        const char* how;
        int width, height;
        std::function<BOOL(int, int)> size;
    } cases[] = {
        {"SetWindowPos", 2000000000, 70000,
         [&](int w, int h) { return SetWindowPos(child, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER); }},
        {"MoveWindow", 70000, 2000000000, [&](int w, int h) { return MoveWindow(child, 8, 8, w, h, TRUE); }},
        {"SetWindowPos at the limit", kMax, kMax,
         [&](int w, int h) { return SetWindowPos(child, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER); }},
    };
    // Each case first resets the child to 100 by 100, so the sizing call is a real change and
    // sends WM_SIZE.
    for (const Case& c : cases) {
        SetWindowPos(child, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
        log_.clear();
        // Oversized requests succeed, and the size is clipped rather than the call refused.
        // WM_SIZE packs each size into 16 bits, so 70000 could not be reported as it was asked.
        EXPECT_TRUE(c.size(c.width, c.height)) << c.how;
        ASSERT_TRUE(GetClientRect(child, &r));
        EXPECT_EQ(r.right, kMax) << c.how;
        EXPECT_EQ(r.bottom, kMax) << c.how;
        auto size = std::find_if(log_.begin(), log_.end(), [&](auto& x) { return x.hwnd == child && x.msg == WM_SIZE; });
        ASSERT_NE(size, log_.end()) << c.how;
        EXPECT_EQ(LOWORD(size->lParam), kMax) << c.how;
        EXPECT_EQ(HIWORD(size->lParam), kMax) << c.how;
    }
    // A position as far out as an int goes still leaves room for the window's right edge.
    ASSERT_TRUE(SetWindowPos(child, nullptr, INT_MAX, INT_MIN, kMax, kMax, SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(child, &r));
    // A width of exactly kMax with the right edge past the left shows that left + width did not
    // wrap, even with left at INT_MAX; the INT_MIN top stays negative.
    EXPECT_GT(r.right, r.left);
    EXPECT_EQ(r.right - r.left, kMax);
    EXPECT_LT(r.top, 0);
}

TEST_F(WindowTest, RightButtonUpBecomesAContextMenuThatClimbsToTheParent) {
    HWND top = Make(WS_VISIBLE, nullptr, {50, 60, 250, 260});
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, {10, 10, 60, 60});
    log_.clear();
    // The message goes to the child at client point 5,7. The WM_CONTEXTMENU that reaches the
    // parent names the child in wParam and gives the screen point in lParam: 50+10+5 = 65 and
    // 60+10+7 = 77.
    SendMessageA(child, WM_RBUTTONUP, 0, MAKELPARAM(5, 7));
    ASSERT_EQ(Count(top, WM_CONTEXTMENU), 1);
    auto cm = std::find_if(log_.begin(), log_.end(), [&](auto& x) { return x.hwnd == top && x.msg == WM_CONTEXTMENU; });
    EXPECT_EQ(reinterpret_cast<HWND>(cm->wParam), child);
    EXPECT_EQ(GET_X_LPARAM(cm->lParam), 50 + 10 + 5);
    EXPECT_EQ(GET_Y_LPARAM(cm->lParam), 60 + 10 + 7);
}

TEST_F(WindowTest, TextAndFocus) {
    HWND a = Make(0);
    HWND b = Make(0);
    ASSERT_TRUE(SetWindowTextA(a, "hello"));
    char buf[4];
    // A four-byte buffer holds three characters and a terminator. The call returns the number
    // copied, while GetWindowTextLengthA still reports the full length of 5.
    EXPECT_EQ(GetWindowTextA(a, buf, sizeof buf), 3) << "cut to the buffer";
    EXPECT_STREQ(buf, "hel");
    EXPECT_EQ(GetWindowTextLengthA(a), 5);
    SetFocus(a);
    log_.clear();
    // SetFocus returns the window that had the focus. The change sends only WM_KILLFOCUS to the
    // old window and WM_SETFOCUS to the new one.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(MessagesTo(a), (std::vector<UINT>{WM_KILLFOCUS}));
    EXPECT_EQ(MessagesTo(b), (std::vector<UINT>{WM_SETFOCUS}));
}

}  // namespace
