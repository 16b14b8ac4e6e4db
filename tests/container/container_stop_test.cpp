// quelix-container stays in its user's hands whatever its page does: measured from outside.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "busy_pages.h"
#include "temp_registry.h"

namespace {

// Before each test, the fixture registers the tests' control module into this test's TempRegistry
// so that pages can create the control.
class ContainerStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostRunOptions o;
        o.args = {CONTAINER_PATH, "register", TEST_CONTROL_PATH};
        o.outFile = reg_.dir() + "/out.txt";
        o.errFile = reg_.dir() + "/err.txt";
        const HostRun r = RunHost(o);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Returns the factory the busy_pages checks call: given a number of seconds and a script, it
    // writes page.html with the control and the script and returns options that run it headless
    // for that long. Each call rewrites the same page and output files.
    busy_pages::Options Host() {
        return [this](const std::string& seconds, const std::string& script) {
            const std::string page = reg_.dir() + "/page.html";
            std::ofstream(page) << "<object id=\"T\" classid=\"clsid:{5A1E0004-1111-4222-8333-444455556601}\" "
                                   "width=\"50\" height=\"50\"></object>\n"
                                << busy_pages::PageScript(script);
            HostRunOptions o;
            o.args = {CONTAINER_PATH, "--headless", "--seconds", seconds, page};
            o.outFile = reg_.dir() + "/out.txt";
            o.errFile = reg_.dir() + "/err.txt";
            return o;
        };
    }

    // The TempRegistry folder holds the registry, the page and both output files.
    TempRegistry reg_;
};

TEST_F(ContainerStopTest, EveryPageStopsAtItsSeconds) { busy_pages::CheckEveryPageStopsAtItsSeconds(Host()); }

TEST_F(ContainerStopTest, EveryPageStopsOnASignalWithTheSignalsStatus) {
    busy_pages::CheckEveryPageStopsOnASignal(Host());
}

}  // namespace
