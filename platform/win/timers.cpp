// Window and thread timers. A due timer is turned into WM_TIMER when the queue is
// otherwise idle, so one timer never has more than one WM_TIMER pending.
#include <algorithm>

#include "win/clock.h"
#include "win/internal.h"

namespace qplatform::detail {

namespace {

UINT ClampPeriod(UINT ms) {
    if (ms < USER_TIMER_MINIMUM) return USER_TIMER_MINIMUM;
    if (ms > USER_TIMER_MAXIMUM) return USER_TIMER_MAXIMUM;
    return ms;
}

std::mutex g_thread_timer_ids;
UINT_PTR g_next_thread_timer = 0x7FF0;

}  // namespace

uint64_t EarliestTimerDue(ThreadQueue& q) {
    std::lock_guard<std::mutex> lock(q.mutex);
    uint64_t due = UINT64_MAX;
    for (auto& t : q.timers) due = std::min(due, t.due);
    return due;
}

bool TakeDueTimer(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    uint64_t now = qplatform::NowMs();
    std::lock_guard<std::mutex> lock(q.mutex);
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (t.due > now) continue;
        MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {0, 0}};
        if (!MessageMatches(m, filter, min, max)) continue;
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    *msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc),
               static_cast<DWORD>(now), {0, 0}};
    if (remove) best->due = now + best->period;
    return true;
}

void RemoveTimersOfWindow(HWND hwnd) {
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    auto q = QueueOf(thread);
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->mutex);
    auto& ts = q->timers;
    ts.erase(std::remove_if(ts.begin(), ts.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), ts.end());
}

bool IsLiveTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto& t : q.timers)
        if (t.hwnd == hwnd && t.id == id && t.proc == proc) return true;
    return false;
}

}  // namespace qplatform::detail

using namespace qplatform::detail;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> q;
    // A window's timers belong to its thread: another thread's window counts as none.
    if (hwnd && (!CheckWindow(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    q = QueueOf(CurrentQueue().thread);
    UINT period = ClampPeriod(elapseMs);
    uint64_t due = qplatform::NowMs() + period;
    UINT_PTR result;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        auto existing = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) {
            return t.hwnd == hwnd && t.id == id && (hwnd || id != 0);
        });
        if (existing != q->timers.end()) {
            existing->period = period;
            existing->due = due;
            existing->proc = proc;
            result = hwnd ? (id ? id : 1) : id;
        } else {
            UINT_PTR timer_id = id;
            if (!hwnd) {
                std::lock_guard<std::mutex> ids(g_thread_timer_ids);
                timer_id = ++g_next_thread_timer;
            }
            q->timers.push_back(Timer{hwnd, timer_id, period, due, proc});
            result = hwnd ? (id ? id : 1) : timer_id;
        }
    }
    q->Wake();
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q.timers.end()) return FALSE;
    q.timers.erase(it);
    return TRUE;
}
