// Script operations of a view: frame rate and single shot, pan/tilt/zoom checks,
// video source and relay selection, reconnection, the window's attach and detach.
#include <cstdlib>

#include "loopback_peer.h"
#include "npcallbacks.h"
#include "quelixnet/quelixmsg.h"
#include "view_fixture.h"
#include "win/clock.h"

namespace view_test {
namespace {

// Before the first NPP_SetWindow the instance has no view: its operations do nothing,
// write no status text, and SaveImage answers false; with the view, true.
TEST_F(ViewTest, WithoutAViewPlayAndStopSayNothingAndSaveImageAnswersFalse) {
    // Kept as a writable array because NPP_New takes a non-const char pointer.
    char mime[] = "application/x-quelix";
    ASSERT_EQ(NPP_New(mime, &npp_, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    instance_ = static_cast<CQuelixPluginInstance*>(npp_.pdata);
    ASSERT_EQ(instance_->GetView(), nullptr);
    instance_->Play();
    instance_->Stop();
    // Without a view, Play and Stop write no status text at all.
    EXPECT_TRUE(StatusTexts().empty());
    EXPECT_FALSE(instance_->SaveImage("a.bmp"));

    // The first NPP_SetWindow creates the view, on the host window at 720 x 720.
    npwindow_ = NPWindow{host_, 0, 0, 720, 720};
    ASSERT_EQ(NPP_SetWindow(&npp_, &npwindow_), NPERR_NO_ERROR);
    view_ = instance_->GetView();
    ASSERT_NE(view_, nullptr);
    instance_->Play();
    // The status texts include their quotes, and "Stoped" is matched as spelled.
    EXPECT_TRUE(HasStatus("\"Played\""));
    instance_->Stop();
    EXPECT_TRUE(HasStatus("\"Stoped\""));
    EXPECT_TRUE(instance_->SaveImage("a.bmp")) << "true whatever becomes of the file (the dialog is cancelled)";
}

TEST_F(ViewTest, FrameRatePeriodsAndTheTimerTheyRestart) {
    CreateView();
    struct Case {
        int fps, period;
    };
    // The period is 1000 / fps by integer division: 3 gives 333, 7 gives 142, 30 gives 33 and 2000
    // gives 0. A rate of 0 gives 25.
    for (const Case& c : {Case{0, 25}, Case{3, 333}, Case{7, 142}, Case{30, 33}, Case{2000, 0}, Case{1, 1000}}) {
        view_->SetFrameRate(c.fps);
        EXPECT_EQ(view_->m_nFramePeriod, c.period) << c.fps;
        // No connection has started the timer yet, and changing the rate does not start it.
        EXPECT_EQ(view_->m_nFrameTimer, 0u) << "a stopped timer stays stopped";
    }
    view_->SetFrameRate(-4);
    // The negative rate is ignored, so the period and rate of the last case (1 fps, 1000 ms)
    // remain.
    EXPECT_EQ(view_->m_nFramePeriod, 1000) << "a negative rate keeps the period";
    EXPECT_EQ(view_->m_nFrameRate, 1);

    StartServer();
    ConnectView();
    EXPECT_NE(view_->m_nFrameTimer, 0u) << "the connection starts the frame timer";
    // 4 fps is a 250 ms period, and each NextFrame should cost exactly one frame request.
    view_->SetFrameRate(4);
    const int before = CountRequests(REQ_ONE_FRAME);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(NextFrame());
    EXPECT_EQ(CountRequests(REQ_ONE_FRAME), before + 4) << "one request per 250 ms tick";
}

TEST_F(ViewTest, SingleShotModeStopsTheFrameTimerAndRepaintsOnly) {
    CreateView();
    StartServer();
    ConnectView();
    view_->SetSingleShotMode(1);
    EXPECT_EQ(view_->m_nFrameTimer, 0u);
    EXPECT_NE(view_->m_nSingleShotTimer, 0u);
    view_->Play();
    EXPECT_EQ(view_->m_nFrameTimer, 0u) << "Play starts nothing in single-shot mode";
    const int before = CountRequests(REQ_ONE_FRAME);
    // 3000 ms spans several ticks of the single-shot timer, and none of them may ask for a frame.
    qplatform::AdvanceClock(3000);
    testing_peer::PumpBriefly(50);
    EXPECT_EQ(CountRequests(REQ_ONE_FRAME), before) << "the 500 ms timer asks for nothing";

    view_->SetSingleShotMode(0);
    EXPECT_EQ(view_->m_nSingleShotTimer, 0u);
    EXPECT_NE(view_->m_nFrameTimer, 0u) << "leaving the mode starts the frame timer at once";
    ASSERT_TRUE(NextFrame());
}

TEST_F(ViewTest, ControlPtz2ChecksDevicesAndSubstitutesTheFocusLevel) {
    CreateView();
    StartServer([](camserver::Settings& s) { s.noPanTilt = true; });
    ConnectView();
    EXPECT_EQ(view_->m_frame.panTiltPresent, 0);
    EXPECT_EQ(view_->m_frame.zoomPresent, 1);

    // Command 2 is refused with the pan/tilt box because the server reports no pan/tilt device.
    view_->ControlPTZ2(2, 1, 2, 3, 4);
    std::vector<qplatform::ShownItem> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "PanTilt Control Device not mounted in this CAM");

    // Commands 7, 9 and -1 pass the check. For command 7 the third argument, 99, is replaced by
    // the view's focus level, 4.
    view_->ControlPTZ2(7, 1, 99, 0, 0);
    view_->ControlPTZ2(9, 5, 6, 7, 8);
    view_->ControlPTZ2(-1, 0, 0, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return RequestsOf(*server_, REQ_SET_PTZ).size() == 3; }));
    const auto ptz = RequestsOf(*server_, REQ_SET_PTZ);
    // Each logged request starts with its type byte, and -1 goes out as the byte 0xFF.
    EXPECT_EQ(ptz[0], (std::vector<uint8_t>{0x90, 7, 1, 4, 0, 0})) << "focus level 4 in place of 99";
    EXPECT_EQ(ptz[1], (std::vector<uint8_t>{0x90, 9, 5, 6, 7, 8}));
    EXPECT_EQ(ptz[2], (std::vector<uint8_t>{0x90, 0xFF, 0, 0, 0, 0}));
    // Still the single box from command 2; the accepted commands show none.
    EXPECT_EQ(MessageBoxes().size(), 1u);
}

TEST_F(ViewTest, ControlPtz2WithoutZoomShowsTheZoomTextInJapaneseToo) {
    // The locale is saved so it can be put back after the Japanese run.
    const std::string old = getenv("LC_ALL") ? getenv("LC_ALL") : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    CreateView();
    StartServer([](camserver::Settings& s) { s.noZoom = true; });
    ConnectView();
    view_->ControlPTZ2(5, 0, 0, 0, 0);
    std::vector<qplatform::ShownItem> boxes = MessageBoxes();
    CString want;
    want.LoadString(303);
    // The locale is restored before the first ASSERT, so a failing assertion cannot return with
    // LC_ALL still set to Japanese.
    setenv("LC_ALL", old.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    // The box text must equal string resource 303 loaded under the same locale.
    EXPECT_EQ(boxes[0].text, want.str());
}

TEST_F(ViewTest, OperationsWithoutAClientStoreAndSendOnTheNextConnection) {
    CreateView();
    // Without a client there is no device check, so no box appears.
    view_->ControlPTZ2(2, 0, 0, 0, 0);
    EXPECT_TRUE(MessageBoxes().empty()) << "no check without a client";
    view_->SetVideoSource(3);
    view_->SetGrayMode(1);
    view_->SetImageQuality(6);
    EXPECT_EQ(view_->m_nVideoSource, 3);
    EXPECT_EQ(view_->m_nQualityLevel, 6);
    StartServer();
    ConnectView();
    const auto sources = RequestsOf(*server_, REQ_SET_VIDEO_SOURCE);
    ASSERT_EQ(sources.size(), 1u);
    // The stored video source is sent once on connection, carrying 3.
    EXPECT_EQ(sources[0][1], 3);
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_QUALITY_LEVEL).size(), 0u) << "quality is only stored";
    const auto frames = RequestsOf(*server_, REQ_ONE_FRAME);
    // The stored gray mode appears as FRAME_OPT_GRAY or-ed into the first frame request's option
    // byte.
    EXPECT_EQ(frames[0][1], 2 | FRAME_OPT_GRAY);

    view_->SetVideoSource(1);
    // Once connected, a new video source is sent at once and is followed by a parameters request.
    ASSERT_TRUE(PumpUntil([&] { return RequestsOf(*server_, REQ_SET_VIDEO_SOURCE).size() == 2; }));
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_PARAMETERS) == 1; }));
}

TEST_F(ViewTest, RelaySelectionStaysForLaterConnections) {
    CreateView();
    StartServer();
    // The relay's address, port and number are given here and kept by the view.
    ASSERT_TRUE(view_->ConnectVtx("127.0.0.1", server_->Port(), "10.1.2.3", 8839, 2));
    ASSERT_TRUE(PumpUntil([&] { return RequestsOf(*server_, REQ_SELECT_CAMERA_VTX).size() == 1; }));
    // A plain Connect afterwards must send the same relay selection again.
    ASSERT_TRUE(view_->Connect("127.0.0.1", server_->Port()));
    ASSERT_TRUE(PumpUntil([&] { return RequestsOf(*server_, REQ_SELECT_CAMERA_VTX).size() == 2; }));
    const auto vtx = RequestsOf(*server_, REQ_SELECT_CAMERA_VTX)[1];
    // The relay's address follows the type byte as a NUL-terminated string.
    EXPECT_EQ(std::string((const char*)vtx.data() + 1), "10.1.2.3");
    // The port is stored little-endian at bytes 33 and 34: 8839 is 0x2297, so vtx[33] is 0x97 and
    // vtx[34] is 0x22.
    EXPECT_EQ(vtx[33] | (vtx[34] << 8), 8839);
    EXPECT_EQ(vtx[35], 2);
    // No video source was set, so none is sent.
    EXPECT_TRUE(RequestsOf(*server_, REQ_SET_VIDEO_SOURCE).empty());
}

TEST_F(ViewTest, ServerCloseReconnectsAndRunsTheConnectionStepsAgain) {
    CreateView();
    StartServer();
    ConnectView();
    // Set to non-zero so that the reset on reconnecting can be seen.
    view_->m_intake.authSent = 1;
    view_->m_intake.authRequired = 5;
    server_->Inject(camserver::Fault::kDrop);
    // Waits for a frame request on the server's second connection, which shows the view
    // reconnected and ran its steps again.
    ASSERT_TRUE(PumpUntil([&] {
        for (const camserver::LoggedRequest& r : server_->Requests())
            if (r.connection == 2 && r.type == REQ_ONE_FRAME) return true;
        return false;
    }));
    int connected = 0;
    for (const std::string& s : StatusTexts()) connected += s.find("Connected to 127.0.0.1:") != std::string::npos;
    EXPECT_EQ(connected, 2);
    EXPECT_EQ(view_->m_intake.authSent, 0);
    EXPECT_EQ(view_->m_intake.authRequired, 0);
    ASSERT_TRUE(NextFrame());
}

TEST_F(ViewTest, ConnectWithoutAWindowShowsTheCreationFailure) {
    CreateView();
    // A null window detaches the view and stops the statistics timer.
    NPP_SetWindow(&npp_, nullptr);
    EXPECT_EQ(view_->m_pNPWindow, nullptr);
    EXPECT_EQ(view_->m_nStatsTimer, 0u);
    // Connect without a window fails, and the failure is reported in a message box.
    EXPECT_FALSE(view_->Connect("127.0.0.1", 8839));
    std::vector<qplatform::ShownItem> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Delvano Server Creation failed(1).");
    view_->Play();
    // Neither Play nor single-shot mode starts a timer without a window.
    EXPECT_EQ(view_->m_nFrameTimer, 0u) << "no window, no timer";
    view_->SetSingleShotMode(1);
    EXPECT_EQ(view_->m_nSingleShotTimer, 0u);
    view_->SetSingleShotMode(0);

    // Attached again: the view works as before.
    ASSERT_EQ(NPP_SetWindow(&npp_, &npwindow_), NPERR_NO_ERROR);
    // Attaching again restarts the statistics timer.
    EXPECT_NE(view_->m_nStatsTimer, 0u);
    StartServer();
    ConnectView();
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
}

TEST_F(ViewTest, SecondSetWindowWithTheSameWindowOnlyMoves) {
    CreateView();
    const UINT_PTR stats = view_->m_nStatsTimer;
    NPWindow moved{host_, 15, 25, 720, 720};
    // The same window at a new position only records that position, and the statistics timer keeps
    // its id.
    EXPECT_EQ(NPP_SetWindow(&npp_, &moved), NPERR_NO_ERROR);
    EXPECT_EQ(view_->m_ptWindow.x, 15);
    EXPECT_EQ(view_->m_ptWindow.y, 25);
    EXPECT_EQ(view_->m_nStatsTimer, stats);

    HWND other = CreateWindowExA(0, "ViewTestHost", "", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    NPWindow second{other, 0, 0, 100, 100};
    // The first call with a different window only detaches; a second call with it attaches.
    EXPECT_EQ(NPP_SetWindow(&npp_, &second), NPERR_NO_ERROR);
    EXPECT_EQ(view_->m_pNPWindow, nullptr) << "another window detaches";
    EXPECT_EQ(view_->m_nStatsTimer, 0u);
    EXPECT_EQ(NPP_SetWindow(&npp_, &second), NPERR_NO_ERROR);
    EXPECT_EQ(view_->m_pNPWindow, &second) << "and a third call attaches it";
    EXPECT_EQ(view_->m_hWnd, other);
    DestroyView();
    DestroyWindow(other);
}

TEST_F(ViewTest, CameraNumberGoesFirstInTheStatistics) {
    CreateView({{"CAM_NUM", "3"}});
    StartServer();
    ConnectView();
    // The statistics line is written after 3000 ms, with the CAM_NUM value at its front.
    ASSERT_TRUE(AdvanceUntil(3000, [&] { return HasStatus("CAM#3 - :"); }));
}

TEST_F(ViewTest, FrameTickWithoutAClientDoesNothing) {
    CreateView();
    // The frame timer runs without a connection, but its ticks must neither request frames nor
    // write status.
    view_->Play();
    ASSERT_NE(view_->m_nFrameTimer, 0u);
    const size_t calls = browser_.calls.size();
    qplatform::AdvanceClock(5000);
    testing_peer::PumpBriefly(20);
    // browser_.calls counts every call the view makes to the browser, including status texts.
    EXPECT_EQ(browser_.calls.size(), calls) << "no status, no request";
}

}  // namespace
}  // namespace view_test
