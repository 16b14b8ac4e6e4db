// quelix-container with the real video control on pages that ask for what no host can
// give: a SRC that never ends, one that never sends, one that is a folder, and a control
// larger than a desktop. Measured from outside: how the host ends, how long it takes to
// stop and its peak memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_bounds.h"
#include "host_process.h"
#include "temp_registry.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ContainerBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeepHostsSanitizerQuarantineSmall();
        HostRun r = Container({"register", QUELIX_CONTROL_PATH});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    HostRun Container(const std::vector<std::string>& args, HostRunOptions o = {}) {
        o.args = {CONTAINER_PATH};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.outFile = reg_.dir() + "/host_stdout.txt";
        o.errFile = reg_.dir() + "/host_stderr.txt";
        return RunHost(o);
    }
    std::string Page(const std::string& body) {
        std::string path = reg_.dir() + "/page.html";
        std::ofstream(path) << "<!DOCTYPE html><html><body>" << body << "</body></html>";
        return path;
    }
    // The video control with its SRC, the page printing the control's status text.
    std::string SourcePage(const std::string& src) {
        return Page("<object id=\"Q\" classid=\"clsid:21D12AA8-CD71-4584-A4C5-021CA6A65F1C\" width=\"320\" height=\"240\">"
                    "<param name=\"SRC\" value=\"" + src + "\"></object>"
                    "<script>setInterval(function () { console.log('status ' + Q.GetStatusMsg()); }, 100);</script>");
    }
    // The host as the shared bounds checks run it: the video control reading SRC.
    host_bounds::Host Host() {
        return {reg_.dir(), [this](const std::string& src) { return SourcePage(src); },
                [this](const std::vector<std::string>& args, HostRunOptions o) {
                    std::vector<std::string> headless = {"--headless"};
                    headless.insert(headless.end(), args.begin(), args.end());
                    return Container(headless, std::move(o));
                }};
    }
    TempRegistry reg_;
};

// The control takes whatever arrives; what it cannot take yet waits, paused, in a
// bounded buffer. The host stops at --seconds and on SIGTERM however the source reads.
TEST_F(ContainerBoundsTest, SourcesThatNeverEndStopOnTimeAndStayBounded) {
    host_bounds::CheckSourcesThatNeverEndStopOnTimeAndStayBounded(Host());
}

// A SRC that names a folder cannot be read: the control's status says so, as for a
// missing file.
TEST_F(ContainerBoundsTest, ASourceThatIsAFolderIsReportedLikeAMissingFile) {
    host_bounds::CheckAFolderIsReportedLikeAMissingFile(
        Host(), [](const HostRun& r, const std::string&, const std::string& says) {
            EXPECT_TRUE(Has(r.out, "status Image Download Error - " + says + "\n")) << r.out;
        });
}

// An object and a size request larger than a desktop's largest window: the page says the
// object is clipped, the control's windows take the largest size, and the host runs on.
TEST_F(ContainerBoundsTest, ASizeNoDesktopHoldsIsClippedWithAMessage) {
    std::string page = Page(
        "<object id=\"Q\" classid=\"clsid:21D12AA8-CD71-4584-A4C5-021CA6A65F1C\" width=\"100000\" height=\"100000\">"
        "</object><script>Q.SetFixedWinSize(32767, 32767); console.log('sized');</script>");
    // The control paints all of its 1 GiB window; mapping that took 36 s on a loaded machine.
    HostRunOptions slow;
    slow.boundSeconds = 240;
    HostRun r = Container({"--headless", "--seconds", "1", page}, slow);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, std::string("page.html:1: the object is larger than a window holds ") +
                               host_bounds::kLargestWindow + ": clipped"))
        << r.err;
    EXPECT_TRUE(Has(r.out, "sized")) << r.out;
    EXPECT_LT(r.peakKb, host_bounds::kClippedPeakKb);
    EXPECT_LT(r.seconds, 1 + 180);
}

}  // namespace
