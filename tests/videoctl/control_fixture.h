// One video control hosted in this process as the container hosts it (created
// through the registry, loaded from PARAMs, activated in a visible window), the
// simulator on loopback, the manual clock and the scripted desktop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camserver.h"
#include "desktop/headless/headless_desktop.h"
#include "gdi/gdi.h"
#include "hosted_control.h"
#include "temp_registry.h"

namespace videoctl_test {

using container::Value;

// A stored frame as a camera server serves it in a URL image stream: the 62-byte
// header (its whole length at bytes 2-5), the VitcInfo block and an ADV1 picture of
// one colour at resolution 2.
std::string StoredFrame(uint8_t red, uint8_t green, uint8_t blue);

Value Num(double n);
Value Text(const std::string& s);

// The control made without a host (never activated, so it has no window), called
// through its dispatch interface by name.
class BareControl {
public:
    BareControl();
    ~BareControl();
    IDispatch* disp() const { return disp_; }
    DISPID Id(const char* name);
    // Arguments in their natural order; they are cleared afterwards.
    VARIANT Call(const char* name, std::vector<VARIANT> args);
    void Put(const char* name, VARIANT value);
    long GetNumber(const char* name);

private:
    IDispatch* disp_ = nullptr;
};
VARIANT Bstr(const char* text);
VARIANT Short(short n);
VARIANT Bool(bool b);

class ControlTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The simulator on a free port.
    void StartServer(const std::function<void(camserver::Settings&)>& change = {});
    // Its port as the control's short parameter takes it: above 32767, negative.
    double ServerPort() const { return static_cast<int16_t>(server_->Port()); }
    // Creates and activates the control with the PARAMs; refuseResize makes the site refuse sizes.
    void CreateControl(const std::vector<std::pair<std::string, std::string>>& params = {},
                       bool refuseResize = false);
    // Connect to the simulator, wait until the first frame of the connection was painted.
    void ConnectControl();

    Value Call(const std::string& name, const std::vector<Value>& args = {});
    Value Get(const std::string& name);
    void Set(const std::string& name, const Value& v);
    std::string Status() { return Call("GetStatusMsg").text; }

    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    // Moves the manual clock on and lets the loop run briefly.
    void Advance(uint64_t ms);
    int CountRequests(uint8_t type) const;
    // Lets the loop take and paint what the simulator answered so far.
    bool AllAnswersRead();
    std::vector<qplatform::ShownItem> MessageBoxes() const;
    qplatform::Pixels Pixels() const;

    TempRegistry reg_;
    HMODULE module_ = nullptr;
    HWND page_ = nullptr;
    std::unique_ptr<container::HostedControl> ctl_;
    std::unique_ptr<camserver::CamServer> server_;
    std::vector<std::string> reports_;  // the container's lines: events, size requests
    int connects_ = 0;                  // onConnect events
};

}  // namespace videoctl_test
