#include "page_loop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "presenter.h"
#include "win/clock.h"
#include "win/loop_seam.h"

namespace host {

namespace {

int g_wake[2] = {-1, -1};  // the handler's byte wakes the loop from its wait
Presenter* g_presenter = nullptr;

void OnStopSignal(int signal) {
    RequestStop(signal);
    char c = 1;
    ssize_t n = write(g_wake[1], &c, 1);
    (void)n;
}

// Both timers also end a modal loop the page's plug-in may be running: they post WM_QUIT.
void OnEnd(HWND, UINT, UINT_PTR, DWORD) {
    if (StopRequested()) PostQuitMessage(0);
}

void OnPresent(HWND, UINT, UINT_PTR, DWORD) {
    if (g_presenter && !g_presenter->Update()) {
        RequestStop();  // the person closed the window
        PostQuitMessage(0);
    }
}

}  // namespace

void CatchStopSignals() {
    if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    if (g_wake[0] >= 0)
        qplatform::WatchFd(g_wake[0], POLLIN, [](short) {
            char buf[16];
            while (read(g_wake[0], buf, sizeof buf) > 0) {
            }
            PostQuitMessage(0);
        });
}

void RunUntilStopped(Presenter& presenter) {
    g_presenter = &presenter;
    const UINT_PTR present = presenter.HasDisplay() ? SetTimer(nullptr, 0, 30, OnPresent) : 0;
    UINT_PTR end = 0;  // wakes the loop at the end of --seconds
    if (const uint64_t at = StopTime(); at) {
        const uint64_t now = qplatform::NowMs();
        end = SetTimer(nullptr, 0, UINT(std::min<uint64_t>(at > now ? at - now : 1, USER_TIMER_MAXIMUM)), OnEnd);
    }
    MSG msg;
    while (!StopRequested() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (StopRequested()) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (end) KillTimer(nullptr, end);
    if (present) KillTimer(nullptr, present);
    g_presenter = nullptr;
}

void FinishPending() {
    MSG msg;
    for (int n = 0; n < kFinishingMessages && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (msg.message == WM_QUIT) continue;
        if (msg.message == WM_TIMER) break;  // timers come last: nothing else is pending
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace host
