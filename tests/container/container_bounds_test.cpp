// quelix-container with the real video control on pages that ask for what no host can
// give: a SRC that never ends, one that never sends, one that is a folder, and a control
// larger than a desktop. Measured from outside: how the host ends, how long it takes to
// stop and its peak memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
    TempRegistry reg_;
};

TEST_F(ContainerBoundsTest, SourcesThatNeverEndStopOnTimeAndStayBounded) {
    const std::string dir = reg_.dir();
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    std::ofstream(dir + "/big.bin").close();
    std::filesystem::resize_file(dir + "/big.bin", 2000000000);  // sparse: zeros that take no disk
    const long kPeakKb = 150 * 1024;
    for (const std::string src : {"/dev/zero", "fifo", "big.bin"}) {
        const std::string page = SourcePage(src), path = src[0] == '/' ? src : dir + "/" + src;
        HostRun r = Container({"--headless", "--seconds", "3", page});
        EXPECT_TRUE(r.exited) << src << ": still running " << r.seconds << " s after its start";
        EXPECT_EQ(r.signal, 0) << src;
        EXPECT_EQ(r.status, 0) << src << "\n" << r.err;
        EXPECT_LT(r.seconds, 3 + 10) << src;
        EXPECT_LT(r.peakKb, kPeakKb) << src;

        // Stopped once it has read its source for a while.
        HostRunOptions term;
        term.whileRunning = [&](pid_t pid) {
            EXPECT_TRUE(WaitForOpen(pid, path)) << src;
            std::this_thread::sleep_for(std::chrono::seconds(2));
            return true;
        };
        r = Container({"--headless", page}, term);
        EXPECT_TRUE(r.exited) << src << ": did not stop on SIGTERM";  // with the status a stop by SIGTERM gives
        EXPECT_EQ(r.signal, 0) << src;
        EXPECT_LT(r.secondsAfterStop, 5) << src;
        EXPECT_LT(r.peakKb, kPeakKb) << src;
    }
}

// A SRC that names a folder cannot be read: the control's status says so, as for a
// missing file.
TEST_F(ContainerBoundsTest, ASourceThatIsAFolderIsReportedLikeAMissingFile) {
    const std::string dir = reg_.dir();
    std::filesystem::create_directories(dir + "/folder");
    struct Case {
        const char* src;
        std::string says;
    } cases[] = {{"folder", "Couldn't open file " + dir + "/folder: it is a folder"},
                 {"none.bmp", "Couldn't open file " + dir + "/none.bmp"}};
    for (const Case& c : cases) {
        HostRun r = Container({"--headless", "--seconds", "0.5", SourcePage(c.src)});
        EXPECT_EQ(r.status, 0) << c.src << "\n" << r.err;
        EXPECT_TRUE(Has(r.out, "status Image Download Error - " + c.says + "\n")) << r.out;
    }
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
    EXPECT_TRUE(Has(r.err, "page.html:1: the object is larger than a window holds (16384 x 16384): clipped")) << r.err;
    EXPECT_TRUE(Has(r.out, "sized")) << r.out;
    EXPECT_LT(r.peakKb, 3L * 1024 * 1024);  // a window of 16384 x 16384 pixels is 1 GiB
    EXPECT_LT(r.seconds, 1 + 180);
}

}  // namespace
