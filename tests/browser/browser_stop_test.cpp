// quelix-browser stays in its user's hands whatever its page does: measured from outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "busy_pages.h"
#include "temp_folder.h"

namespace {

class BrowserStopTest : public ::testing::Test {
protected:

    // Hands busy_pages a callback that, for each seconds value and page script, writes a page
    // holding one plug-in element and returns the options for running the headless browser on it.
    busy_pages::Options Host() {
        return [this](const std::string& seconds, const std::string& script) {
            const std::string page = (dir_ / "page.html").string();
            // Every call overwrites the same page.html, so each page must be run before the next
            // call writes another.
            std::ofstream(page) << "<embed type=application/x-quelix name=one width=20 height=20>\n"
                                << busy_pages::PageScript(script);
            HostRunOptions o;
            o.args = {BROWSER_PATH, "--headless", "--plugin", TEST_PLUGIN_PATH, "--seconds", seconds, page};
            o.outFile = (dir_ / "out.txt").string();
            o.errFile = (dir_ / "err.txt").string();
            return o;
        };
    }

    // folder_ must stay declared before dir_: members initialize in declaration order, and dir_
    // reads folder_'s path.
    const TempFolder folder_{"browser_stop"};
    const std::filesystem::path dir_ = folder_.path();
};

TEST_F(BrowserStopTest, EveryPageStopsAtItsSeconds) { busy_pages::CheckEveryPageStopsAtItsSeconds(Host()); }

TEST_F(BrowserStopTest, EveryPageStopsOnASignalWithTheSignalsStatus) {
    busy_pages::CheckEveryPageStopsOnASignal(Host());
}

}  // namespace
