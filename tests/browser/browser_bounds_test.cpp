// quelix-browser with the real plug-in on pages that ask for what no host can give: a
// SRC that never ends, one that never sends, one that is a folder, and windows larger
// than a desktop. Measured from outside: how the host ends, how long it takes to stop
// and its peak memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_bounds.h"
#include "host_process.h"
#include "temp_folder.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Embed(const std::string& src) {
    return "<embed type=\"application/x-quelix\" name=cam width=320 height=240 SRC=\"" + src + "\">\n";
}

class BrowserBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepHostsSanitizerQuarantineSmall();
    }

    std::string Page(const std::string& html) {
        std::string path = dir + "/page.html";
        std::ofstream(path) << html;
        return path;
    }
    HostRun Browser(const std::vector<std::string>& args, HostRunOptions o = {}) {
        o.args = {BROWSER_PATH, "--headless", "--plugin", NPQUELIX_PATH};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.outFile = dir + "/host_stdout.txt";
        o.errFile = dir + "/host_stderr.txt";
        return RunHost(o);
    }

    // The host as the shared bounds checks run it: the real plug-in reading SRC.
    host_bounds::Host Host() {
        return {dir, [this](const std::string& src) { return Page(Embed(src)); },
                [this](const std::vector<std::string>& args, HostRunOptions o) { return Browser(args, std::move(o)); }};
    }

    const TempFolder folder_{"browser_bounds"};
    const std::string dir = folder_.path();
};

// The plug-in takes whatever arrives; what it cannot take yet waits, paused, in a
// bounded buffer. The host stops at --seconds and on SIGTERM however the source reads.
TEST_F(BrowserBoundsTest, SourcesThatNeverEndStopOnTimeAndStayBounded) {
    host_bounds::CheckSourcesThatNeverEndStopOnTimeAndStayBounded(Host());
}

// A SRC that names a folder cannot be read, and the host says so as for a missing file.
TEST_F(BrowserBoundsTest, ASourceThatIsAFolderIsReportedLikeAMissingFile) {
    host_bounds::CheckAFolderIsReportedLikeAMissingFile(
        Host(), [this](const HostRun& r, const std::string& src, const std::string& says) {
            EXPECT_TRUE(Has(r.err, "cannot load file://" + dir + "/" + src + ": " + says)) << r.err;
        });
}

// The plug-in sizes its window as asked; the window takes no more than a desktop's
// largest, and the page says it is cut off.
TEST_F(BrowserBoundsTest, WindowSizesNoDesktopHoldsAreClippedWithAMessage) {
    for (const char* onload : {"document.cam.SetFixedWinSize('2000000000', '2000000000')",
                               "document.cam.Width('70000'); document.cam.Height('70000')"}) {
        std::string page = Page(std::string("<body onload=\"") + onload + "\">\n" +
                                "<embed type=\"application/x-quelix\" name=cam width=320 height=240>\n");
        HostRun r = Browser({"--seconds", "1", page});
        EXPECT_EQ(r.signal, 0) << onload;
        EXPECT_EQ(r.status, 0) << onload << "\n" << r.err;
        EXPECT_TRUE(Has(r.err, std::string("more than a window holds ") + host_bounds::kLargestWindow +
                                   ": it is cut off there"))
            << r.err;
        EXPECT_LT(r.peakKb, host_bounds::kClippedPeakKb) << onload;
        EXPECT_LT(r.seconds, 1 + 20) << onload;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// With less memory than the largest window takes, the page window keeps what it has and
// the host runs on (it aborted on the allocation).
TEST_F(BrowserBoundsTest, AWindowThereIsNoMemoryForLeavesTheHostRunning) {
    std::string page = Page(
        "<body onload=\"document.cam.Width('70000'); document.cam.Height('70000'); console.log('sized')\">\n"
        "<embed type=\"application/x-quelix\" name=cam width=320 height=240>\n");
    HostRunOptions limited;
    limited.addressSpaceMb = 768;  // the host maps about 350 MiB; the window would take 1 GiB more
    HostRun r = Browser({"--seconds", "1", page}, limited);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "sized")) << r.out;
    EXPECT_TRUE(Has(r.out, "quelix-browser: stopped")) << r.out;
}
#endif

}  // namespace
