// Pages that keep a host as busy as a page can, and the checks that the host stays in
// its user's hands with each: it stops at --seconds (counted from the page's start) with
// status 0, and within a few seconds of SIGINT or SIGTERM with 130 or 143, never by a
// signal of its own. Shared by the browser's and the container's program tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host_process.h"

namespace busy_pages {

struct BusyPage {
    const char* what;
    const char* script;  // the page's one script
};

// Work(ms) keeps the processor busy that long, as a page's drawing or parsing does.
inline const char kWork[] = "function Work(ms) { var end = Date.now() + ms; while (Date.now() < end) {} }\n";

inline const BusyPage kPages[] = {
    {"an idle page", ""},
    {"an interval whose callback outlasts its period", "setInterval(function () { Work(15); }, 1);"},
    {"an animation loop of timeouts", "function step() { setTimeout(step, 0); Work(15); }\nstep();"},
    {"an interval that never returns", "setInterval(function () { for (;;) {} }, 1);"},
    {"20,000 timeouts queued at once, 100 seconds of work",
     "for (var i = 0; i < 20000; ++i) setTimeout(function () { Work(5); }, 1);"},
    {"a script that never returns", "for (;;) {}"},
};

// Generous bounds: a host stops in milliseconds; these only catch one that does not (a
// sanitized host on a machine running a dozen others took over 5 s to stop).
constexpr double kStopSeconds = 15;
constexpr double kRunBound = 40;

// Starts the host with --seconds and the page made of `script` (written by the caller),
// its output in outFile and errFile.
using Options = std::function<HostRunOptions(const std::string& seconds, const std::string& script)>;

// Each page stops at --seconds 0.5 with status 0 (every page is busy from its start).
inline void CheckEveryPageStopsAtItsSeconds(const Options& options) {
    for (const BusyPage& page : kPages) {
        SCOPED_TRACE(page.what);
        HostRunOptions o = options("0.5", page.script);
        o.boundSeconds = kRunBound;
        const HostRun r = RunHost(o);
        ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << " or still running";
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_GE(r.seconds, 0.5);
        EXPECT_LT(r.seconds, 0.5 + kStopSeconds) << "--seconds 0.5";
    }
}

// Each page stops soon after a signal (SIGTERM and SIGINT in turn) with 128 and its number.
inline void CheckEveryPageStopsOnASignal(const Options& options) {
    for (const BusyPage& page : kPages) {
        for (const int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(page.what) + (signal == SIGTERM ? ", SIGTERM" : ", SIGINT"));
            HostRunOptions o = options("600", page.script);
            o.boundSeconds = kRunBound;
            o.stopSignal = signal;
            const std::string errFile = o.errFile;
            const bool busy = *page.script;
            // Once the page runs (its marker error came), and a busy page has worked a while.
            o.whileRunning = [errFile, busy](pid_t pid) {
                auto marked = [&] {
                    std::ifstream err(errFile);
                    return std::string((std::istreambuf_iterator<char>(err)), {}).find("page running") !=
                           std::string::npos;
                };
                if (!WaitUntil(marked)) return false;
                const double cpu = CpuSeconds(pid);
                return !busy || WaitUntil([&] { return CpuSeconds(pid) >= cpu + 0.2; });
            };
            const HostRun r = RunHost(o);
            ASSERT_GE(r.secondsAfterStop, 0) << "the page never ran: " << r.err;
            ASSERT_TRUE(r.exited) << "ended by signal " << r.signal << " or still running";
            EXPECT_EQ(r.status, 128 + signal) << r.err;
            EXPECT_LT(r.secondsAfterStop, kStopSeconds);
        }
    }
}

// The page's script, with Work, after a marker error that tells the page runs.
inline std::string PageScript(const std::string& script) {
    return std::string("<script>throw new Error('page running');</script>\n<script>\n") + kWork + script +
           "\n</script>\n";
}

}  // namespace busy_pages
