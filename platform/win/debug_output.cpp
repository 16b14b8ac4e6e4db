/*
 * Sends OutputDebugStringA text to a single sink that a host or test installs; one mutex guards
 * the sink, so replacing it and writing to it from other threads never overlap.
 */
#include "win/debug_output.h"

#include <mutex>

#include "win/system.h"

namespace {

struct Sink {
    std::mutex mutex;
    std::function<void(const char*)> function;
};

Sink& S() {
    static Sink* s = new Sink;
    return *s;
}

}  // namespace

namespace qplatform {

void SetDebugOutput(std::function<void(const char* text)> sink) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().function = std::move(sink);
}

}  // namespace qplatform

void OutputDebugStringA(LPCSTR text) {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (S().function && text) S().function(text);
}
