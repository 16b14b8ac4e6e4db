// The platform clock: the real monotonic clock, or a manual one for tests.
#include "win/clock.h"

#include <time.h>

#include <atomic>
#include <map>
#include <utility>
#include <mutex>

#include "win/win.h"

namespace qplatform {

namespace {

// The flag is read by NowMs on every call, so a switch of clock reaches every thread at once.
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manual_now{0};

// Keys sort by order first, so every kDevices listener runs before any kTimers one; ids only grow,
// so within one order listeners run in the order they were added.
struct Listeners {
    std::mutex mutex;
    std::map<std::pair<ClockOrder, int>, std::function<void()>> map;  // by order, then by id
    int next = 1;
};

// The object is never destroyed, so calls made during static destruction still find it.
Listeners& L() {
    static Listeners* l = new Listeners;
    return *l;
}

uint64_t RealNowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds become milliseconds and nanoseconds are divided down; tv_sec 5 with tv_nsec
    // 250000000 gives 5250.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The listeners are copied under the lock and called after it is released, so a listener may add
// or remove listeners or advance the clock without deadlocking; one removed meanwhile still runs
// this round.
void Notify() {
    std::map<std::pair<ClockOrder, int>, std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> lock(L().mutex);
        copy = L().map;
    }
    for (auto& [key, f] : copy) f();
}

}  // namespace

uint64_t NowMs() { return g_manual.load() ? g_manual_now.load() : RealNowMs(); }

void UseManualClock(uint64_t start_ms) {
    // The time is stored before the flag, so a thread that sees the manual clock reads start_ms
    // and not an older value.
    g_manual_now.store(start_ms);
    g_manual.store(true);
    Notify();
}

void UseRealClock() {
    g_manual.store(false);
    Notify();
}

bool IsManualClock() { return g_manual.load(); }

void AdvanceClock(uint64_t ms) {
    if (!g_manual.load()) return;
    g_manual_now.fetch_add(ms);
    Notify();
}

int AddClockListener(std::function<void()> listener, ClockOrder order) {
    std::lock_guard<std::mutex> lock(L().mutex);
    int id = L().next++;
    L().map[{order, id}] = std::move(listener);
    return id;
}

void RemoveClockListener(int id) {
    std::lock_guard<std::mutex> lock(L().mutex);
    // Ids are unique across both orders, so erasing both keys removes the listener whatever its
    // order; an unknown id changes nothing.
    L().map.erase({ClockOrder::kDevices, id});
    L().map.erase({ClockOrder::kTimers, id});
}

}  // namespace qplatform

// Only the low 32 bits are kept; 2^32 + 5 ms reads as 5.
DWORD GetTickCount() { return static_cast<DWORD>(qplatform::NowMs()); }
