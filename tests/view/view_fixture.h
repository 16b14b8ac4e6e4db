// A plug-in instance made through the NPP_ callbacks with an attribute list, its
// view attached to a visible host window, the recording browser underneath, the
// camera-server simulator on loopback and the manual clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camserver.h"
#include "desktop/headless/headless_desktop.h"
#include "gdi/gdi.h"
#include "npplugin/quelixplugininstance.h"
#include "recording_browser.h"
#include "view/winquelixview.h"

namespace view_test {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class ViewTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // NPP_New with the attributes, then NPP_SetWindow with the host window.
    void CreateView(const Attributes& attributes = {});
    // NPP_Destroy of the instance (and with it the view), and the server stopped.
    void DestroyView();
    // The simulator on a free port, its settings changed first.
    void StartServer(const std::function<void(camserver::Settings&)>& change = {});
    // Connect and wait until the connection's first frame request came and its answer was painted.
    void ConnectView();
    // Moves the clock on (timers fire) and lets the loop run until done() holds.
    bool AdvanceUntil(uint64_t ms, const std::function<bool()>& done);
    // Runs the loop until done() holds (real time limit, for sockets; generous, as the
    // suite runs beside others and under the sanitizers).
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    // Requests of a type the server logged so far.
    int CountRequests(uint8_t type) const;
    // Status-line texts the browser was given.
    std::vector<std::string> StatusTexts() const;
    bool HasStatus(const std::string& text) const;
    std::vector<qplatform::ShownItem> MessageBoxes() const;
    qplatform::Pixels WindowPixels() const;
    // Whether the window's w x h top-left area shows exactly the status text.
    testing::AssertionResult ShowsStatus(const char* text, int w = 720, int h = 720) const;
    // Lets the frame timer ask for the next frame and waits until its answer was painted.
    bool NextFrame();
    // Every frame and parameters request of this connection answered and taken by the paint.
    bool AllAnswersRead() const;

    RecordingBrowser& browser_ = RecordingBrowser::Get();
    NPP_t npp_{};
    NPWindow npwindow_{};
    HWND host_ = nullptr;
    CQuelixPluginInstance* instance_ = nullptr;
    CWinQuelixView* view_ = nullptr;
    std::unique_ptr<camserver::CamServer> server_;
};

// Blue rises to the right and green to the top in the simulator's pattern: these tell
// which way a painted picture is turned.
struct Orientation {
    int blueRight;  // +1 blue grows to the right, -1 to the left, 0 neither
    int greenUp;    // +1 green grows upwards, -1 downwards
    int blueDown;   // for quarter turns: +1 blue grows downwards
    int greenRight;
};
Orientation ReadOrientation(const qplatform::Pixels& pixels, int w, int h);

// The requests of a type the server logged, each whole, type byte first.
std::vector<std::vector<uint8_t>> RequestsOf(const camserver::CamServer& server, uint8_t type);

}  // namespace view_test
