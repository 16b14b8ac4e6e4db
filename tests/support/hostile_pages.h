// Pages and scripts that never end, nest deeper than a parser holds, or wait on a FIFO
// that sends nothing, and the checks that a host refuses each (or skips its script) at
// once and within a bound of memory, or stops on SIGTERM while it reads. Shared by the
// browser's and the container's program tests; a host gives its element and how it runs.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host_process.h"

namespace hostile_pages {

struct Host {
    // The element the host shows (the tests' plug-in or control), ending its line.
    std::string element;
    // The page's folder, where its FIFOs are made.
    std::string dir;
    // Writes `html` as page.html in dir (in whatever the host's pages hold around it),
    // its first line the page's first: its path.
    std::function<std::string(const std::string& html)> page;
    // Runs the host headless with these arguments.
    std::function<HostRun(const std::vector<std::string>& args, std::function<bool(pid_t)> whileRunning)> run;
    // What the host says before the reason it could not load the script `src`.
    std::function<std::string(const std::string& src)> scriptNotLoaded;
};

struct HostilePage {
    const char* name;
    std::string (*html)(const std::string& element);  // null: the page is /dev/zero
    int status;
    const char* message;
    const char* script;  // the script whose loading the message is about, or null
};

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A script after the hostile one, that prints "after" when the page goes on.
inline const char kAfter[] = "<script>console.log('after');</script>";

inline const HostilePage kPages[] = {
    {"the page is /dev/zero", nullptr, 1, "cannot read /dev/zero: it holds more than 4 MB", nullptr},
    {"a script from /dev/zero",
     [](const std::string& e) { return e + "<script src=\"/dev/zero\"></script>" + kAfter; }, 0,
     "cannot read /dev/zero: it holds more than 4 MB", "/dev/zero"},
    {"a script from a FIFO without a writer",
     [](const std::string& e) { return e + "<script src=\"silent.js\"></script>" + kAfter; }, 0, "", nullptr},
    {"100,000 nested <b><i><u>", [](const std::string& e) { return e + Repeat("<b><i><u>", 100000); }, 1,
     "page.html:2: the page is not read: its elements nest more than 1000 deep", nullptr},
    {"700,000 nested <div>", [](const std::string& e) { return e + Repeat("<div>", 700000); }, 1,
     "its elements nest more than 1000 deep", nullptr},
    {"300,000 attributes on the host's element",
     [](const std::string& e) {
         std::string attributes;
         for (int i = 0; i < 300000; ++i) attributes += " a" + std::to_string(i) + "=1";
         return e.substr(0, e.find('>')) + attributes + ">";
     },
     1, "page.html:1: the page is not read: an element with more than 1000 attributes", nullptr},
};

// Each page is refused (or its script skipped and the page run on) with its message, at
// once, and within 64 MB over what a plain page takes.
inline void CheckEndlessAndDeepPagesAreRefusedWithinTimeAndMemory(const Host& host) {
    const HostRun plain = host.run({"--seconds", "0.2", host.page(host.element + "<script>console.log('ran');</script>")}, nullptr);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(mkfifo((host.dir + "/silent.js").c_str(), 0600), 0);
    for (const HostilePage& c : kPages) {
        SCOPED_TRACE(c.name);
        // The page is read and its scripts run before the loop: a short --seconds is enough.
        const HostRun r = host.run({"--seconds", "0.5", c.html ? host.page(c.html(host.element)) : "/dev/zero"}, nullptr);
        EXPECT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string message = (c.script ? host.scriptNotLoaded(c.script) : "") + c.message;
        EXPECT_TRUE(Has(r.err, message)) << message << "\n" << r.err;
        if (c.status == 0) {
            EXPECT_TRUE(Has(r.out, "after")) << r.out;
        }
        EXPECT_LT(r.seconds, 40);  // generous: a sanitized host among a dozen took 17 s for the deepest
        EXPECT_LT(r.peakKb, plain.peakKb + 64 * 1024) << "a plain page: " << plain.peakKb << " KB";
    }
}

// A page or script whose FIFO has a writer that never writes keeps the host reading, as
// a browser would wait; SIGTERM stops it then, the host ending by itself.
inline void CheckSigtermStopsAHostReadingAFifoThatSendsNothing(const Host& host) {
    const std::string scriptPage = host.page(host.element + "<script src=\"silent.js\"></script>" + kAfter);
    const std::string pageFifo = host.dir + "/fifo.html", scriptFifo = host.dir + "/silent.js";
    for (const std::string& fifo : {pageFifo, scriptFifo}) ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
    struct Case {
        std::string page, fifo;
    } cases[] = {{pageFifo, pageFifo}, {scriptPage, scriptFifo}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        const int writer = open(c.fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // there, and silent
        ASSERT_GE(writer, 0);
        const HostRun r = host.run({c.page}, [&](pid_t pid) { return WaitForOpen(pid, c.fifo); });
        close(writer);
        EXPECT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_GE(r.secondsAfterStop, 0) << "it never opened it";
        EXPECT_LT(r.secondsAfterStop, 15);  // it stops at once; a loaded machine took 4 s
        EXPECT_TRUE(Has(r.err, "cannot read " + c.fifo + ": the host was asked to stop")) << r.err;
        EXPECT_FALSE(Has(r.out, "after")) << r.out;
    }
}

}  // namespace hostile_pages
