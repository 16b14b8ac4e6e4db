// The real plug-in module in the real browser host against the camera-server
// simulator on loopback, on the manual clock.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "browser.h"
#include "browser_fixture.h"
#include "camserver.h"
#include "checked_menu_items.h"
#include "desktop/headless/headless_desktop.h"
#include "gdi/gdi.h"
#include "jri/class_file.h"
#include "loopback_http.h"
#include "loopback_peer.h"
#include "status_line_picture.h"
#include "win/clock.h"
#include "win/loop_seam.h"

namespace {

constexpr uint8_t kFrameRequest = 0x30;
constexpr uint8_t kGrayBit = 0x10;

class NPQuelixEndToEnd : public BrowserFixture {
protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        qplatform::UseManualClock(1000000);
        camserver::Settings s;
        s.port = 0;
        // The demo's simulator: a login per connection, after which the plug-in asks for the
        // parameters, and every changed setting answered with them.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        s.askLogin = s.reportChanges = name.find("DemoPage") != std::string::npos;
        server = std::make_unique<camserver::CamServer>(s);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        port = std::to_string(server->Port());
    }
    void TearDown() override {
        BrowserFixture::TearDown();
        server.reset();
        qplatform::UseRealClock();
    }

    browser::Browser& Open(const std::string& html) { return BrowserFixture::Open(html, NPQUELIX_PATH, {CLASS_PATH}); }

    // Moves the clock on in 10 ms steps, the loop and the sockets running between
    // them: `ms` at most, or until done() holds when given (false if it never does).
    bool Advance(uint64_t ms, const std::function<bool()>& done = {}) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (uint64_t t = 0; t < ms; t += 10) {
            if (done && done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            qplatform::AdvanceClock(10);
            for (int i = 0; i < 5; ++i) {
                qplatform::PumpPendingMessages();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
        return !done || done();
    }

    std::vector<camserver::LoggedRequest> FrameRequests() const {
        std::vector<camserver::LoggedRequest> out;
        for (auto& r : server->Requests())
            if (r.type == kFrameRequest) out.push_back(r);
        return out;
    }
    bool SawStatistics() const {
        for (const auto& s : statuses)
            if (s.find(" frames/sec") != std::string::npos) return true;
        return false;
    }
    // The simulator's pattern: blue rises to the right, so a painted picture is bluer on its right.
    bool ShowsPicture(const browser::Embed& e) const {
        qplatform::Pixels px;
        if (!qplatform::ReadWindowPixels(b->PageWindow(), &px)) return false;
        int y = e.npWindow.y + int(e.npWindow.height) / 2;
        uint32_t left = px.At(e.npWindow.x + 10, y), right = px.At(e.npWindow.x + int(e.npWindow.width) - 10, y);
        return (right & 0xFF) > (left & 0xFF) + 40;
    }
    double Global(const char* name) {
        duk_context* ctx = b->Scripts()->Context();
        duk_get_global_string(ctx, name);
        double v = duk_to_number(ctx, -1);
        duk_pop(ctx);
        return v;
    }
    std::string CamPage(const std::string& name = "cam") const {
        return "<embed type=\"application/x-quelix\" name=" + name + " width=360 height=243 IMG_RESOLUTION=2 "
               "IP_ADDR=127.0.0.1 TCP_PORT=" + port + ">\n";
    }

    std::unique_ptr<camserver::CamServer> server;
    std::string port;
};

TEST_F(NPQuelixEndToEnd, LiveFramesStatisticsAndScriptCallsReachingTheView) {
    Open(CamPage() +
         "<script>\n"
         "var cam = document.cam;\n"
         "function start() {\n"
         "  cam.SetFrameRate(' 5');\n"
         "  cam.Connect(cam.ip_addr, cam.tcp_port + 'x');\n"
         "  cam.Play();\n"
         "  undefinedCall();\n"
         "}\n"
         "</script>\n"
         "<body onload=\"start()\">");
    // A script error names its line, and the page goes on.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("page.html:8:"), std::string::npos) << reports[0];
    EXPECT_TRUE(Saw("Played"));
    const browser::Embed& e = *b->Embeds()[0];
    ASSERT_TRUE(Advance(3100, [&] { return SawStatistics(); }));
    EXPECT_TRUE(ShowsPicture(e));
    ASSERT_FALSE(FrameRequests().empty());
    EXPECT_EQ(FrameRequests().back().bytes[1] & 7, 2);

    // " 5" frames a second: about ten requests in two seconds; "20": about forty.
    size_t before = FrameRequests().size();
    Advance(2000);
    size_t slow = FrameRequests().size() - before;
    EXPECT_GE(slow, 8u);
    EXPECT_LE(slow, 12u);
    b->RunScript("cam.SetFrameRate('20');", "t");
    Advance(100);
    before = FrameRequests().size();
    Advance(2000);
    size_t fast = FrameRequests().size() - before;
    // A loaded machine answers more slowly than the clock moves here, and the client asks for no
    // more while answers are outstanding: the bounds leave room below, not above.
    EXPECT_GE(fast, 24u);
    EXPECT_LE(fast, 44u);
    // A word is no number: 0 frames a second asks as fast as the view's shortest period allows.
    b->RunScript("cam.SetFrameRate('fast');", "t");
    Advance(100);
    before = FrameRequests().size();
    Advance(1000);
    EXPECT_GE(FrameRequests().size() - before, 20u);

    // The next requests ask for the new resolution.
    // A request already on its way when the script runs may reach the log after the call:
    // let those land first, as for the flags below.
    b->RunScript("cam.SetImageResolution('1');", "t");
    Advance(60);
    before = FrameRequests().size();
    ASSERT_TRUE(Advance(200, [&] { return FrameRequests().size() > before; }));
    EXPECT_EQ(FrameRequests().back().bytes[1] & 7, 1);

    // Flags are the low 8 bits of the number: 256 is off, 257 and -1 are on.
    struct Case {
        const char* text;
        bool gray;
    } cases[] = {{"257", true}, {"256", false}, {"-1", true}, {"0", false}};
    for (const Case& c : cases) {
        b->RunScript(std::string("cam.SetGrayMode('") + c.text + "');", "t");
        Advance(60);
        before = FrameRequests().size();
        ASSERT_TRUE(Advance(200, [&] { return FrameRequests().size() > before; })) << c.text;
        EXPECT_EQ((FrameRequests().back().bytes[1] & kGrayBit) != 0, c.gray) << c.text;
    }

    // Stop ends the requests; Play brings them back.
    b->RunScript("cam.Stop();", "t");
    EXPECT_TRUE(Saw("Stoped"));
    Advance(100);
    before = FrameRequests().size();
    Advance(2000);
    EXPECT_LE(FrameRequests().size() - before, 1u);
    b->RunScript("cam.Play();", "t");
    before = FrameRequests().size();
    EXPECT_TRUE(Advance(500, [&] { return FrameRequests().size() > before + 2; }));
}

// A camera that is full answers every connection with its status and closes: the view
// connects again after pauses of 1, 2 and 4 seconds, not as fast as the loop runs.
TEST_F(NPQuelixEndToEnd, AServerThatIsFullAndClosesIsNotFlooded) {
    testing_peer::LoopbackServer full;
    Open("<embed type=\"application/x-quelix\" name=cam width=360 height=243 IMG_RESOLUTION=2 "
         "IP_ADDR=127.0.0.1 TCP_PORT=" + std::to_string(full.Port()) + ">\n"
         "<body onload=\"document.cam.Connect(document.cam.ip_addr, document.cam.tcp_port); document.cam.Play()\">");
    int connections = 0;
    const auto answerAll = [&] {
        while (full.Accept(0)) {
            ++connections;
            EXPECT_TRUE(full.Send({0x12, 0x02, 0, 0, 0, 0, 0, 0}));
            full.CloseConnection();
        }
        return false;
    };
    ASSERT_TRUE(Advance(100, [&] { return answerAll(), connections > 0; }));
    // Connections begin at 0, 1, 3 and 7 seconds.
    Advance(6000, answerAll);
    EXPECT_GE(connections, 2) << "the view keeps trying";
    EXPECT_LE(connections, 4);
    int connectedLines = 0;
    for (const std::string& s : statuses) connectedLines += s.rfind("Connected to", 0) == 0;
    EXPECT_LE(connectedLines, 4);
}

// A page's inline script runs before the plug-in has its window: Play, Connect and
// SaveImage find no view and do nothing; from onload on they reach it.
TEST_F(NPQuelixEndToEnd, PlayBeforeTheFirstWindowDoesNothingAndOnloadComesAfterTheWindows) {
    Open(CamPage() +
         "<script>\n"
         "var cam = document.cam;\n"
         "cam.Connect(cam.ip_addr, cam.tcp_port);\n"
         "cam.Play();\n"
         "var early = cam.SaveImage('x') ? 1 : 0;\n"
         "</script>\n"
         "<body onload=\"late = cam.SaveImage('x') ? 1 : 0\">");
    EXPECT_EQ(Global("early"), 0);
    EXPECT_EQ(Global("late"), 1);
    EXPECT_TRUE(statuses.empty()) << statuses[0];
    Advance(500);
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_FALSE(SawStatistics());
    b->RunScript("cam.Connect(cam.ip_addr, cam.tcp_port); cam.Play();", "t");
    EXPECT_TRUE(Saw("Played"));
    EXPECT_TRUE(Advance(2000, [&] { return !FrameRequests().empty(); }));
}

// Resolution 4 on a 360 x 243 element: the view sizes its window to the 720 x 486
// picture; the page grows with it, keeps its status line below it, and when the
// picture shrinks again the page does too, with nothing of the big picture left.
TEST_F(NPQuelixEndToEnd, ThePageFollowsTheViewsWindowAsThePictureGrowsAndShrinks) {
    Open(CamPage() + "<body onload=\"cam.Connect(cam.ip_addr, cam.tcp_port); cam.Play()\">"
                     "<script>var cam = document.cam;</script>");
    const browser::Embed& e = *b->Embeds()[0];
    ASSERT_TRUE(Advance(2000, [&] { return ShowsPicture(e); }));
    struct Step {
        const char* resolution;
        int width, height;
    } steps[] = {{"4", 720, 486}, {"2", 360, 243}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.resolution);
        b->RunScript(std::string("cam.SetImageResolution('") + step.resolution + "');", "t");
        ASSERT_TRUE(Advance(3000, [&] {
            qplatform::Pixels px;
            return qplatform::ReadWindowPixels(b->PageWindow(), &px) && px.width == 8 + step.width + 8 &&
                   px.height == 8 + step.height + 8 + status_line::kHeight && ShowsPicture(e);
        }));
        EXPECT_EQ(e.npWindow.width, uint32_t(step.width));
        EXPECT_EQ(e.npWindow.height, uint32_t(step.height));
        qplatform::PumpPendingMessages();
        qplatform::Pixels px;
        ASSERT_TRUE(qplatform::ReadWindowPixels(b->PageWindow(), &px));
        EXPECT_TRUE(status_line::Shows(px, b->StatusText()));
        // The margins around the picture are the page's white.
        int wrong = 0;
        for (int y = 0; y < px.height - status_line::kHeight; ++y)
            for (int x = 0; x < px.width; ++x) {
                bool margin = x < 8 || y < 8 || x >= 8 + step.width || y >= 8 + step.height;
                if (margin && (px.At(x, y) & 0xFFFFFF) != 0xFFFFFF && wrong++ == 0)
                    ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << px.At(x, y);
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(NPQuelixEndToEnd, TwoElementsInOnePageEachShowTheirOwnPicture) {
    Open(CamPage("one") +
         "<embed type=\"application/x-quelix\" name=two width=180 height=121 IMG_RESOLUTION=1>\n"
         "<body onload=\"\n"
         "document.one.Connect('127.0.0.1', '" + port + "'); document.one.Play();\n"
         "document.two.Connect('127.0.0.1', '" + port + "'); document.two.Play();\n"
         "\">");
    ASSERT_EQ(b->Embeds().size(), 2u);
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(Advance(3000, [&] { return ShowsPicture(*b->Embeds()[0]) && ShowsPicture(*b->Embeds()[1]); }));
    int connections = 0;
    for (auto& r : server->Requests()) connections = std::max(connections, r.connection);
    EXPECT_EQ(connections, 2);
}

TEST_F(NPQuelixEndToEnd, SaveImageAnswersTrueWithAViewAndNativesWithoutAPeerDoNothing) {
    Open(CamPage() + "<body onload=\"saved = document.cam.SaveImage('whatever/path.bmp') ? 1 : 0\">");
    EXPECT_EQ(Global("saved"), 1);
    JRIEnv* env = b->Java().Env();
    jref obj = b->Embeds()[0]->javaObject;
    JRIFieldID peer = env->calls->GetFieldID(env, b->Java().FindClass("netscape/plugin/Plugin"), "peer", "I");
    jint saved = env->calls->GetFieldInt(env, obj, peer);

    // The argument-array entry: the object and the path in their slots, the answer in the
    // first slot and the second slot's address returned.
    void* module = dlopen(NPQUELIX_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    auto stub = reinterpret_cast<intptr_t* (*)(intptr_t*, JRIEnv*)>(dlsym(module, "Java_QuelixPlugin_SaveImage_stub"));
    ASSERT_NE(stub, nullptr);
    jref path = b->Java().NewString(std::string("p.bmp"));
    intptr_t slots[3] = {reinterpret_cast<intptr_t>(obj), reinterpret_cast<intptr_t>(path), 77};
    EXPECT_EQ(stub(slots, env), slots + 1);
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[2], 77);

    env->calls->SetFieldInt(env, obj, peer, 0);
    slots[0] = reinterpret_cast<intptr_t>(obj);
    EXPECT_EQ(stub(slots, env), slots + 1);
    EXPECT_EQ(slots[0], 0) << "no peer: false";
    b->Java().Release(path);
    dlclose(module);
    statuses.clear();
    b->RunScript("var again = document.cam.SaveImage('x') ? 1 : 0; document.cam.Play();"
                 "document.cam.Connect('127.0.0.1', '" + port + "');", "t");
    EXPECT_EQ(Global("again"), 0);
    EXPECT_TRUE(statuses.empty());
    Advance(200);
    EXPECT_TRUE(server->Requests().empty());
    env->calls->SetFieldInt(env, obj, peer, saved);

    // A number may open with a plus sign after blanks.
    b->RunScript("document.cam.Connect('127.0.0.1', ' +" + port + "');", "t");
    EXPECT_TRUE(Advance(2000, [&] { return !server->Requests().empty(); })) << "connected to +" << port;
}

TEST_F(NPQuelixEndToEnd, ScriptsRunningInsideOneAnotherStopAtALimitAndNothingIsLeftBehind) {
    Open(CamPage() +
         "<script>\n"
         "var depth = 0;\n"
         "function dive() { ++depth; document.cam.EvalWindowJSObject('dive()'); }\n"
         "dive();\n"
         "var after = 1;\n"
         "</script>\n");
    EXPECT_EQ(Global("depth"), host::ScriptEngine::kMaxNesting);
    EXPECT_EQ(Global("after"), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("page.html:4: scripts run inside one another more than 64 deep"), std::string::npos)
        << reports[0];
    b->Close();
    EXPECT_EQ(b->LiveBlocks(), 0u);
    EXPECT_EQ(b->Java().GlobalReferences(), 0);
    EXPECT_EQ(b->Java().LiveObjects(), 0u);
}

TEST_F(NPQuelixEndToEnd, TheCompiledClassAndTheRegistrationAgreeNativeForNative) {
    Open(CamPage());
    // The version data a browser registers the module by.
    EXPECT_EQ(b->Module().VersionText("MIMEType"), "application/x-quelix");
    EXPECT_EQ(b->Module().VersionText("FileExtents"), "qlx,qx");
    EXPECT_EQ(b->Module().VersionText("FileOpenName"), "Quelix File (*.qlx;*.qx)");
    EXPECT_EQ(b->Module().VersionText("ProductVersion"), "1, 0, 1, 25");
    ASSERT_NE(b->Module().Version(), nullptr);
    EXPECT_EQ(b->Module().Version()->fileVersion[3], 25);
    EXPECT_EQ(b->Java().TakeException(), "");  // registration raised nothing: every entry named a native
    std::ifstream in(std::string(CLASS_PATH) + "/QuelixPlugin.class", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qplatform::java::ClassFile cf;
    std::string error;
    ASSERT_TRUE(qplatform::java::ReadClassFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &cf,
                                               &error))
        << error;
    EXPECT_EQ(cf.superName, "netscape/plugin/Plugin");
    // Each declared native is bound: called on an object without a peer, it answers without a link error.
    jref lone = b->Java().NewObject(b->Java().FindClass("QuelixPlugin"));
    int natives = 0;
    for (const auto& m : cf.methods) {
        if (!(m.flags & qplatform::java::ACC_NATIVE)) continue;
        ++natives;
        std::vector<char> params;
        char result;
        ASSERT_TRUE(qplatform::java::ParseSignature(m.signature, &params, &result)) << m.signature;
        std::vector<std::optional<std::string>> args(params.size(), std::string("1"));
        JRIValue value{};
        char type = 0;
        EXPECT_TRUE(b->Java().CallFromScript(lone, m.name, args, &value, &type, &error)) << m.name << ": " << error;
    }
    EXPECT_EQ(natives, 24);
    b->Java().Release(lone);
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(NPQuelixEndToEnd, ModuleEntryVersionRules) {
    void* module = dlopen(NPQUELIX_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto getEntryPoints = reinterpret_cast<NPError (*)(NPPluginFuncs*)>(dlsym(module, "NP_GetEntryPoints"));
    auto initialize = reinterpret_cast<NPError (*)(NPNetscapeFuncs*)>(dlsym(module, "NP_Initialize"));
    auto shutdown = reinterpret_cast<NPError (*)()>(dlsym(module, "NP_Shutdown"));
    ASSERT_TRUE(getEntryPoints && initialize && shutdown);
    EXPECT_EQ(getEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);

    Open("<p>no plug-in here</p>");  // a browser table and a Java runtime
    NPNetscapeFuncs table = *b->BrowserFuncs();
    struct Case {
        uint16 version;
        NPError result;
        bool java;
    } cases[] = {{0x0100, NPERR_INCOMPATIBLE_VERSION_ERROR, false},
                 {0x0008, NPERR_NO_ERROR, false},
                 {0x0009, NPERR_NO_ERROR, true},
                 {0x000B, NPERR_NO_ERROR, true}};
    for (const Case& c : cases) {
        NPPluginFuncs funcs{};
        funcs.size = 0x1234;
        ASSERT_EQ(getEntryPoints(&funcs), NPERR_NO_ERROR);
        EXPECT_EQ(funcs.version, 9);
        EXPECT_EQ(funcs.size, 0x1234);  // left alone
        EXPECT_NE(funcs.newp, nullptr);
        EXPECT_EQ(funcs.event, nullptr);
        table.version = c.version;
        EXPECT_EQ(initialize(&table), c.result) << c.version;
        EXPECT_EQ(funcs.javaClass != nullptr, c.java) << c.version;
        EXPECT_EQ(funcs.urlnotify != nullptr, c.java) << c.version;
        EXPECT_EQ(b->Java().TakeException(), "");
        EXPECT_EQ(shutdown(), NPERR_NO_ERROR);
        if (funcs.javaClass) b->Java().Env()->calls->DisposeGlobalRef(b->Java().Env(), funcs.javaClass);
    }
    dlclose(module);
    b->Close();
    EXPECT_EQ(b->Java().GlobalReferences(), 0);
}

// The overlay's black letters on their white box at the picture's top left: pure white
// pixels and black ones along the text's rows, neither of which the simulator's pattern has there.
bool ShowsOverlay(HWND page, const browser::Embed& e) {
    qplatform::Pixels px;
    if (!qplatform::ReadWindowPixels(page, &px)) return false;
    int white = 0, black = 0;
    for (int y = e.npWindow.y + 2; y < e.npWindow.y + 14; ++y)
        for (int x = e.npWindow.x + 2; x < e.npWindow.x + 120; ++x) {
            const uint32_t c = px.At(x, y) & 0xFFFFFF;
            white += c == 0xFFFFFF;
            black += (c & 0xFF) < 0x30 && ((c >> 8) & 0xFF) < 0x30 && (c >> 16) < 0x30;
        }
    return white > 300 && black > 60;
}

// The demo page against the demo's simulator: the plug-in logs in, asks for the camera's
// parameters, checks their marks and shows the overlay they name; a level chosen in the menu
// moves its mark once the camera reports the change.
TEST_F(NPQuelixEndToEnd, TheDemoPageShowsTheCamerasMarksAndOverlayAndAChoiceMovesItsMark) {
    std::ifstream in(DEMO_PAGE);
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = page.find("TCP_PORT=\"8839\"");
    ASSERT_NE(at, std::string::npos);
    page.replace(at, 15, "TCP_PORT=\"" + port + "\"");
    Open(page);
    ASSERT_EQ(b->Embeds().size(), 1u);
    const browser::Embed& e = *b->Embeds()[0];
    ASSERT_TRUE(Advance(5000, [&] { return ShowsPicture(e) && ShowsOverlay(b->PageWindow(), e); }))
        << "picture " << ShowsPicture(e) << ", overlay " << ShowsOverlay(b->PageWindow(), e);

    auto& desktop = qplatform::GetHeadlessDesktop();
    auto rightClick = [&](UINT command) {
        desktop.TakeShown();
        if (command) desktop.QueueMenuAnswer(command);
        ::SendMessageA(e.window, WM_RBUTTONDOWN, 0, MAKELPARAM(30, 40));
        Advance(20);
        std::vector<UINT> marks;
        for (const auto& shown : desktop.TakeShown())
            if (shown.kind == "menu") marks = CheckedIn(shown.detail);
        return marks;
    };
    // Disable QBOX, Black, Show, Ambient Level 3, Focus Level 4, Quality Level 5: the camera's.
    const std::vector<UINT> start{32771, 32773, 32774, 32778, 32785, 32796};
    EXPECT_EQ(rightClick(32793), start);  // and Image Quality Level 2 chosen
    ASSERT_TRUE(Advance(2000, [&] { return server->Camera().quality == 2; }));
    std::vector<UINT> after;
    ASSERT_TRUE(Advance(2000, [&] {
        after = rightClick(0);
        return std::find(after.begin(), after.end(), 32793u) != after.end();
    }));
    EXPECT_EQ(after, (std::vector<UINT>{32771, 32773, 32774, 32778, 32785, 32793}));
    EXPECT_TRUE(ShowsOverlay(b->PageWindow(), e));
}

TEST_F(NPQuelixEndToEnd, AStoredFrameFromAnSrcUrlOverHttpIsShownAndPulledAgain) {
    // A stored frame as a viewer saves it: a live frame through the save dialog as ".qlx".
    std::string stored = (dir / "still.qlx").string();
    qplatform::GetHeadlessDesktop().QueueSaveFileAnswer(stored);
    Open(CamPage() + "<body onload=\"document.cam.Connect(document.cam.ip_addr, document.cam.tcp_port)\">");
    ASSERT_TRUE(Advance(2000, [&] { return ShowsPicture(*b->Embeds()[0]); }));
    b->RunScript("document.cam.SaveImage('');", "t");
    std::ifstream in(stored, std::ios::binary);
    std::string frame((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(frame.size(), 62u);
    b->Close();

    LoopbackHttp http;
    http.Set("/still.qlx", {200, frame, "application/x-quelix"});
    statuses.clear();
    Open("<embed type=\"application/x-quelix\" name=cam width=360 height=243 SRC=\"" + http.Url("/still.qlx") +
         "\" ClientPullingDelay=1000>");
    ASSERT_TRUE(Advance(1000, [&] { return ShowsPicture(*b->Embeds()[0]); }));
    EXPECT_EQ(http.Requests("/still.qlx"), 1);
    // The pull timer asks for the URL again every second; each answer is a stream of its own.
    ASSERT_TRUE(Advance(3000, [&] { return http.Requests("/still.qlx") >= 3; }));
    EXPECT_TRUE(Advance(500, [&] { return b->OpenStreams() == 0; }));
    EXPECT_TRUE(reports.empty());
}

}  // namespace
