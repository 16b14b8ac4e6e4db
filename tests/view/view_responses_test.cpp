// What the view paints and says for the server's status, version, authentication
// and rights responses, before any connection and while connecting.
#include <cstdlib>
#include <cstring>

#include "loopback_peer.h"
#include "quelixnet/quelixmsg.h"
#include "sized_adv1_frame.h"
#include "view/common/view_texts.h"
#include "view_fixture.h"
#include "win/clock.h"

namespace view_test {
namespace {

// The loading text is painted once at creation, and m_nLoadingCount counts those paints. A later
// Redraw copies the existing picture without painting the text again.
TEST_F(ViewTest, LoadingIsPaintedOnceBeforeAnyConnection) {
    CreateView();
    EXPECT_TRUE(ShowsStatus("LOADING ..."));
    EXPECT_EQ(view_->m_nLoadingCount, 1);
    view_->Redraw();
    EXPECT_EQ(view_->m_nLoadingCount, 1);
    EXPECT_TRUE(ShowsStatus("LOADING ...")) << "later paints copy the same picture";
}

// Each status code gets a fresh view and server, so no earlier text stays on screen.
TEST_F(ViewTest, EveryStatusResponsePaintsItsText) {
    const std::pair<uint8_t, const char*> cases[] = {{RES_NO_VIDEO_INPUT, "NO VIDEO INPUT"},
                                                     {RES_UNAUTHORIZED_IP, "UNAUTHORIZED IP ADDRESS"},
                                                     {RES_SERVER_FULL, "SERVER IS FULL"},
                                                     {RES_CHANNEL_DISABLED, "CHANNEL DISABLED"}};
    for (const auto& [status, text] : cases) {
        SCOPED_TRACE(text);
        CreateView();
        const uint8_t answer = status;  // clang before 16 cannot capture a structured binding
        StartServer([answer](camserver::Settings& s) { s.status = answer; });
        ConnectView();
        EXPECT_TRUE(ShowsStatus(text));
        DestroyView();
    }
}

// Frames the view cannot show count as decode errors, which the statistics text reads:
// one whose VitcInfo block is too short to hold one (the decoder refuses it and the
// status line says so; nothing past the payload is read for its time), and one whose
// picture is wider than any frame (the decoder takes it, the road refuses it).
TEST_F(ViewTest, FramesThatCannotBeShownAreCountedAsDecodeErrors) {
    // Holds only the marker and four bytes, too short for a VitcInfo; the decoder refuses it with
    // error 2.
    std::vector<uint8_t> cutVitc(VITC_MARKER, VITC_MARKER + sizeof VITC_MARKER);
    cutVitc.insert(cutVitc.end(), {1, 2, 3, 4});
    // A complete VitcInfo with a time set, so this body reaches past the time block into the
    // oversized picture.
    VitcInfo vitc{};
    std::memcpy(vitc.marker, VITC_MARKER, sizeof VITC_MARKER);
    vitc.nTime = 981195630;
    std::vector<uint8_t> wide(reinterpret_cast<const uint8_t*>(&vitc), reinterpret_cast<const uint8_t*>(&vitc + 1));
    // 800 x 480: within the decoder's room (800 x 600 is not, and the decoder refuses it itself).
    const std::vector<uint8_t> picture = SizedAdv1Frame(800, 480);
    wide.insert(wide.end(), picture.begin(), picture.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        const char* decoderText;  // null: none
    };
    const Case cases[] = {{"a cut VitcInfo", cutVitc, "Image Decompression Error : 2"},
                          {"a picture wider than any frame", wide, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A hand-driven peer lets the test write the frame response bytes itself instead of using
        // the simulator.
        testing_peer::LoopbackServer peer;
        CreateView();
        ASSERT_TRUE(view_->Connect("127.0.0.1", peer.Port()));
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->IsConnected(); }));
        const uint32_t n = (uint32_t)c.body.size();
        // The body length goes into the header little-endian, low byte first: a body of 0x1234
        // bytes gives 0x34, 0x12, 0, 0.
        std::vector<uint8_t> m = {0x12, RES_FRAME, 2, 0, (uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16),
                                  (uint8_t)(n >> 24)};
        m.insert(m.end(), c.body.begin(), c.body.end());
        ASSERT_TRUE(peer.Send(m));
        // Waits until the client has counted exactly one received message, then pumps briefly so
        // the frame is handled.
        ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->m_nRecvMsgs == 1; }, 5000)) << "the frame was taken";
        testing_peer::PumpBriefly(20);
        // Counts the status texts before the clock moves, so only statistics produced afterwards
        // are searched.
        const size_t before = StatusTexts().size();
        // Advancing 3000 ms brings the statistics text, which the lambda below picks out of the
        // new texts by its frames/sec part.
        qplatform::AdvanceClock(3000);
        const auto statistics = [&] {  // the status line's text, as the browser was given it
            const std::vector<std::string> texts = StatusTexts();
            for (size_t i = before; i < texts.size(); ++i)
                if (texts[i].find(" frames/sec") != std::string::npos) return texts[i];
            return std::string();
        };
        ASSERT_TRUE(PumpUntil([&] { return !statistics().empty(); }, 5000));
        // The (1) is the decode-error count in the statistics; one frame that could not be shown
        // makes it one.
        EXPECT_NE(statistics().find(" Bytes/sec ...(1)\""), std::string::npos) << statistics();
        if (c.decoderText) {
            EXPECT_TRUE(HasStatus(c.decoderText));
            // hasTime stays 0 because no time was taken from the cut block.
            EXPECT_EQ(view_->m_frame.hasTime, 0);
        }
        DestroyView();
    }
}

TEST_F(ViewTest, NotConnectedTextsBySocketErrorsAndLanguage) {
    testing_peer::RefusingPort refusing;
    CreateView();
    // The refusing port lets Connect start but never completes the connection, so the
    // not-connected texts show.
    ASSERT_TRUE(view_->Connect("127.0.0.1", refusing.Port()));
    view_->Redraw();
    EXPECT_TRUE(ShowsStatus("STILL NOT CONNECTED"));
    // Socket error counts of 1 and 2 show STILL NOT CONNECTED; from 3 on the text becomes
    // CONNECTION FAILED.
    for (int errors : {1, 2, 3}) {
        view_->m_pClient->m_nSocketErrors = errors;
        view_->Redraw();
        EXPECT_TRUE(ShowsStatus(errors < 3 ? "STILL NOT CONNECTED" : "CONNECTION FAILED")) << errors;
    }
    DestroyView();

    // LC_ALL is Japanese only while the view is created and is restored right after. The language
    // checks below still pass on the restored environment, so the view reads the locale at
    // creation.
    const std::string old = getenv("LC_ALL") ? getenv("LC_ALL") : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    CreateView();
    setenv("LC_ALL", old.c_str(), 1);
    EXPECT_EQ(view_->m_nLanguage, 1);
    EXPECT_EQ(view_->m_bJapanese, 1);
    ASSERT_TRUE(view_->Connect("127.0.0.1", refusing.Port()));
    view_->Redraw();
    EXPECT_TRUE(ShowsStatus(StatusText(ST_NOT_CONNECTED, 1)));
}

// The version set below is refused: frame requests stop, Play does not restart them, and one box
// is shown per connection however many frames are asked for.
TEST_F(ViewTest, RefusedVersionStopsFramesAndShowsOneBoxPerConnection) {
    CreateView();
    StartServer([](camserver::Settings& s) { s.version = 0x20; });
    ConnectView();
    EXPECT_EQ(view_->m_nFrameTimer, 0u) << "frame requests stop";
    for (int i = 0; i < 2; ++i) {
        view_->Play();
        ASSERT_TRUE(NextFrame());
        EXPECT_EQ(view_->m_nFrameTimer, 0u);
    }
    std::vector<qplatform::ShownItem> boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Mismatched Version. You should install the Delvano Server Netscape Plug-in above");
    EXPECT_EQ(boxes[0].type, (UINT)MB_OK);
    EXPECT_EQ(view_->m_intake.versionAccepted, 0);

    // The client's reconnection after a close is a new connection: one box more.
    server_->Inject(camserver::Fault::kDrop);
    ASSERT_TRUE(PumpUntil([&] { return MessageBoxes().size() == 2; }));
}

TEST_F(ViewTest, OlderServerVersionsAreAcceptedAndMarked) {
    // Each version listed is accepted. Only 0x12 leaves m_bOlderServer clear, and every version
    // gets frames drawn at width 360 with no box.
    for (uint8_t version : {0x0F, 0x11, 0x12}) {
        SCOPED_TRACE(version);
        CreateView();
        StartServer([&](camserver::Settings& s) { s.version = version; });
        ConnectView();
        EXPECT_EQ(view_->m_intake.versionAccepted, 1);
        EXPECT_EQ(view_->m_bOlderServer, version == 0x12 ? 0 : 1);
        EXPECT_EQ(view_->m_nLastWinWidth, 360) << "frames drawn";
        EXPECT_TRUE(MessageBoxes().empty());
        DestroyView();
    }
}

// With a wrong password the answer is sent once, and the first paint stays on screen while the
// server keeps asking. The 17th request brings UNAUTHORIZED USER.
TEST_F(ViewTest, AuthenticationAnsweredOnceThenUnauthorizedUserAfterSixteen) {
    CreateView();
    StartServer([](camserver::Settings& s) {
        s.authUser = "admin";
        s.authPassword = "secret";
    });
    view_->SetAuthInfo("admin", "wrong");
    ConnectView();
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_AUTH) == 1 && CountRequests(REQ_PARAMETERS) == 1; }));
    const std::vector<camserver::LoggedRequest> log = server_->Requests();
    for (const camserver::LoggedRequest& r : log)
        if (r.type == REQ_AUTH) {
            // The user name follows the request's first byte and is five bytes long.
            EXPECT_EQ(std::string((const char*)r.bytes.data() + 1, 5), "admin");
        }
    EXPECT_TRUE(ShowsStatus("LOADING ...")) << "nothing drawn over the first paint";

    // Frames are taken until the server has asked 16 times, and the loading picture stays through
    // each of them.
    while (view_->m_intake.authRequired < 16) {
        ASSERT_TRUE(NextFrame());
        if (view_->m_intake.authRequired <= 16) {
            EXPECT_TRUE(ShowsStatus("LOADING ...")) << view_->m_intake.authRequired;
        }
    }
    EXPECT_EQ(CountRequests(REQ_AUTH), 1) << "the answer is sent once per connection";
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_intake.authRequired, 17);
    EXPECT_TRUE(ShowsStatus("UNAUTHORIZED USER"));
}

// The right password answers the first request, and the next frame is drawn at width 360.
TEST_F(ViewTest, RightPasswordAfterTheFirstRequestShowsFrames) {
    CreateView();
    StartServer([](camserver::Settings& s) {
        s.authUser = "admin";
        s.authPassword = "secret";
    });
    view_->SetAuthInfo("admin", "secret");
    ConnectView();
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_intake.authRequired, 1);
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
}

// Unlike the version box, a rights refusal shows a box for each refused request: two PTZ calls
// give two boxes with the same text.
TEST_F(ViewTest, RightsRefusalsShowTheirBoxEveryTime) {
    CreateView();
    StartServer([](camserver::Settings& s) { s.noPtzRight = true; });
    ConnectView();
    view_->ControlPTZ2(9, 1, 2, 3, 4);
    view_->ControlPTZ2(9, 1, 2, 3, 4);
    ASSERT_TRUE(PumpUntil([&] { return MessageBoxes().size() == 2; }));
    for (const qplatform::ShownItem& box : MessageBoxes())
        EXPECT_EQ(box.text, "You have no access right for Pan/Tilt/Zoom control.");
}

}  // namespace
}  // namespace view_test
