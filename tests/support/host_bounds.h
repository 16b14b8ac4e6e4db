// What a host is bounded by whatever its page asks: sources a shown element reads that
// never end (/dev/zero, a FIFO that sends nothing, a file of 2 GB) or cannot be read, and
// windows larger than a desktop. The checks that a host stops on time and on SIGTERM with
// its memory bounded however a source reads are shared by the browser's and the
// container's bounds tests; a host gives the page that reads a source and how it runs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host_process.h"

namespace host_bounds {

struct Host {
    // The page's folder, where the sources are made.
    std::string dir;
    // Writes a page whose element reads `src` (as written in the page): its path.
    std::function<std::string(const std::string& src)> page;
    // Runs the host headless with these arguments and options.
    std::function<HostRun(const std::vector<std::string>& args, HostRunOptions o)> run;
};

inline const char* const kEndless[] = {"/dev/zero", "fifo", "big.bin"};

// Well over what a host and its bounded buffers take, well under a source held whole.
constexpr long kPeakKb = 150 * 1024;

// What a host reads of a source before SIGTERM: more than its buffers hold, so that it
// stops while it waits for the element to take more.
constexpr long long kReadBeforeStop = 8 << 20;

// Each source keeps the host reading: it stops at --seconds with status 0, and soon after
// SIGTERM by itself, its peak under kPeakKb each time.
inline void CheckSourcesThatNeverEndStopOnTimeAndStayBounded(const Host& host) {
    ASSERT_EQ(mkfifo((host.dir + "/fifo").c_str(), 0600), 0);
    std::ofstream(host.dir + "/big.bin").close();
    std::filesystem::resize_file(host.dir + "/big.bin", 2000000000);  // sparse: zeros that take no disk
    for (const std::string src : kEndless) {
        SCOPED_TRACE(src);
        const std::string page = host.page(src), path = src[0] == '/' ? src : host.dir + "/" + src;
        HostRun r = host.run({"--seconds", "1", page}, {});
        EXPECT_TRUE(r.exited) << "still running " << r.seconds << " s after its start";
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_LT(r.seconds, 1 + 10);
        EXPECT_LT(r.peakKb, kPeakKb);

        // Stopped once it has read its source for a while (a FIFO that sends nothing: once open).
        HostRunOptions term;
        const bool sends = src != "fifo";
        term.whileRunning = [&](pid_t pid) {
            EXPECT_TRUE(WaitForOpen(pid, path));
            const long long before = ReadBytes(pid);
            EXPECT_TRUE(!sends || WaitUntil([&] { return ReadBytes(pid) >= before + kReadBeforeStop; }))
                << "read only " << ReadBytes(pid) - before << " bytes";
            return true;
        };
        r = host.run({page}, term);
        EXPECT_TRUE(r.exited) << "did not stop on SIGTERM";
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
        EXPECT_LT(r.secondsAfterStop, 5);
        EXPECT_LT(r.peakKb, kPeakKb);
    }
}

// A source that cannot be read, and the words the host's element gives for it after
// "Couldn't open file" and its path.
struct Unreadable {
    const char* src;
    const char* why;
};
inline const Unreadable kUnreadable[] = {{"folder", ": it is a folder"}, {"none.bmp", ""}};

// A source that is a folder is reported as a missing file is, the host running on:
// `reported` checks the run's output says `says` for `src`.
inline void CheckAFolderIsReportedLikeAMissingFile(
    const Host& host, const std::function<void(const HostRun&, const std::string& src, const std::string& says)>& reported) {
    std::filesystem::create_directories(host.dir + "/folder");
    for (const Unreadable& c : kUnreadable) {
        SCOPED_TRACE(c.src);
        const HostRun r = host.run({"--seconds", "0.5", host.page(c.src)}, {});
        EXPECT_EQ(r.status, 0) << r.err;
        reported(r, c.src, "Couldn't open file " + host.dir + "/" + c.src + c.why);
    }
}

// A window no desktop holds is clipped to the largest, which takes this much at most.
constexpr long kClippedPeakKb = 3L * 1024 * 1024;  // a window of 16384 x 16384 pixels is 1 GiB
inline const char kLargestWindow[] = "(16384 x 16384)";

}  // namespace host_bounds
