// A window class that records every message it gets, for the windows-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/clock.h"
#include "win/loop_seam.h"
#include "win/win.h"

// One call to the recording procedure: the window and the message, with both parameters as passed.
struct Received {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// SetUp points the static log pointers at this test's vectors, starts a manual clock at 1000 and
// registers the class. TearDown destroys whatever Make created and pumps before it clears the
// pointers, so messages caused by the destruction are still logged.
class RecordingWindowTest : public ::testing::Test {
protected:
    // Static because Proc is a plain function with no test object. The pointers are null outside a
    // test, so stray calls are dropped.
    static inline std::vector<Received>* log = nullptr;
    static inline std::vector<RECT>* paints = nullptr;

    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (log) log->push_back({h, m, w, l});
        // BeginPaint gives the update rectangle, which is recorded; EndPaint ends the paint.
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            if (paints) paints->push_back(ps.rcPaint);
            EndPaint(h, &ps);
            return 0;
        }
        // Returning 1 reports the background as erased, so the default erase is skipped.
        if (m == WM_ERASEBKGND) return 1;
        return DefWindowProcA(h, m, w, l);
    }

    void SetUp() override {
        log = &log_;
        paints = &paints_;
        qplatform::UseManualClock(1000);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "RecordingWindow";
        RegisterClassA(&wc);  // already registered after the first test: fine
        // Drains messages left from earlier work so they do not reach this test's log.
        qplatform::PumpPendingMessages();
    }

    void TearDown() override {
        for (HWND h : created_)
            if (IsWindow(h)) DestroyWindow(h);
        // Drains what the destruction queued while the log still points here, so it cannot reach
        // the next test.
        qplatform::PumpPendingMessages();
        qplatform::UseRealClock();
        log = nullptr;
        paints = nullptr;
    }

    // Width and height come from the rectangle's edges; the default makes a 100 by 80 window at
    // the origin. The child id is passed in the HMENU argument.
    HWND Make(DWORD style, HWND parent = nullptr, RECT r = {0, 0, 100, 80}, int id = 0) {
        HWND h = CreateWindowExA(0, "RecordingWindow", "", style, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)),
                                 nullptr, nullptr);
        created_.push_back(h);
        return h;
    }

    // A window of a class of its own, whose procedure the test gives; destroyed at the end.
    HWND MakeWithProc(WNDPROC proc, const char* className) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = className;
        RegisterClassA(&wc);  // already registered after the first test: fine
        HWND h = CreateWindowExA(0, className, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        created_.push_back(h);
        return h;
    }

    std::vector<UINT> MessagesTo(HWND h) const {
        std::vector<UINT> out;
        for (auto& r : log_)
            if (r.hwnd == h) out.push_back(r.msg);
        return out;
    }

    int Count(HWND h, UINT msg) const {
        int n = 0;
        // Each record that matches both the window and the message adds 1, since the comparison
        // converts to 0 or 1.
        for (auto& r : log_) n += (r.hwnd == h && r.msg == msg);
        return n;
    }

    std::vector<Received> log_;
    std::vector<RECT> paints_;
    std::vector<HWND> created_;
};
