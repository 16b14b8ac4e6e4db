/*
 * Implements the video control test fixture: Value and VARIANT builders, a control driven bare
 * through its dispatch interface, stored camera frames, and the hosted ControlTest with its
 * simulator and message pumping. SetUp registers the control's module and makes a visible 800x800
 * page window, so it must run before any control is created. A test then starts the server,
 * creates the control and connects, in that order, since ConnectControl needs both. TearDown
 * undoes SetUp in reverse: the control is torn down, the server stopped, the window destroyed and
 * its messages pumped before the library is freed and COM uninitialized.
 */
#include "control_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "adv1_encoder.h"
#include "loopback_peer.h"
#include "quelixnet/quelixmsg.h"
#include "view/common/frame_info.h"
#include "win/clock.h"
#include "win/loop_seam.h"
#include "win/system.h"

namespace videoctl_test {

Value Num(double n) {
    Value v;
    v.kind = Value::Number;
    v.number = n;
    return v;
}

Value Text(const std::string& s) {
    Value v;
    v.kind = Value::Text;
    v.text = s;
    return v;
}

// Must stay equal to the classid string CreateControl puts on the object element; BareControl
// creates by this value, the hosted control by that string.
const CLSID kControlClsid = {0x21D12AA8, 0xCD71, 0x4584, {0xA4, 0xC5, 0x02, 0x1C, 0xA6, 0xA6, 0x5F, 0x1C}};

// Creation goes through the registry, so DllRegisterServer must have run first, as SetUp does; a
// failure is only an EXPECT, which is why the destructor checks disp_.
BareControl::BareControl() {
    EXPECT_EQ(CoCreateInstance(kControlClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&disp_)),
              S_OK);
}

BareControl::~BareControl() {
    if (disp_) disp_->Release();
}

// The ASCII name is widened one char per code unit and looked up with locale 0x409; a failed
// lookup returns DISPID_UNKNOWN, so the Invoke that follows fails too.
DISPID BareControl::Id(const char* name) {
    std::u16string wide(name, name + std::strlen(name));
    LPOLESTR names[] = {wide.data()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(disp_->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id), S_OK) << name;
    return id;
}

// The arguments are owned here and cleared after the call; the caller owns and must clear the
// returned result.
VARIANT BareControl::Call(const char* name, std::vector<VARIANT> args) {
    std::reverse(args.begin(), args.end());  // the dispatch interface takes them last first
    DISPPARAMS dp{args.data(), nullptr, (UINT)args.size(), 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(disp_->Invoke(Id(name), IID_NULL, 0x409, DISPATCH_METHOD, &dp, &result, nullptr, nullptr), S_OK) << name;
    for (VARIANT& v : args) VariantClear(&v);
    return result;
}

// A property put must carry the single named argument DISPID_PROPERTYPUT, hence the one named id;
// value is cleared afterwards like Call's arguments.
void BareControl::Put(const char* name, VARIANT value) {
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS dp{&value, &put, 1, 1};
    EXPECT_EQ(disp_->Invoke(Id(name), IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr), S_OK)
        << name;
    VariantClear(&value);
}

long BareControl::GetNumber(const char* name) {
    VARIANT out;
    VariantInit(&out);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(disp_->Invoke(Id(name), IID_NULL, 0x409, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr), S_OK)
        << name;
    // Only a short or a long counts; any other type gives -99999, the same sentinel
    // SavedBag::Number uses.
    const long n = out.vt == VT_I2 ? out.iVal : out.vt == VT_I4 ? out.lVal : -99999;
    VariantClear(&out);
    return n;
}

VARIANT Bstr(const char* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = qplatform::BstrFromAnsi(text);
    return v;
}

VARIANT Short(short n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = n;
    return v;
}

VARIANT Bool(bool b) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VT_BOOL holds true as -1 (all bits set), not 1.
    v.boolVal = b ? -1 : 0;
    return v;
}

// Rows are padded to four bytes, as in a bottom-up bitmap: for w = 361, 361*3 = 1083 and
// (1083+3)&~3 = 1084. Each pixel is written blue, green, red.
std::string StoredFrame(uint8_t red, uint8_t green, uint8_t blue) {
    int w = 0, h = 0;
    adv1_picture_size(2, 0, &w, &h);
    const int stride = (w * 3 + 3) & ~3;
    std::vector<uint8_t> picture((size_t)stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &picture[(size_t)y * stride + (size_t)x * 3];
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    std::vector<uint8_t> payload(65536);
    size_t written = 0;
    Adv1Encoder* e = adv1_encoder_create();
    adv1_encode_frame(e, picture.data(), 2, 0, nullptr, 90, payload.data(), payload.size(), &written);
    adv1_encoder_destroy(e);
    VitcInfo v{};
    std::memcpy(v.marker, VITC_MARKER, sizeof VITC_MARKER);
    // The whole seconds of StartServer's fixed clock, 981195630456 ms.
    v.nTime = 981195630;
    v.ImageFlags = 2;
    QlxFileHeader q{};
    q.file.bfType = 0x4D42;
    q.file.bfSize = (DWORD)(sizeof q + sizeof v + written);
    // The 62-byte header, so the VitcInfo block starts right after it; bfSize covers header, block
    // and payload.
    q.file.bfOffBits = 62;
    q.info.biSize = 48;
    q.info.biWidth = 360;
    q.info.biHeight = 243;
    q.info.biPlanes = 1;
    q.info.biBitCount = 24;
    q.info.biCompression = FOURCC_ADV1;
    q.info.biSizeImage = (DWORD)(sizeof v + written);
    std::string out(reinterpret_cast<const char*>(&q), sizeof q);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
    out.append(reinterpret_cast<const char*>(payload.data()), written);
    return out;
}

void ControlTest::SetUp() {
    // The manual clock is set before the module loads, so every time the control reads comes from
    // it; clearing the desktop lets MessageBoxes see only this test's boxes.
    qplatform::UseManualClock(100000);
    qplatform::GetHeadlessDesktop().Clear();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(QUELIX_PATH);
    ASSERT_NE(module_, nullptr);
    auto reg = reinterpret_cast<LPFNREGISTERSERVER>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "VideoCtlTestPage";
    RegisterClassA(&wc);
    page_ = CreateWindowExA(0, wc.lpszClassName, "", WS_VISIBLE, 0, 0, 800, 800, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page_, nullptr);
}

void ControlTest::TearDown() {
    // The control goes first, while its window's parent and the module still exist; pumping after
    // DestroyWindow lets pending messages reach the control's code before FreeLibrary unloads it.
    if (ctl_) ctl_->Teardown();
    ctl_.reset();
    if (server_) server_->Stop();
    server_.reset();
    DestroyWindow(page_);
    qplatform::PumpPendingMessages();
    FreeLibrary(module_);
    qplatform::UnloadServerModules();
    CoUninitialize();
    qplatform::UseRealClock();
}

void ControlTest::StartServer(const std::function<void(camserver::Settings&)>& change) {
    camserver::Settings settings;
    // Port 0 lets the system pick a free port; change runs after these defaults, so it may
    // override them.
    settings.port = 0;
    settings.clock = [] { return (int64_t)981195630456; };  // 02/03/01 10:20:30.456 UTC
    if (change) change(settings);
    server_ = std::make_unique<camserver::CamServer>(settings);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
}

void ControlTest::CreateControl(const std::vector<std::pair<std::string, std::string>>& params, bool refuseResize) {
    container::ObjectElement element;
    element.id = "Cam";
    element.classid = "clsid:21D12AA8-CD71-4584-A4C5-021CA6A65F1C";
    element.width = 360;
    // The same 360x243 size StoredFrame writes in its bitmap header.
    element.height = 243;
    element.params = params;
    container::HostOptions options;
    options.refuseResize = refuseResize;
    options.report = [this](const std::string& line) { reports_.push_back(line); };
    ctl_ = std::make_unique<container::HostedControl>(element, options);
    ctl_->SetEventHandler([this](const std::string& name, const std::vector<Value>&) {
        if (name == "onConnect") ++connects_;
    });
    ASSERT_TRUE(ctl_->Create(page_, 0, 0)) << ctl_->error();
}

void ControlTest::ConnectControl() {
    // The count from before the call makes a repeated Connect wait for a new onConnect rather than
    // an old one.
    const int before = connects_;
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    ASSERT_TRUE(PumpUntil([&] { return connects_ > before && CountRequests(REQ_ONE_FRAME) >= 1; }));
    // The first Connect of a control turns the overlay on, so a drawn frame leaves its time stamp.
    ASSERT_TRUE(PumpUntil([&] { return !Call("GetVITCMsg").text.empty(); }));
    AllAnswersRead();
}

Value ControlTest::Call(const std::string& name, const std::vector<Value>& args) {
    Value out;
    std::string error;
    EXPECT_TRUE(ctl_->CallMethod(name, args, &out, &error)) << name << ": " << error;
    return out;
}

Value ControlTest::Get(const std::string& name) {
    Value out;
    std::string error;
    EXPECT_TRUE(ctl_->GetProperty(name, &out, &error)) << name << ": " << error;
    return out;
}

void ControlTest::Set(const std::string& name, const Value& v) {
    std::string error;
    EXPECT_TRUE(ctl_->SetProperty(name, v, &error)) << name << ": " << error;
}

bool ControlTest::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return testing_peer::PumpUntil(done, timeoutMs);
}

void ControlTest::Advance(uint64_t ms) {
    // The brief pump after moving the clock lets timers that became due fire and their work run.
    qplatform::AdvanceClock(ms);
    testing_peer::PumpBriefly(20);
}

int ControlTest::CountRequests(uint8_t type) const {
    int n = 0;
    // The bool comparison adds 0 or 1 for each logged request.
    for (const camserver::LoggedRequest& r : server_->Requests()) n += r.type == type;
    return n;
}

bool ControlTest::AllAnswersRead() {
    // The loopback answers at once; what is buffered is painted within a few passes.
    testing_peer::PumpBriefly(150);
    // Always true; it only exists to be used inside assertions.
    return true;
}

std::vector<qplatform::ShownItem> ControlTest::MessageBoxes() const {
    std::vector<qplatform::ShownItem> boxes;
    for (const qplatform::ShownItem& item : qplatform::GetHeadlessDesktop().Shown())
        if (item.kind == "messagebox") boxes.push_back(item);
    return boxes;
}

qplatform::Pixels ControlTest::Pixels() const {
    qplatform::Pixels pixels;
    // The control's window is the page's first child; without one the page itself is read.
    HWND child = GetWindow(page_, GW_CHILD);
    EXPECT_TRUE(qplatform::ReadWindowPixels(child ? child : page_, &pixels));
    return pixels;
}

}  // namespace videoctl_test
