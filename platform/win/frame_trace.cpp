/*
 * Keeps frame-request and paint timestamps in fixed arrays owned by one global trace pointer, and
 * writes them to a text file. StartFrameTrace swaps in a new trace and deletes the old one; the
 * marks load the pointer relaxed and store into it without a lock.
 */
#include "win/frame_trace.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qplatform {

namespace {

uint64_t Ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    // Seconds become nanoseconds and the nanoseconds are added; 2 s and 500 ns give 2000000500.
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

struct Trace {
    std::vector<uint64_t> requests;
    // paints holds two values per paint, which is why it is sized at twice the capacity.
    std::vector<uint64_t> paints;  // pairs: monotonic, process CPU
    size_t requestCount = 0, paintCount = 0;
    // dropped counts lost requests and lost paints together.
    uint64_t dropped = 0;
};

std::atomic<Trace*> g_trace{nullptr};

}  // namespace

void StartFrameTrace(size_t capacity) {
    auto* t = new Trace;
    t->requests.resize(capacity);
    t->paints.resize(2 * capacity);
    // exchange hands back the previous trace, or null, and that one is deleted.
    delete g_trace.exchange(t);
}

void StopFrameTrace() { delete g_trace.exchange(nullptr); }

uint64_t FrameTraceStamp() { return g_trace.load(std::memory_order_relaxed) ? Ns(CLOCK_MONOTONIC) : 0; }

void MarkFrameRequested(uint64_t stamp) {
    Trace* t = g_trace.load(std::memory_order_relaxed);
    if (!t) return;
    // When the array is full the mark is counted and not kept, so marking never allocates.
    if (t->requestCount == t->requests.size()) {
        ++t->dropped;
        return;
    }
    t->requests[t->requestCount++] = stamp;
}

void MarkFramePainted() {
    Trace* t = g_trace.load(std::memory_order_relaxed);
    if (!t) return;
    // With a capacity of 3 the paints array holds 6 values, so the fourth paint is dropped.
    if (2 * t->paintCount == t->paints.size()) {
        ++t->dropped;
        return;
    }
    t->paints[2 * t->paintCount] = Ns(CLOCK_MONOTONIC);
    t->paints[2 * t->paintCount + 1] = Ns(CLOCK_PROCESS_CPUTIME_ID);
    ++t->paintCount;
}

bool WriteFrameTrace(const std::string& path, std::string* error) {
    Trace* t = g_trace.load();
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // With no trace running the file is still created, left empty, and true is returned.
    if (t) {
        for (size_t i = 0; i < t->requestCount; ++i) std::fprintf(f, "request %llu\n", (unsigned long long)t->requests[i]);
        for (size_t i = 0; i < t->paintCount; ++i)
            std::fprintf(f, "paint %llu %llu\n", (unsigned long long)t->paints[2 * i],
                         (unsigned long long)t->paints[2 * i + 1]);
        if (t->dropped) std::fprintf(f, "dropped %llu\n", (unsigned long long)t->dropped);
    }
    // Buffered writes can fail only when flushed, so the result of fclose decides success.
    if (std::fclose(f) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace qplatform
