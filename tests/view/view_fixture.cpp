/*
 * Builds the ViewTest fixture: SetUp switches to the manual clock, clears the headless desktop,
 * installs the recording browser and a create hook for CQuelixPluginInstance, and opens the host
 * window, and TearDown undoes these. CreateView goes through NPP_New and NPP_SetWindow,
 * StartServer must run before ConnectView, and ConnectView and NextFrame pump the loop until the
 * server's request log and the client's received-message count agree. The other helpers read the
 * browser's recorded calls, the desktop's shown items and the window's pixels.
 */
#include "view_fixture.h"

#include <algorithm>
#include <cstring>

#include "browserfuncs.h"
#include "embedparams.h"
#include "loopback_peer.h"
#include "mfc/mfc.h"
#include "npcallbacks.h"
#include "quelixnet/quelixmsg.h"
#include "status_picture.h"
#include "test_hooks.h"
#include "win/clock.h"
#include "win/loop_seam.h"

namespace view_test {

namespace {
// A fixed server time keeps every response the same whenever the suite runs.
constexpr int64_t kServerClockMs = 981195630456;  // 02/03/01 10:20:30.456 UTC
}

void ViewTest::SetUp() {
    qplatform::UseManualClock(100000);
    qplatform::GetHeadlessDesktop().Clear();
    browser_.Reset();
    browser_.Install(0x0009);
    g_hooks.Reset();
    // Makes NPP_New build the real instance; the saved data is ignored.
    g_hooks.create = [](NPP npp, uint16 mode, CEmbedParams* params, NPSavedData*) -> CPluginInstanceBase* {
        return new CQuelixPluginInstance(npp, mode, params);
    };
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ViewTestHost";
    RegisterClassA(&wc);
    // The 720x720 size matches the NPWindow that CreateView passes and the default area of
    // ShowsStatus.
    host_ = CreateWindowExA(0, "ViewTestHost", "", WS_VISIBLE, 0, 0, 720, 720, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host_, nullptr);
}

void ViewTest::TearDown() {
    DestroyView();
    DestroyWindow(host_);
    qplatform::PumpPendingMessages();
    g_hooks.Reset();
    EXPECT_EQ(browser_.LiveBlocks(), 0u) << "every browser block is returned";
    browser_.Remove();
    browser_.Reset();
    qplatform::UseRealClock();
}

void ViewTest::CreateView(const Attributes& attributes) {
    std::vector<char*> names, values;
    std::vector<std::string> storage;
    // Room for both strings of every pair is reserved up front, so storage never reallocates and
    // the char pointers taken from earlier strings stay valid.
    storage.reserve(attributes.size() * 2);
    for (const auto& [n, v] : attributes) {
        storage.push_back(n);
        names.push_back(storage.back().data());
        storage.push_back(v);
        values.push_back(storage.back().data());
    }
    char mime[] = "application/x-quelix";
    ASSERT_EQ(NPP_New(mime, &npp_, NP_EMBED, (int16)names.size(), names.data(), values.data(), nullptr),
              NPERR_NO_ERROR);
    instance_ = static_cast<CQuelixPluginInstance*>(npp_.pdata);
    npwindow_ = NPWindow{host_, 0, 0, 720, 720};
    ASSERT_EQ(NPP_SetWindow(&npp_, &npwindow_), NPERR_NO_ERROR);
    view_ = instance_->GetView();
    ASSERT_NE(view_, nullptr);
}

void ViewTest::DestroyView() {
    if (npp_.pdata) NPP_Destroy(&npp_, nullptr);
    // With npp_ reset, the second DestroyView that TearDown makes after a test's own skips
    // NPP_Destroy.
    npp_ = NPP_t{};
    instance_ = nullptr;
    view_ = nullptr;
    if (server_) server_->Stop();
    server_.reset();
}

testing::AssertionResult ViewTest::ShowsStatus(const char* text, int w, int h) const {
    return status_picture::Shows(WindowPixels(), text, w, h);
}

bool ViewTest::AllAnswersRead() const {
    CQuelixClient* client = view_->m_pClient;
    if (!client || client->IsMsgReady()) return false;
    // The simulator answers every frame and parameters request with one response; the
    // client counts those of its current connection.
    int last = 0, asked = 0;
    const std::vector<camserver::LoggedRequest> log = server_->Requests();
    // Only the newest connection counts, because the client's count restarts with it; e.g. a log
    // of frame and frame on connection 1, then parameters and frame on connection 2, gives last 2
    // and asked 2.
    for (const camserver::LoggedRequest& r : log) last = std::max(last, r.connection);
    for (const camserver::LoggedRequest& r : log)
        asked += r.connection == last && (r.type == REQ_ONE_FRAME || r.type == REQ_PARAMETERS);
    return (int)client->m_nRecvMsgs >= asked;
}

bool ViewTest::NextFrame() {
    const int requests = CountRequests(REQ_ONE_FRAME);
    // One frame period of the manual clock fires the frame timer once.
    qplatform::AdvanceClock((uint64_t)view_->m_nFramePeriod);
    const bool ok = PumpUntil([&] {
        CQuelixClient* client = view_->m_pClient;
        // A new frame request must also be logged, so answers counted before this call cannot end
        // the wait early.
        return CountRequests(REQ_ONE_FRAME) > requests && client && AllAnswersRead();
    });
    testing_peer::PumpBriefly(10);
    return ok;
}

void ViewTest::StartServer(const std::function<void(camserver::Settings&)>& change) {
    camserver::Settings settings;
    // Port 0 lets the system pick a free port, which Port() then reports.
    settings.port = 0;
    settings.clock = [] { return kServerClockMs; };
    if (change) change(settings);
    server_ = std::make_unique<camserver::CamServer>(settings);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
}

void ViewTest::ConnectView() {
    ASSERT_TRUE(view_->Connect("127.0.0.1", server_->Port()));
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->IsConnected() && CountRequests(REQ_ONE_FRAME) >= 1; }));
    ASSERT_TRUE(PumpUntil([&] { return AllAnswersRead(); }));
    testing_peer::PumpBriefly(20);
}

bool ViewTest::AdvanceUntil(uint64_t ms, const std::function<bool()>& done) {
    qplatform::AdvanceClock(ms);
    return PumpUntil(done);
}

bool ViewTest::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return testing_peer::PumpUntil(done, timeoutMs);
}

int ViewTest::CountRequests(uint8_t type) const {
    int n = 0;
    for (const camserver::LoggedRequest& r : server_->Requests()) n += r.type == type;
    return n;
}

std::vector<std::string> ViewTest::StatusTexts() const {
    std::vector<std::string> texts;
    for (const std::string& call : browser_.calls)
        if (call.rfind("Status ", 0) == 0) texts.push_back(call);
    return texts;
}

bool ViewTest::HasStatus(const std::string& text) const {
    for (const std::string& call : StatusTexts())
        if (call.find(text) != std::string::npos) return true;
    return false;
}

std::vector<qplatform::ShownItem> ViewTest::MessageBoxes() const {
    std::vector<qplatform::ShownItem> boxes;
    for (const qplatform::ShownItem& item : qplatform::GetHeadlessDesktop().Shown())
        if (item.kind == "messagebox") boxes.push_back(item);
    return boxes;
}

qplatform::Pixels ViewTest::WindowPixels() const {
    qplatform::Pixels pixels;
    EXPECT_TRUE(qplatform::ReadWindowPixels(host_, &pixels));
    return pixels;
}

Orientation ReadOrientation(const qplatform::Pixels& p, int w, int h) {
    auto blue = [&](int x, int y) { return (int)(p.At(x, y) & 0xFF); };
    auto green = [&](int x, int y) { return (int)((p.At(x, y) >> 8) & 0xFF); };
    // Differences within 40 either way count as flat; e.g. blue 30 at x0 and 200 at x1 differ by
    // 170, so blueRight becomes +1.
    auto sign = [](int d) { return d > 40 ? 1 : d < -40 ? -1 : 0; };
    // Sample off the pattern's moving bar (rows 1/4 to 3/4 of the camera's picture).
    const int x0 = w / 10, x1 = w - 1 - w / 10, y0 = h / 10, y1 = h - 1 - h / 10;
    Orientation o{};
    o.blueRight = sign(blue(x1, y0) - blue(x0, y0));
    // Top minus bottom, since pixel rows count downwards.
    o.greenUp = sign(green(x0, y0) - green(x0, y1));
    o.blueDown = sign(blue(x0, y1) - blue(x0, y0));
    o.greenRight = sign(green(x1, y0) - green(x0, y0));
    return o;
}

std::vector<std::vector<uint8_t>> RequestsOf(const camserver::CamServer& server, uint8_t type) {
    std::vector<std::vector<uint8_t>> out;
    for (const camserver::LoggedRequest& r : server.Requests())
        if (r.type == type) out.push_back(r.bytes);
    return out;
}

}  // namespace view_test
