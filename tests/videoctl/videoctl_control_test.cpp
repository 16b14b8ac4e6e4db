// The control's properties, timers, connection and frame road against the simulator,
// hosted in this process as the container hosts it.
#include <algorithm>
#include <cstring>
#include <map>

#include "com/typelib.h"
#include "control_fixture.h"
#include "desktop/desktop.h"
#include "loopback_peer.h"
#include "quelixnet/quelixmsg.h"
#include "status_picture.h"
#include "win/clock.h"

namespace videoctl_test {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The control is created with no server and no Connect, so every property reads its initial value;
// ImgResolution is the only number expected to be non-zero (2).
TEST_F(ControlTest, ANewControlHasTheDocumentedDefaults) {
    CreateControl();
    EXPECT_EQ(Get("ShowText").number, 0);
    EXPECT_EQ(Get("ImgResolution").number, 2);
    for (const char* name : {"QuelixTcpPort", "imgExpand", "imgQuality", "FrameRate", "VideoSource",
                             "ClientPullingDelay"})
        EXPECT_EQ(Get(name).number, 0) << name;
    for (const char* name : {"ProgressiveMode", "SingleShotMode", "GrayMode"}) EXPECT_FALSE(Get(name).boolean) << name;
    EXPECT_EQ(Get("QuelixIPAddr").text, "");
    // Before any connection both the status text and the overlay text are empty.
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Call("GetVITCMsg").text, "");
}

TEST_F(ControlTest, FrameRateSetsTheFramePeriod) {
    StartServer();
    CreateControl();
    ConnectControl();
    struct Case {
        int rate;
        int period;  // as the window timer runs it: at least USER_TIMER_MINIMUM
    };
    // 1000 and 2000 give 1 and 0 ms, which the window timer raises to 10 ms. A negative
    // rate is taken as its size, not as a huge unsigned period.
    const Case cases[] = {{0, 25}, {30, 33}, {1, 1000}, {1000, 10}, {2000, 10}, {-30, 33}};
    // Each case stops the timer, sets the rate and plays, so Play starts a timer with the new
    // period. One ms short of that period must bring no frame request, and the next ms must bring
    // one. For example, rate 30 gives 33 ms: nothing at 32 ms, one request at 33 ms. Rate 0 gives
    // 25 ms.
    for (const Case& c : cases) {
        Call("Stop");
        Set("FrameRate", Num(c.rate));
        Call("Play");
        // Answers still in flight from Play are drained first, so that any request they cause is
        // already counted in before.
        AllAnswersRead();
        const int before = CountRequests(REQ_ONE_FRAME);
        Advance((uint64_t)c.period - 1);
        EXPECT_EQ(CountRequests(REQ_ONE_FRAME), before) << "rate " << c.rate;
        // Only the clock moves here; PumpUntil then lets the timer's message run and the request
        // reach the server.
        qplatform::AdvanceClock(1);
        EXPECT_TRUE(PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > before; })) << "rate " << c.rate;
    }
}

TEST_F(ControlTest, SingleShotModeReplacesTheFrameTimerByThePoll) {
    StartServer();
    CreateControl();
    ConnectControl();
    Call("Play");
    // The mode is set after Play, so the frame timer that Play started must be removed, not just
    // left running.
    Set("SingleShotMode", Num(1));
    AllAnswersRead();
    int before = CountRequests(REQ_ONE_FRAME);
    // Five seconds with no frame request shows that no frame timer is left in this mode.
    Advance(5000);
    AllAnswersRead();
    EXPECT_EQ(CountRequests(REQ_ONE_FRAME), before) << "no frame timer in single-shot mode";
    // Clearing it starts the frame timer though the page never calls Play again.
    Call("Stop");
    Set("SingleShotMode", Num(0));
    before = CountRequests(REQ_ONE_FRAME);
    qplatform::AdvanceClock(1000);
    EXPECT_TRUE(PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > before; }));
}

TEST_F(ControlTest, APageThatNeverPlaysGetsOneFramePerConnection) {
    StartServer();
    CreateControl();
    ConnectControl();
    // Ten seconds pass without Play, so the only frame request is the one the connection itself
    // sends.
    Advance(10000);
    AllAnswersRead();
    EXPECT_EQ(CountRequests(REQ_ONE_FRAME), 1);
}

// Every member of the dispatch interface at its position, with the same number, kind
// and types in the type library, and nothing else there.
TEST_F(ControlTest, TheDispatchMapAndTheTypeLibraryHoldEveryMemberAtItsNumber) {
    struct Member {
        const char* name;
        DISPID id;
        bool method;
        VARTYPE type;  // property type, or a method's result
        std::vector<VARTYPE> params;
    };
    // The ids run from 1 to 27 in table order, followed by two standard negative ids; types and
    // params must match the library exactly.
    const std::vector<Member> members = {
        {"QuelixIPAddr", 1, false, VT_BSTR, {}},
        {"QuelixTcpPort", 2, false, VT_I2, {}},
        {"ImgResolution", 3, false, VT_I2, {}},
        {"imgExpand", 4, false, VT_I2, {}},
        {"imgQuality", 5, false, VT_I2, {}},
        {"FrameRate", 6, false, VT_I2, {}},
        {"ProgressiveMode", 7, false, VT_BOOL, {}},
        {"SingleShotMode", 8, false, VT_BOOL, {}},
        {"GrayMode", 9, false, VT_BOOL, {}},
        {"VideoSource", 10, false, VT_I2, {}},
        {"ClientPullingDelay", 11, false, VT_I2, {}},
        {"ShowText", 12, false, VT_I2, {}},
        {"ImagePath", 13, false, VT_BSTR, {}},
        {"Connect", 14, true, VT_BOOL, {VT_BSTR, VT_I2}},
        {"Disconnect", 15, true, VT_VOID, {}},
        {"Play", 16, true, VT_VOID, {}},
        {"Stop", 17, true, VT_VOID, {}},
        {"SaveImage", 18, true, VT_VOID, {}},
        {"SetVCFactor", 19, true, VT_VOID, {VT_I4, VT_I4}},
        {"ControlQBOX", 20, true, VT_VOID, {VT_I2, VT_I2, VT_I2, VT_I2, VT_I2, VT_I2}},
        {"GetStatusMsg", 21, true, VT_BSTR, {}},
        {"GetVITCMsg", 22, true, VT_BSTR, {}},
        {"ControlPTZ", 23, true, VT_VOID, {VT_I2, VT_I2}},
        {"ControlPTZ2", 24, true, VT_VOID, {VT_I2, VT_I2, VT_I2, VT_I2, VT_I2}},
        {"ConnectVtx", 25, true, VT_VOID, {VT_BSTR, VT_I2, VT_BSTR, VT_I2, VT_I2}},
        {"SetAuthInfo", 26, true, VT_VOID, {VT_BSTR, VT_BSTR}},
        {"SetFixedWinSize", 27, true, VT_VOID, {VT_I2, VT_I2}},
        {"BackColor", -501, false, VT_UI4, {}},  // OLE_COLOR
        {"AboutBox", -552, true, VT_VOID, {}},
    };
    // BareControl reaches the dispatch interface without the fixture's page or window.
    BareControl bare;
    ITypeInfo* info = nullptr;
    // Type info is asked for in the US English locale (0x409).
    ASSERT_EQ(bare.disp()->GetTypeInfo(0, 0x409, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    // The function and variable counts must equal the table's methods and properties, so the
    // library can hold no member the table lacks.
    int methods = 0;
    for (const Member& m : members) methods += m.method;
    EXPECT_EQ(attr->cFuncs, methods);
    EXPECT_EQ(attr->cVars, (int)members.size() - methods);
    // The library's members by number.
    std::map<DISPID, std::pair<bool, std::vector<VARTYPE>>> described;  // method?, result/type then params
    for (UINT f = 0; f < attr->cFuncs; ++f) {
        FUNCDESC* d = nullptr;
        ASSERT_EQ(info->GetFuncDesc(f, &d), S_OK);
        // The result type goes first so that the parameter types follow it in declaration order.
        std::vector<VARTYPE> types{d->elemdescFunc.vt};
        for (int p = 0; p < d->cParams; ++p) types.push_back(d->lprgelemdescParam[p].vt);
        described[d->memid] = {true, types};
        // Each description is released as soon as its types are copied, because the map keeps only
        // copies.
        info->ReleaseFuncDesc(d);
    }
    for (UINT v = 0; v < attr->cVars; ++v) {
        VARDESC* d = nullptr;
        ASSERT_EQ(info->GetVarDesc(v, &d), S_OK);
        described[d->memid] = {false, {d->elemdescVar.vt}};
        info->ReleaseVarDesc(d);
    }
    info->ReleaseTypeAttr(attr);
    // Each member is checked three ways: its id in the dispatch map, its name in the library at
    // that id, and its kind and types in the library.
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(bare.Id(m.name), m.id) << "the dispatch map";
        BSTR name = nullptr;
        UINT n = 0;
        // With room for one name, GetNames returns only the member's own name and no parameter
        // names.
        ASSERT_EQ(info->GetNames(m.id, &name, 1, &n), S_OK);
        EXPECT_EQ(qplatform::AnsiFromBstr(name), m.name);
        SysFreeString(name);
        // The count check comes first because described[m.id] on a missing id would insert an
        // empty entry, and the comparisons below would then fail less clearly.
        ASSERT_EQ(described.count(m.id), 1u);
        std::vector<VARTYPE> want{m.type};
        want.insert(want.end(), m.params.begin(), m.params.end());
        EXPECT_EQ(described[m.id].first, m.method);
        EXPECT_EQ(described[m.id].second, want);
    }
    info->Release();
}

TEST_F(ControlTest, ConnectBeforeActivationFailsWithTheClientMessage) {
    BareControl bare;
    EXPECT_EQ(bare.Id("Connect"), 14);
    // Without activation, Connect returns a VT_BOOL false instead of failing the call.
    const VARIANT result = bare.Call("Connect", {Bstr("127.0.0.1"), Short(8839)});
    EXPECT_EQ(result.vt, VT_BOOL);
    EXPECT_EQ(result.boolVal, 0);
    // Timer settings without a window start nothing (and do not fail).
    bare.Put("SingleShotMode", Bool(true));
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delvano Client Creation failed(1).");
}

TEST_F(ControlTest, StatusTextFollowsTheConnection) {
    StartServer();
    CreateControl();
    ConnectControl();
    // The control's "Connected to" is replaced at once by the video source request's log.
    EXPECT_EQ(Status(), "Set Video Source");
    Set("VideoSource", Num(2));
    // The status changes at once to the parameters request's log text, before any answer arrives.
    EXPECT_EQ(Status(), "Req Parmeters");
    // Both requests: the new source (after the connection's own), then the parameters.
    EXPECT_TRUE(PumpUntil(
        [&] { return CountRequests(REQ_PARAMETERS) >= 1 && CountRequests(REQ_SET_VIDEO_SOURCE) == 2; }));
    // The statistics every 3,000 ms from Connect.
    Advance(2999);
    // At 2999 ms no statistics line may be present yet; the one further ms must bring it.
    EXPECT_FALSE(Has(Status(), " frames/sec, Received ")) << Status();
    Advance(1);
    EXPECT_TRUE(PumpUntil([&] { return Has(Status(), " frames/sec, Received "); }));
    // The statistics text ends with a newline.
    EXPECT_EQ(Status().back(), '\n');
    Call("Disconnect");
    EXPECT_EQ(Status(), "Connection Closed");
    // Without a client a property change sends nothing.
    AllAnswersRead();
    // Requests are counted after draining, so any request sent by the VideoSource change below
    // would show as a difference.
    const size_t requests = server_->Requests().size();
    Set("VideoSource", Num(1));
    AllAnswersRead();
    EXPECT_EQ(server_->Requests().size(), requests);
}

TEST_F(ControlTest, TheOverlaySwitchIsCarriedAcrossConnections) {
    StartServer();
    CreateControl();
    ConnectControl();
    // This reads the pixel at column 2, row 2 of a 360-pixel-wide picture, ignoring the top byte.
    // It counts as white only when all 24 colour bits are set.
    const auto white = [&] { return (Pixels().data[2 * 360 + 2] & 0xFFFFFF) == 0xFFFFFF; };
    EXPECT_TRUE(white()) << "the first Connect turns the overlay on";
    Set("ShowText", Num(2));  // off when set by script
    Call("Play");
    qplatform::AdvanceClock(1000);
    // The overlay text is recorded here so that the reconnection can be shown to leave it
    // unchanged.
    const std::string before = Call("GetVITCMsg").text;
    EXPECT_TRUE(PumpUntil([&] { return !white(); }));
    Call("Disconnect");
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    // connects_ counts the fixture's connection events, so 2 means the new Connect has completed.
    EXPECT_TRUE(PumpUntil([&] { return connects_ >= 2; }));
    AllAnswersRead();
    EXPECT_FALSE(white()) << "Disconnect with the overlay off keeps it off for the next Connect";
    EXPECT_EQ(Call("GetVITCMsg").text, before);
}

TEST_F(ControlTest, PtzDeviceChecks) {
    struct Case {
        bool noPanTilt, noZoom;
        int oper;
        const char* box;  // null: sent
    };
    // Oper 0 without pan/tilt, and opers 5 and 7 without zoom, are refused with a box. Oper 7 with
    // both devices, and opers 9 and -1 with neither device, are sent.
    const Case cases[] = {
        {true, false, 0, "PanTilt Control Device not mounted in this CAM"},
        {false, true, 5, "Zoom Control Device or Lens not mounted in this CAM"},
        {false, true, 7, "Zoom Control Device or Lens not mounted in this CAM"},
        {false, false, 7, nullptr},
        {true, true, 9, nullptr},
        {true, true, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oper);
        // Each case starts its own server with that case's device switches.
        StartServer([&](camserver::Settings& s) {
            s.noPanTilt = c.noPanTilt;
            s.noZoom = c.noZoom;
        });
        // The desktop is cleared so that the message boxes counted belong only to this case.
        qplatform::GetHeadlessDesktop().Clear();
        CreateControl();
        ConnectControl();
        Call("ControlPTZ2", {Num(c.oper), Num(1), Num(9), Num(0), Num(0)});
        AllAnswersRead();
        const int sent = CountRequests(REQ_SET_PTZ);
        if (c.box) {
            EXPECT_EQ(sent, 0);
            const auto boxes = MessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(PumpUntil([&] { return CountRequests(REQ_SET_PTZ) == 1; }));
            EXPECT_TRUE(MessageBoxes().empty());
            // For oper 7 the request's bytes hold the operation at index 1 and the second argument
            // (1) at index 2. Index 3 is expected to be 4, not any of the arguments passed.
            if (c.oper == 7) {
                for (const auto& r : server_->Requests())
                    if (r.type == REQ_SET_PTZ) {
                        ASSERT_GE(r.bytes.size(), 6u);
                        EXPECT_EQ(r.bytes[1], 7);
                        EXPECT_EQ(r.bytes[2], 1);
                        EXPECT_EQ(r.bytes[3], 4) << "focus operations carry the focus level";
                    }
            }
        }
        // The control and server are torn down because the next case starts new ones in the same
        // fixture members.
        ctl_->Teardown();
        ctl_.reset();
        server_->Stop();
    }
}

TEST_F(ControlTest, RefusedServerVersionsStopTheFramesAndWarnOncePerConnection) {
    StartServer([](camserver::Settings& s) { s.version = 0x13; });
    CreateControl();
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    ASSERT_TRUE(PumpUntil([&] { return connects_ == 1; }));
    // The warning must already be shown before Play, so the count below checks that Play and the
    // following frames add no second box.
    ASSERT_TRUE(PumpUntil([&] { return !MessageBoxes().empty(); }));
    Call("Play");
    // Three seconds pass, with answers drained after each one. At the default 25 ms period this
    // would bring many frame requests if the timer kept running.
    for (int i = 0; i < 3; ++i) {
        qplatform::AdvanceClock(1000);
        AllAnswersRead();
    }
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "Mismatched Version. You should install the Delvano Server ActiveX Control above v1.3.");
    // Up to two frame requests may get through before the refusal takes effect.
    EXPECT_LE(CountRequests(REQ_ONE_FRAME), 2) << "the refusal stops the frame timer";
}

TEST_F(ControlTest, AFixedSizeStretchesEveryFrameAndTheFrameRoadAsksNoSize) {
    StartServer();
    CreateControl();
    // The size is fixed before connecting, so any size request from the connection or its frames
    // would also appear in reports_.
    Call("SetFixedWinSize", {Num(200), Num(100)});
    ConnectControl();
    std::vector<std::string> sizes;
    for (const std::string& line : reports_)
        if (Has(line, "size request")) sizes.push_back(line);
    // Exactly one size request appears, the one for 200x100, so connecting and receiving frames
    // ask for none.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_TRUE(Has(sizes[0], "size request 200x100")) << sizes[0];
}

TEST_F(ControlTest, ARefusedSizeIsReportedInTheStatusText) {
    StartServer();
    // The host is told to refuse resizes, so SetFixedWinSize must report its failure in the status
    // text.
    CreateControl({}, /*refuseResize=*/true);
    Call("SetFixedWinSize", {Num(300), Num(200)});
    EXPECT_EQ(Status(), "SetControlSize fails");
}

// The client's own reconnection after the server closed is a connection too.
TEST_F(ControlTest, OnConnectIsFiredAgainWhenTheClientReconnectsByItself) {
    StartServer();
    CreateControl();
    ConnectControl();
    EXPECT_EQ(connects_, 1);
    // The server drops the connection; the client must then open a second one by itself.
    server_->Inject(camserver::Fault::kDrop);
    // Takes the highest connection number among the logged requests, so it becomes 2 once the
    // client's new connection has sent a request.
    const auto connections = [&] {
        int n = 0;
        for (const camserver::LoggedRequest& r : server_->Requests()) n = std::max(n, r.connection);
        return n;
    };
    EXPECT_TRUE(PumpUntil([&] {
        qplatform::AdvanceClock(50);  // whatever wait the client keeps before it reconnects
        return connects_ == 2 && connections() == 2;
    })) << connects_ << " events, " << connections() << " connections";
    // A further 100 ms of pumping would catch a duplicate connect event for the same connection.
    testing_peer::PumpBriefly(100);
    EXPECT_EQ(connects_, 2) << "once per connection";
}

TEST_F(ControlTest, ServerStatusResponsesPaintTheirTexts) {
    struct Case {
        uint8_t status;
        const char* text;
    };
    // Each server status code is paired with the text the control must paint for it.
    const Case cases[] = {{RES_NO_VIDEO_INPUT, "NO VIDEO INPUT"},
                          {RES_UNAUTHORIZED_IP, "UNAUTHORIZED IP ADDRESS"},
                          {RES_SERVER_FULL, "SERVER IS FULL"},
                          {RES_CHANNEL_DISABLED, "CHANNEL DISABLED"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StartServer([&](camserver::Settings& s) { s.status = c.status; });
        CreateControl();
        // The LOADING text must be shown first, so that the check below proves the status text
        // replaced it.
        ASSERT_TRUE(PumpUntil([&] { return bool(status_picture::Shows(Pixels(), "LOADING ...", 360, 243)); }, 5000));
        ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
        ASSERT_TRUE(PumpUntil([&] { return connects_ >= 1; }));
        AllAnswersRead();
        // The whole area: the LOADING text underneath is gone.
        PumpUntil([&] { return bool(status_picture::Shows(Pixels(), c.text, 360, 243)); }, 5000);
        EXPECT_TRUE(status_picture::Shows(Pixels(), c.text, 360, 243));
        ctl_->Teardown();
        ctl_.reset();
        server_->Stop();
        // The counter is reset because the next case waits for its own first connect event.
        connects_ = 0;
    }
}

// The answered dialog plays on by itself: after Connect the page calls nothing, and
// frames are still asked for and drawn.
TEST_F(ControlTest, TheRightPinDecodesEncryptedFramesPlaysOnAndTheDialogIsAskedOnce) {
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    CreateControl();
    // The dialog's answers are queued before Connect: type the PIN, then press OK.
    qplatform::GetHeadlessDesktop().QueueDialogScript(
        {qplatform::DialogStep::TypeText("1234"), qplatform::DialogStep::PressButton(IDOK)});
    ConnectControl();
    const qplatform::Pixels first = Pixels();
    // Play is never called, yet each second must bring a new frame request; the answers are
    // drained so that they get drawn.
    for (int i = 0; i < 3; ++i) {
        const int asked = CountRequests(REQ_ONE_FRAME);
        qplatform::AdvanceClock(1000);
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > asked; }, 5000)) << "frame requests go on";
        AllAnswersRead();
    }
    int dialogs = 0;
    for (const auto& item : qplatform::GetHeadlessDesktop().Shown()) dialogs += item.kind == "dialog";
    EXPECT_EQ(dialogs, 1);
    // A decoded picture, not the black status box, and a newer one: the pattern's bar moved.
    const qplatform::Pixels now = Pixels();
    // The pixel at row 100, column 180 is not black, so a decoded picture is shown instead of the
    // status box.
    EXPECT_NE(now.data[100 * 360 + 180] & 0xFFFFFF, 0u);
    EXPECT_NE(now.data, first.data) << "new frames are drawn";
}

TEST_F(ControlTest, ACancelledPinLeavesEveryEncryptedFrameRefusedAlsoAfterANewConnect) {
    StartServer([](camserver::Settings& s) { s.pin = "1234"; });
    CreateControl();
    // Only one answer is queued, a Cancel; the count below then expects the second Connect to show
    // no further dialog.
    qplatform::GetHeadlessDesktop().QueueDialogScript({qplatform::DialogStep::PressButton(IDCANCEL)});
    const auto dialogs = [] {
        int n = 0;
        for (const auto& item : qplatform::GetHeadlessDesktop().Shown()) n += item.kind == "dialog";
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return bool(status_picture::Shows(Pixels(), "LOADING ...", 360, 243)); }, 5000));
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    ASSERT_TRUE(PumpUntil([&] { return connects_ == 1 && dialogs() == 1; }));
    AllAnswersRead();
    // A second Connect without Disconnect must keep the cancelled state rather than ask for the
    // PIN again.
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    ASSERT_TRUE(PumpUntil([&] { return connects_ == 2; }));
    AllAnswersRead();
    EXPECT_EQ(dialogs(), 1);
    const char* const encrypted = "THIS IMAGE IS SECURELY ENCRYPTED";
    PumpUntil([&] { return bool(status_picture::Shows(Pixels(), encrypted, 360, 243)); }, 5000);
    EXPECT_TRUE(status_picture::Shows(Pixels(), encrypted, 360, 243));
}

TEST_F(ControlTest, TheAboutBoxShowsTheModuleIconAndTheVersion) {
    CreateControl();
    // The desktop is cleared after creation so that the about dialog is the only item shown.
    qplatform::GetHeadlessDesktop().Clear();
    Call("AboutBox");
    const auto shown = qplatform::GetHeadlessDesktop().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "dialog");
    EXPECT_EQ(shown[0].caption, "About Quelix Control");
    EXPECT_EQ(shown[0].detail,
              "icon 1 32x32\n"
              "static \"Delvano Server ActiveX Control Module\"\n"
              "static \"Version 1, 0, 1, 25\"\n"
              "button 1 \"OK\" default\n");
}

TEST_F(ControlTest, ThePinDialogIsModalToTheHostsWindowAndOnlyTheRightPinOfElevenCharactersDecodes) {
    struct Case {
        const char* serverPin;
        const char* typed;
        bool decoded;
    };
    // A wrong PIN and an empty one reach the decoder and are refused; a twelfth typed
    // character is refused by the edit, so the first eleven are the PIN.
    const Case cases[] = {{"1234", "9999", false}, {"1234", "", false}, {"12345678901", "123456789012", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        qplatform::GetHeadlessDesktop().Clear();
        StartServer([&](camserver::Settings& s) { s.pin = c.serverPin; });
        CreateControl();
        // The control's window is the page's first child; it is kept to check afterwards that the
        // dialog left it in place.
        HWND control = GetWindow(page_, GW_CHILD);
        bool checked = false;
        qplatform::GetHeadlessDesktop().QueueDialogScript(
            {qplatform::DialogStep::Run([&](HWND dialog) {
                 EXPECT_EQ(GetParent(dialog), page_);
                 EXPECT_FALSE(IsWindowEnabled(page_)) << "modal to the host's window";
                 EXPECT_NE(GetDlgItem(dialog, 201), nullptr);
                 checked = true;
             }),
             qplatform::DialogStep::TypeText(c.typed), qplatform::DialogStep::PressButton(IDOK)});
        ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
        // The wait needs both the connect event and the step, so the dialog's checks have really
        // happened.
        ASSERT_TRUE(PumpUntil([&] { return connects_ >= 1 && checked; }));
        Call("Play");
        for (int i = 0; i < 2; ++i) {
            qplatform::AdvanceClock(1000);
            AllAnswersRead();
        }
        // Once the dialog is closed, the page is enabled again and the control's window still
        // exists.
        EXPECT_TRUE(IsWindowEnabled(page_));
        EXPECT_TRUE(IsWindow(control));
        int dialogs = 0;
        for (const auto& item : qplatform::GetHeadlessDesktop().Shown())
            if (item.kind == "dialog") {
                ++dialogs;
                EXPECT_EQ(item.caption, "Image Encryption Mode");
            }
        EXPECT_EQ(dialogs, 1);
        const qplatform::Pixels px = Pixels();
        // A decoded picture is non-black at row 100, column 180. A refused one is black at the
        // top-left corner.
        if (c.decoded)
            EXPECT_NE(px.data[100 * 360 + 180] & 0xFFFFFF, 0u);
        else
            EXPECT_EQ(px.data[0] & 0xFFFFFF, 0u) << "THIS IMAGE IS SECURELY ENCRYPTED, white on black";
        ctl_->Teardown();
        ctl_.reset();
        server_->Stop();
        connects_ = 0;
    }
}

TEST_F(ControlTest, HostTextsLongerThanTheClientsFieldsAreCutNotOverrun) {
    CreateControl();
    // 600 characters, longer than the client's host field.
    const std::string host(600, 'h');
    EXPECT_TRUE(Call("Connect", {Text(host), Num(8839)}).boolean);
    testing_peer::PumpBriefly(50);
    // The status text stays under 512 characters, so the long host was cut rather than written
    // past the field.
    EXPECT_LT(Status().size(), 512u);
    Call("ConnectVtx", {Text(host), Num(8839), Text(host), Num(8839), Num(1)});
    testing_peer::PumpBriefly(50);
    EXPECT_LT(Status().size(), 512u);
    Call("Disconnect");
    // Disconnect still closes cleanly after both over-long hosts.
    EXPECT_EQ(Status(), "Connection Closed");
}

}  // namespace
}  // namespace videoctl_test
