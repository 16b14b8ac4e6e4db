/*
 * Keeps the stop state of the process in three atomics: a stop flag, the first signal's number,
 * and an optional end time. RequestStop and StopAfter set them, StopRequested and StopStatus read
 * them, and ClearStopRequest resets all three.
 */
#include "stop_request.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "win/clock.h"

namespace host {

namespace {
// Lock-free, so a signal handler may set them.
std::atomic<bool> g_stop{false};
// 0 means no signal has stopped the host.
std::atomic<int> g_signal{0};
std::atomic<uint64_t> g_end{0};  // platform milliseconds; 0: no end
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
}  // namespace

void RequestStop(int signal) {
    int none = 0;
    // The exchange only replaces 0, so after SIGINT and then SIGTERM the status stays 130.
    if (signal) g_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);  // the first one counts
    g_stop.store(true, std::memory_order_relaxed);
}

void StopAfter(double seconds) {
    // At least 1 ms is added, so StopAfter(0) still sets an end; 0 is reserved for "no end".
    g_end.store(qplatform::NowMs() + std::max<uint64_t>(1, uint64_t(seconds * 1000)), std::memory_order_relaxed);
}

bool StopRequested() {
    if (g_stop.load(std::memory_order_relaxed)) return true;
    const uint64_t end = g_end.load(std::memory_order_relaxed);
    return end && qplatform::NowMs() >= end;
}

unsigned long long StopTime() { return g_end.load(std::memory_order_relaxed); }

int StopStatus() {
    const int signal = g_signal.load(std::memory_order_relaxed);
    // A signal number of 2 gives 130.
    return signal ? 128 + signal : 0;
}

void ClearStopRequest() {
    g_stop.store(false, std::memory_order_relaxed);
    g_signal.store(0, std::memory_order_relaxed);
    g_end.store(0, std::memory_order_relaxed);
}

}  // namespace host
