// Window and thread timers. A due timer is turned into WM_TIMER when the queue is
// otherwise idle, so one timer never has more than one WM_TIMER pending; due timers are
// taken earliest first, and a taken one is due again a period after it was handled.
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

Timer* TimerSet::Find(HWND hwnd, UINT_PTR id) {
    auto it = by_key_.find(KeyOf(hwnd, id));
    return it == by_key_.end() ? nullptr : &it->second.timer;
}

void TimerSet::Set(const Timer& timer) {
    Key key = KeyOf(timer.hwnd, timer.id);
    auto it = by_key_.find(key);
    if (it == by_key_.end()) {
        auto slot = by_due_.emplace(timer.due, key);
        by_key_.emplace(key, Entry{timer, slot});
        return;
    }
    it->second.timer = timer;
    it->second.timer.due = it->second.slot->first;
    Reschedule(&it->second.timer, timer.due);
}

bool TimerSet::Remove(HWND hwnd, UINT_PTR id) {
    auto it = by_key_.find(KeyOf(hwnd, id));
    if (it == by_key_.end()) return false;
    by_due_.erase(it->second.slot);
    by_key_.erase(it);
    return true;
}

void TimerSet::RemoveWindow(HWND hwnd) {
    auto it = by_key_.lower_bound(KeyOf(hwnd, 0));
    while (it != by_key_.end() && it->first.first == reinterpret_cast<uintptr_t>(hwnd)) {
        by_due_.erase(it->second.slot);
        it = by_key_.erase(it);
    }
}

void TimerSet::Reschedule(Timer* timer, uint64_t due) {
    auto& entry = by_key_.find(KeyOf(timer->hwnd, timer->id))->second;
    auto node = by_due_.extract(entry.slot);
    node.key() = due;
    entry.slot = by_due_.insert(std::move(node));  // after the timers already due then
    timer->due = due;
}

uint64_t EarliestTimerDue(ThreadQueue& q) {
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.timers.EarliestDue();
}

bool TakeDueTimer(ThreadQueue& q, HWND filter, UINT min, UINT max, bool remove, MSG* msg) {
    uint64_t now = qplatform::NowMs();
    std::lock_guard<std::mutex> lock(q.mutex);
    Timer* t = q.timers.FirstDue(std::min(now, q.timer_horizon), [&](const Timer& t) {
        MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), 0, {0, 0}};
        return MessageMatches(m, filter, min, max);
    });
    if (!t) return false;
    *msg = MSG{t->hwnd, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), static_cast<DWORD>(now), {0, 0}};
    if (remove) {
        q.timers.Reschedule(t, now + t->period);
        t->taken = true;
    }
    return true;
}

void RearmHandledTimer(HWND hwnd, UINT_PTR id) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    Timer* t = q.timers.Find(hwnd, id);
    if (!t || !t->taken) return;  // killed or set anew meanwhile, or a WM_TIMER of no take
    t->taken = false;
    q.timers.Reschedule(t, std::max(t->due, qplatform::NowMs() + t->period));
}

void RemoveTimersOfWindow(HWND hwnd) {
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    auto q = QueueOf(thread);
    if (!q) return;
    std::lock_guard<std::mutex> lock(q->mutex);
    q->timers.RemoveWindow(hwnd);
}

bool IsLiveTimer(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    const Timer* t = q.timers.Find(hwnd, id);
    return t && t->proc == proc;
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
        // A window's timer is its (window, id); a thread timer keeps the id it was given.
        if (hwnd || (id != 0 && q->timers.Find(nullptr, id))) {
            q->timers.Set(Timer{hwnd, id, period, due, proc});
            result = hwnd ? (id ? id : 1) : id;
        } else {
            std::lock_guard<std::mutex> ids(g_thread_timer_ids);
            result = ++g_next_thread_timer;
            q->timers.Set(Timer{nullptr, result, period, due, proc});
        }
    }
    q->Wake();
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    ThreadQueue& q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.timers.Remove(hwnd, id) ? TRUE : FALSE;
}
