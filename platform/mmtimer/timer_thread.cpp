// Multimedia timers: a thread per timer, waiting on the platform clock. Under
// the manual clock a tick becomes due only when the advance reaches this
// layer's clock listener (so listeners before it, such as a sound device's,
// have caught up first), and the advance returns once every timer has run the
// ticks that became due, so tests see each tick's effects without sleeping.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "mmtimer/mmsystem.h"
#include "win/clock.h"

namespace {

struct TimerState {
    UINT id = 0;
    UINT period = 0;
    bool periodic = false;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR_T user = 0;
    uint64_t due = 0;
    bool cancelled = false;
    bool running = false;  // a tick is in its callback
    std::thread thread;
};

struct Timers {
    std::mutex mutex;
    std::condition_variable changed;  // clock moved, timer cancelled, tick done
    std::map<UINT, std::shared_ptr<TimerState>> live;
    UINT next_id = 1;
    int listener = 0;
    uint64_t released = 0;  // manual clock: the time up to which ticks may run
};

Timers& T() {
    static Timers* t = new Timers;
    return *t;
}

thread_local UINT t_current_timer = 0;

// A timer has caught up when it runs no tick and none is due on the clock.
bool CaughtUp(const TimerState& s, uint64_t now) { return s.cancelled || (!s.running && s.due > now); }

void Run(std::shared_ptr<TimerState> s) {
    t_current_timer = s->id;
    std::unique_lock<std::mutex> lock(T().mutex);
    while (!s->cancelled) {
        const bool manual = qplatform::IsManualClock();
        const uint64_t now = manual ? std::min(qplatform::NowMs(), T().released) : qplatform::NowMs();
        if (now < s->due) {
            if (manual) T().changed.wait(lock);
            else T().changed.wait_for(lock, std::chrono::milliseconds(s->due - now));
            continue;
        }
        s->running = true;
        lock.unlock();
        s->callback(s->id, 0, s->user, 0, 0);
        lock.lock();
        s->running = false;
        if (!s->periodic) s->cancelled = true;
        s->due += s->period;
        T().changed.notify_all();
    }
}

void OnClockMoved() {
    std::unique_lock<std::mutex> lock(T().mutex);
    T().released = qplatform::NowMs();
    T().changed.notify_all();
    if (!qplatform::IsManualClock()) return;
    // A tick's own advance of the clock must not wait for itself.
    if (t_current_timer != 0) return;
    const uint64_t now = qplatform::NowMs();
    T().changed.wait(lock, [&] {
        return std::all_of(T().live.begin(), T().live.end(), [&](const auto& e) { return CaughtUp(*e.second, now); });
    });
}

}  // namespace

MMRESULT timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK fptc, DWORD_PTR_T dwUser, UINT fuEvent) {
    if (fptc == nullptr || uDelay == 0 || (fuEvent & ~TIME_PERIODIC) != 0) return 0;
    auto s = std::make_shared<TimerState>();
    s->period = uDelay;
    s->periodic = (fuEvent & TIME_PERIODIC) != 0;
    s->callback = fptc;
    s->user = dwUser;
    std::lock_guard<std::mutex> lock(T().mutex);
    if (T().listener == 0) {
        T().listener = qplatform::AddClockListener(OnClockMoved);
        T().released = qplatform::NowMs();
    }
    s->id = T().next_id++;
    if (T().next_id == 0) T().next_id = 1;
    s->due = qplatform::NowMs() + uDelay;
    T().live[s->id] = s;
    s->thread = std::thread(Run, s);
    return s->id;
}

MMRESULT timeKillEvent(UINT uTimerID) {
    std::shared_ptr<TimerState> s;
    {
        std::lock_guard<std::mutex> lock(T().mutex);
        auto it = T().live.find(uTimerID);
        if (it == T().live.end()) return MMSYSERR_INVALPARAM;
        s = it->second;
        T().live.erase(it);
        s->cancelled = true;
        T().changed.notify_all();
    }
    if (std::this_thread::get_id() == s->thread.get_id()) {
        s->thread.detach();  // killed from its own tick: it ends when the tick returns
    } else {
        s->thread.join();
    }
    return TIMERR_NOERROR;
}
