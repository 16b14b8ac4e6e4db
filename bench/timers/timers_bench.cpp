// What a page's N timers cost through the window timers, as the hosts' setTimeout and
// setInterval use them (hosts/common/script_engine.cpp: one window, ids counting up): N set
// with delays spread over 10 s, every other one an interval, then all fired by one pump on
// the manual clock, so nothing waits and only the timers' bookkeeping and the loop are timed;
// a timeout is killed in its own WM_TIMER, an interval is re-armed by the pump (and cleared
// untimed before the next run). Read against the bare work of the same shape, interleaved
// (interleaved.h): N (due, window and id) entries inserted into a std::multimap and taken
// earliest first, the intervals' put back a period later. Counter x_multimap is the median
// ratio with its lowest and highest round; ns_per_timer and bare_ns_per_timer are each side's
// median cost per timer.
//
// Both sides grow as log N, so x_multimap must not grow with N: it falls instead (here about
// 25 at 1,000 timers, 13 at 10,000, 6 to 9 at 100,000), the bare map's nodes leaving the
// cache while the pump's poll per message costs what it did. A scan of all timers per
// message makes it grow about tenfold per tenfold N (here 80, then 900 at 10,000).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "interleaved.h"
#include "win/clock.h"
#include "win/loop_seam.h"
#include "win/win.h"

namespace {

constexpr uint64_t kLongestDelayMs = 10000;

// Delays of 1 ms to 10 s, in no order.
std::vector<UINT> Delays(size_t n) {
    std::vector<UINT> out(n);
    uint32_t x = 12345;
    for (UINT& d : out) {
        x = x * 1664525u + 1013904223u;
        d = 1 + (x >> 8) % kLongestDelayMs;
    }
    return out;
}

long g_fired = 0;

// An interval's WM_TIMER leaves it set; a timeout's kills it, as the hosts do.
bool IsInterval(UINT_PTR id) { return id % 2 == 0; }

LRESULT TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        ++g_fired;
        if (!IsInterval(wParam)) KillTimer(hwnd, wParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND TimerWindow() {
    static HWND hwnd = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TimerWindowProc;
        wc.lpszClassName = "TimersBench";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "TimersBench", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }();
    return hwnd;
}

void BM_TimersSetThenFired(benchmark::State& state) {
    const size_t n = (size_t)state.range(0);
    const std::vector<UINT> delays = Delays(n);
    qplatform::UseManualClock(1000);
    HWND hwnd = TimerWindow();
    UINT_PTR nextId = 1, firstLive = 1;
    long expected = 0;
    auto clearIntervals = [&] {
        for (; firstLive < nextId; ++firstLive)
            if (IsInterval(firstLive)) KillTimer(hwnd, firstLive);
    };
    // The bare side: what the timers keep by due time, nothing else; ids from 0.
    std::multimap<uint64_t, std::pair<uintptr_t, UINT_PTR>> due;
    uint64_t bareNow = 1000;
    UINT_PTR taken = 0;
    quelix_bench::Interleaved("multimap").Run(
        state,
        [&](bool isCase) {
            if (isCase)
                clearIntervals();
            else
                due.clear();
        },
        [&] {
            for (UINT d : delays) SetTimer(hwnd, nextId++, d, nullptr);
            qplatform::AdvanceClock(kLongestDelayMs);
            qplatform::PumpPendingMessages();
            expected += (long)n;
        },
        [&] {
            for (size_t i = 0; i < n; ++i) due.emplace(bareNow + delays[i], std::make_pair(uintptr_t{1}, i));
            bareNow += kLongestDelayMs;
            for (size_t k = 0; k < n; ++k) {
                auto node = due.extract(due.begin());
                const UINT_PTR i = node.mapped().second;
                taken += i;
                if (IsInterval(i)) {
                    node.key() = bareNow + delays[i];
                    due.insert(std::move(node));
                }
            }
        });
    benchmark::DoNotOptimize(taken);
    clearIntervals();
    qplatform::UseRealClock();
    if (g_fired != expected) state.SkipWithError("a timer did not fire");
    g_fired = 0;
    state.counters["ns_per_timer"] = state.counters["case_us"] * 1e3 / (double)n;
    state.counters["bare_ns_per_timer"] = state.counters["bare_us"] * 1e3 / (double)n;
}

// About 100,000 timers a size: a few seconds in all.
BENCHMARK(BM_TimersSetThenFired)->Arg(1000)->Iterations(90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimersSetThenFired)->Arg(10000)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimersSetThenFired)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
