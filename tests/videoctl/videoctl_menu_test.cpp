// The control's context menu, the marks and overlay its parameters responses set,
// and the quality box drawn with the mouse or set by script, against the simulator.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "../view/parameter_cases.h"
#include "checked_menu_items.h"
#include "control_fixture.h"
#include "desktop/desktop.h"
#include "desktop/menu.h"
#include "loopback_peer.h"
#include "qbox_request.h"
#include "win/clock.h"
#include "quelixnet/quelixmsg.h"

namespace videoctl_test {
namespace {

// The module's command ids.
constexpr UINT kQboxNew = 32769, kQboxEnable = 32770, kQboxDisable = 32771, kShow = 32773, kWhite = 32775,
               kBlack = 32776, kSaveAsFile = 32779, kAmbient1 = 32780, kQuality0 = 32785, kFocus0 = 32795;
// The control's command ids are given to parameter_cases::Ids together with a case's checked list,
// to build the expected marks.
const ParameterMenuIds kCtlIds = {kQboxEnable, kQboxDisable, kAmbient1, kFocus0, kQuality0,
                                  kShow,       kWhite,       kBlack,    true};

qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

class ControlMenuTest : public ControlTest {
protected:
    // The control's window is the page's first child.
    HWND Window() const { return GetWindow(page_, GW_CHILD); }
    // A right click answered with a command (0: dismissed); the menus shown.
    std::vector<qplatform::ShownItem> RightClick(UINT command, int x = 30, int y = 40) {
        // The size before the click is recorded so that only the menus shown by this click are
        // returned.
        const size_t before = Headless().Shown().size();
        if (command) Headless().QueueMenuAnswer(command);  // none: dismissed
        ::SendMessageA(Window(), WM_RBUTTONDOWN, 0, MAKELPARAM(x, y));
        // A short pump lets anything the chosen command posted or sent be handled.
        testing_peer::PumpBriefly(20);
        std::vector<qplatform::ShownItem> shown = Headless().Shown(), menus;
        for (size_t i = before; i < shown.size(); ++i)
            if (shown[i].kind == "menu") menus.push_back(shown[i]);
        return menus;
    }
    // The marks of the menu a dismissed right click shows.
    std::vector<UINT> Marks() {
        const auto menus = RightClick(0);
        EXPECT_EQ(menus.size(), 1u);
        // An empty result when no menu was shown avoids indexing an empty list; the EXPECT above
        // already reports it.
        return menus.empty() ? std::vector<UINT>{} : CheckedIn(menus[0].detail);
    }
    // A parameters request (the video source property asks for one), answered and painted.
    void Parameters() {
        // Setting VideoSource asks for the parameters, and the wait needs one request more than
        // before.
        const int asked = CountRequests(REQ_PARAMETERS);
        Set("VideoSource", Num(0));
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_PARAMETERS) > asked; }));
        AllAnswersRead();
    }
    void Mouse(UINT message, int x, int y) {
        ::SendMessageA(Window(), message, 0, MAKELPARAM(x, y));
        testing_peer::PumpBriefly(10);
    }
    // The bytes of every logged request of this type, in the order the server received them.
    std::vector<std::vector<uint8_t>> Sent(uint8_t type) const {
        std::vector<std::vector<uint8_t>> out;
        for (const camserver::LoggedRequest& r : server_->Requests())
            if (r.type == type) out.push_back(r.bytes);
        return out;
    }
};

TEST_F(ControlMenuTest, TheModuleHoldsItsFourMenusWithItsOwnCommandIds) {
    struct Case {
        UINT id;
        bool full;
    };
    // Resources 201 and 207 hold the full menu; 212 and 215 hold the short one.
    for (const Case& c : {Case{201, true}, Case{207, true}, Case{212, false}, Case{215, false}}) {
        SCOPED_TRACE(c.id);
        HMENU menu = LoadMenuA(module_, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(menu, nullptr);
        HMENU popup = GetSubMenu(menu, 0);
        for (UINT id : {kShow, kWhite, kBlack, kSaveAsFile}) EXPECT_TRUE(qplatform::MenuHasCommand(popup, id)) << id;
        // Every id from 32769 to 32804 must be present exactly when it is not one of the four
        // unused ids and either the menu is full or the id is one of the four short-menu commands.
        for (UINT id = kQboxNew; id <= 32804; ++id) {
            const bool unused = id == 32772 || id == 32774 || id == 32777 || id == 32778;
            const bool inShort = id == kShow || id == kWhite || id == kBlack || id == kSaveAsFile;
            EXPECT_EQ(qplatform::MenuHasCommand(popup, id), !unused && (c.full || inShort)) << id;
        }
        // Black starts checked in every one of the four menus.
        EXPECT_EQ(GetMenuState(menu, kBlack, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
        DestroyMenu(menu);
    }
}

TEST_F(ControlMenuTest, ParametersResponsesSetTheMarksAndTheOverlayAsInThePlugIn) {
    for (const parameter_cases::Case& c : parameter_cases::Cases()) {
        SCOPED_TRACE(c.name);
        StartServer([&](camserver::Settings& s) {
            // Older cases get server version 0x10 and the others get 0x12.
            s.version = c.older ? 0x10 : 0x12;
            s.ambient = c.ambient;
            s.focus = c.focus;
            s.quality = c.quality;
            s.overlayFlags = uint8_t(c.overlay);
            s.textColor = uint8_t(c.color);
            s.caption = c.caption;
        });
        Headless().Clear();
        CreateControl();
        ConnectControl();
        // The box's state is the server's: a box set by script comes back in the response.
        if (c.qbox) Call("ControlQBOX", {Num(1), Num(1), Num(1), Num(9), Num(9), Num(0)});
        Parameters();
        // The marks must equal the case's checked list, mapped through the control's ids.
        EXPECT_EQ(Marks(), parameter_cases::Ids(kCtlIds, c.checked));
        EXPECT_EQ(Get("imgQuality").number, c.quality);
        // A plain store: the property's change sends nothing to the server.
        EXPECT_TRUE(Sent(REQ_SET_QUALITY_LEVEL).empty());
    }
}

// The demo's simulator asks for a login, with which the control asks for the parameters,
// and answers a changed level with them: the marks start as the camera's and follow a choice.
TEST_F(ControlMenuTest, AnAskedLoginBringsTheCamerasMarksAndAChosenLevelMovesItsMarkOnceReported) {
    StartServer([](camserver::Settings& s) { s.askLogin = s.reportChanges = true; });
    CreateControl();
    // The connection's first frame request is answered with the login request; Play asks for the rest.
    ASSERT_TRUE(Call("Connect", {Text("127.0.0.1"), Num(ServerPort())}).boolean);
    // The parameters request follows the login the server asked for.
    ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_PARAMETERS) >= 1; }));
    Call("Play");
    // Each poll advances the clock 50 ms until the camera's title appears in the overlay text.
    ASSERT_TRUE(PumpUntil([&] {
        Advance(50);  // the frame timer's period on the manual clock
        return Call("GetVITCMsg").text.find(" Quelix Camera ") != std::string::npos;
    }));
    AllAnswersRead();
    // The expected marks are the camera's state: Disable, Show, Black, ambient 1+2, focus 0+4 and
    // the given quality. They are sorted into the order the comparison with Marks expects.
    auto marks = [](UINT quality) {
        std::vector<UINT> m{kQboxDisable, kShow, kBlack, kAmbient1 + 2, kFocus0 + 4, kQuality0 + quality};
        std::sort(m.begin(), m.end());
        return m;
    };
    // The camera starts at quality 5.
    EXPECT_EQ(Marks(), marks(5));
    RightClick(kQuality0 + 2);
    // After level 2 is chosen, the wait lasts until the server's camera holds 2, and the drain
    // lets the reported change arrive.
    ASSERT_TRUE(PumpUntil([&] { return server_->Camera().quality == 2; }));
    AllAnswersRead();
    EXPECT_EQ(Marks(), marks(2));
}

TEST_F(ControlMenuTest, TheQualityMarkAndImgQualityFollowTheLow16BitsAndTheTitleDecodesReferences) {
    StartServer([](camserver::Settings& s) {
        // 0x10007 keeps only its low 16 bits: 0x10007 & 0xFFFF = 7, which gives mark kQuality0 + 7
        // and imgQuality 7.
        s.quality = 0x10007;
        s.overlayFlags = 4;  // the title only
        // &#66; is B; 65601 - 65536 = 65, which is A.
        s.caption = "A&#66;C&#65601;&#1234567890;x";
    });
    CreateControl();
    ConnectControl();
    Parameters();
    const std::vector<UINT> marks = Marks();
    EXPECT_NE(std::find(marks.begin(), marks.end(), kQuality0 + 7), marks.end());
    EXPECT_EQ(Get("imgQuality").number, 7);
    // The overlay carries the title: references decoded, 65601 read as its low 16
    // bits ("A"), a reference whose ";" is out of reach kept as text.
    Call("Play");
    qplatform::AdvanceClock(1000);
    EXPECT_TRUE(PumpUntil([&] { return Call("GetVITCMsg").text.find("ABCA&#1234567890;x") != std::string::npos; }))
        << Call("GetVITCMsg").text;
}

TEST_F(ControlMenuTest, RightClicksShowTheMenuOfTheStateAndItsCommandsWork) {
    CreateControl();
    // No server has been started yet.
    EXPECT_TRUE(RightClick(0).empty()) << "no client, no SRC: no menu";
    StartServer([](camserver::Settings& s) { s.noZoom = true; });
    ConnectControl();
    // The click is answered with White, which should then show as a mark.
    std::vector<qplatform::ShownItem> menus = RightClick(kWhite, 30, 40);
    ASSERT_EQ(menus.size(), 1u);
    // The menu must appear at the click point converted to screen coordinates, and be owned by the
    // control's window.
    POINT screen{30, 40};
    ::ClientToScreen(Window(), &screen);
    EXPECT_EQ(menus[0].point.x, screen.x);
    EXPECT_EQ(menus[0].point.y, screen.y);
    EXPECT_EQ(menus[0].owner, Window());
    // Focus Sensitivity appears only in the full menu, which a connected client gets.
    EXPECT_NE(menus[0].detail.find("Focus Sensitivity"), std::string::npos);
    std::vector<UINT> marks = Marks();
    EXPECT_NE(std::find(marks.begin(), marks.end(), kWhite), marks.end());
    // Choosing White removes Black's mark.
    EXPECT_EQ(std::find(marks.begin(), marks.end(), kBlack), marks.end());
    RightClick(kBlack);
    RightClick(kShow);
    marks = Marks();
    EXPECT_NE(std::find(marks.begin(), marks.end(), kBlack), marks.end());
    // Show flips its mark each time it is chosen, so the second choice must give the opposite of
    // the mark recorded here.
    const bool shown = std::find(marks.begin(), marks.end(), kShow) != marks.end();
    RightClick(kShow);
    marks = Marks();
    EXPECT_NE(std::find(marks.begin(), marks.end(), kShow) != marks.end(), shown);

    // The level commands send and move no mark; focus without zoom shows 302 and sends nothing.
    const double quality = Get("imgQuality").number;
    const std::vector<UINT> before = Marks();
    // The three level choices are quality 2, ambient 1+4 and focus 0+4.
    RightClick(kQuality0 + 2);
    RightClick(kAmbient1 + 4);
    RightClick(kFocus0 + 4);
    ASSERT_TRUE(PumpUntil([&] { return Sent(REQ_SET_QBOX_AMBIENT).size() == 1; }));
    AllAnswersRead();
    EXPECT_EQ(Sent(REQ_SET_QUALITY_LEVEL), (std::vector<std::vector<uint8_t>>{{REQ_SET_QUALITY_LEVEL, 2}}));
    // Ambient 1+4 sends level 5.
    EXPECT_EQ(Sent(REQ_SET_QBOX_AMBIENT), (std::vector<std::vector<uint8_t>>{{REQ_SET_QBOX_AMBIENT, 5}}));
    EXPECT_TRUE(Sent(REQ_SET_FOCUS_LEVEL).empty());
    const auto boxes = MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Zoom Control Device or Lens not mounted in this CAM");
    // Neither the marks nor imgQuality move; they change only when the server reports new values.
    EXPECT_EQ(Marks(), before);
    EXPECT_EQ(Get("imgQuality").number, quality);

    // Enable and Disable send the empty box and the switch-off.
    RightClick(kQboxEnable);
    RightClick(kQboxDisable);
    ASSERT_TRUE(PumpUntil([&] { return Sent(REQ_SET_QBOX).size() == 2; }));
    // Enable sends a box with mode 1 and all coordinates 0; Disable's request carries 0 in its
    // second byte.
    EXPECT_EQ(Sent(REQ_SET_QBOX)[0], QboxRequest(1, 0, 0, 0, 0));
    EXPECT_EQ(Sent(REQ_SET_QBOX)[1][1], 0);
}

TEST_F(ControlMenuTest, WithSrcTheShortMenuIsShownEvenWithAClientAndKeepsItsOwnMarks) {
    // With a SRC parameter the control is created without the fixture's server.
    CreateControl({{"SRC", "http://127.0.0.1:1/live.qlx"}});
    std::vector<qplatform::ShownItem> menus = RightClick(kWhite);
    ASSERT_EQ(menus.size(), 1u);
    // The short menu has no Quality Box entry but does offer Save As File.
    EXPECT_EQ(menus[0].detail.find("Quality Box"), std::string::npos);
    EXPECT_NE(menus[0].detail.find("Save As File"), std::string::npos);
    StartServer();
    ConnectControl();
    menus = RightClick(0);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].detail.find("Focus Sensitivity"), std::string::npos);
    // With a client connected the menu stays short, and only White, chosen above, is marked.
    EXPECT_EQ(CheckedIn(menus[0].detail), (std::vector<UINT>{kWhite}));
}

// ---- the quality box ----

struct QboxCase {
    // Also the test's name in the instantiation below.
    const char* name;
    int resolution;  // of the frames the control asks for
    int expand;
    // Passed to the server's settings.
    int rotation;
    bool pal;
    int fixedW, fixedH;  // 0: no fixed size
    // Set after the connection's frames arrive.
    int setResolution;   // -1: keep; else ImgResolution set after the frames
    // anchor is the first left click, corner is the mouse move, and click is the second left
    // click.
    POINT anchor, corner, click;
    // The box expected in the request, in image coordinates.
    RECT sent;
};

class ControlQboxTest : public ControlMenuTest, public testing::WithParamInterface<QboxCase> {};

TEST_P(ControlQboxTest, ADraggedBoxIsSentInImageCoordinates) {
    const QboxCase& c = GetParam();
    StartServer([&](camserver::Settings& s) {
        s.rotation = c.rotation;
        s.pal = c.pal;
    });
    CreateControl();
    Set("ImgResolution", Num(c.resolution));
    ConnectControl();
    // The fixed size is applied after connecting, so it acts on a running connection.
    if (c.fixedW) Call("SetFixedWinSize", {Num(c.fixedW), Num(c.fixedH)});
    // Stopping and draining means no frame answer arrives while the drag is under way.
    Call("Stop");
    AllAnswersRead();
    if (c.setResolution != -1) Set("ImgResolution", Num(c.setResolution));
    Set("imgExpand", Num(c.expand));

    // New, then anchor, tracked corner and the closing click.
    RightClick(kQboxNew);
    Mouse(WM_LBUTTONDOWN, c.anchor.x, c.anchor.y);
    Mouse(WM_MOUSEMOVE, c.corner.x, c.corner.y);
    Mouse(WM_LBUTTONDOWN, c.click.x, c.click.y);
    ASSERT_TRUE(PumpUntil([&] { return Sent(REQ_SET_QBOX).size() == 1; }));
    EXPECT_EQ(Sent(REQ_SET_QBOX)[0], QboxRequest(1, c.sent.left, c.sent.top, c.sent.right, c.sent.bottom));
    std::vector<UINT> marks = Marks();
    // A sent box marks Enable and clears Disable.
    EXPECT_NE(std::find(marks.begin(), marks.end(), kQboxEnable), marks.end());
    EXPECT_EQ(std::find(marks.begin(), marks.end(), kQboxDisable), marks.end());
    // Play: the frames go on.
    const int frames = CountRequests(REQ_ONE_FRAME);
    qplatform::AdvanceClock(1000);
    EXPECT_TRUE(PumpUntil([&] { return CountRequests(REQ_ONE_FRAME) > frames; }));
}

// In res2, anchor (10,20) to corner (110,70) is expected as (20,21)-(220,71); with PAL the y
// values become 43 and 93. The out-of-range resolutions 7 and -5 give boxes of zero size.
INSTANTIATE_TEST_SUITE_P(
    Mappings, ControlQboxTest,
    testing::Values(
        QboxCase{"res2", 2, 0, 0, false, 0, 0, -1, {10, 20}, {110, 70}, {110, 70}, {20, 21, 220, 71}},
        QboxCase{"res2_pal", 2, 0, 0, true, 0, 0, -1, {10, 20}, {110, 70}, {110, 70}, {20, 43, 220, 93}},
        QboxCase{"res4", 4, 0, 0, false, 0, 0, -1, {100, 100}, {300, 200}, {300, 200}, {100, 51, 300, 101}},
        // A quarter turn uses the tracked corner, not the click; the display is 486 x 720.
        QboxCase{"res4_turn90", 4, 0, 1, false, 0, 0, -1, {50, 100}, {150, 300}, {160, 310}, {100, 169, 300, 219}},
        QboxCase{"res4_turn270", 4, 0, 3, false, 0, 0, -1, {50, 100}, {150, 300}, {150, 300}, {420, 26, 620, 76}},
        QboxCase{"res2_turn180", 2, 0, 2, false, 0, 0, -1, {10, 20}, {110, 70}, {110, 70}, {500, 174, 700, 224}},
        QboxCase{"fixed_res0", 0, 0, 0, false, 360, 243, -1, {40, 20}, {80, 60}, {80, 60}, {80, 21, 160, 61}},
        // A fixed size undoes only the half turn.
        QboxCase{"fixed_turn90", 2, 0, 1, false, 360, 243, -1, {10, 20}, {110, 70}, {110, 70}, {20, 21, 220, 71}},
        QboxCase{"fixed_turn180", 2, 0, 2, false, 360, 243, -1, {10, 20}, {110, 70}, {110, 70}, {500, 174, 700, 224}},
        QboxCase{"res0_expand1", 0, 1, 0, false, 0, 0, -1, {10, 20}, {30, 40}, {30, 40}, {40, 41, 120, 81}},
        QboxCase{"res2_expand1", 2, 1, 0, false, 0, 0, -1, {10, 20}, {110, 70}, {110, 70}, {10, 11, 110, 36}},
        QboxCase{"res_outside", 2, 0, 0, false, 0, 0, 7, {10, 20}, {110, 70}, {110, 70}, {0, 1, 0, 1}},
        QboxCase{"res_outside_pal", 2, 0, 0, true, 0, 0, -5, {10, 20}, {110, 70}, {110, 70}, {0, 23, 0, 23}}),
    [](const testing::TestParamInfo<QboxCase>& info) { return std::string(info.param.name); });

TEST_F(ControlMenuTest, TheBandInvertsWhatItCoversAndDrawnAgainRestoresEveryPixel) {
    StartServer();
    CreateControl();
    ConnectControl();
    Call("Stop");
    AllAnswersRead();
    // The picture is saved before any band is drawn, so it can be compared pixel by pixel.
    const qplatform::Pixels picture = Pixels();
    RightClick(kQboxNew);
    Mouse(WM_LBUTTONDOWN, 40, 30);
    Mouse(WM_MOUSEMOVE, 200, 150);
    AllAnswersRead();
    // The first band, from (40,30) to (200,150), is inverted again, which restores it, and the new
    // band to (120,100) is inverted.
    Mouse(WM_MOUSEMOVE, 120, 100);  // the first band goes, the second comes
    AllAnswersRead();
    const qplatform::Pixels banded = Pixels();
    ASSERT_EQ(banded.width, picture.width);
    int inverted = 0, other = 0;
    // Only the outline from x 40 to 120 and y 30 to 100 may differ, each pixel as the 24-bit
    // inverse of its old colour. Every other pixel must be unchanged, so undoing the first band
    // restored every pixel exactly.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool onBand = ((x == 40 || x == 120) && y >= 30 && y <= 100) ||
                                ((y == 30 || y == 100) && x >= 40 && x <= 120);
            const uint32_t was = picture.At(x, y) & 0xFFFFFF, now = banded.At(x, y) & 0xFFFFFF;
            if (onBand ? now == (~was & 0xFFFFFF) : now == was)
                ++(onBand ? inverted : other);
            else
                ADD_FAILURE() << "pixel " << x << "," << y << " was " << std::hex << was << " now " << now;
            // The loop stops at the first bad pixel, to avoid thousands of failure lines.
            if (HasFailure()) return;
        }
    EXPECT_GT(inverted, 0);
    EXPECT_GT(other, 0);
}

TEST_F(ControlMenuTest, BoxStatesNewTwiceKeepsTheBoxAndADragBackAboveTheAnchorEndsTheDrag) {
    StartServer();
    CreateControl();
    ConnectControl();
    Call("Play");
    RightClick(kQboxNew);
    Mouse(WM_LBUTTONDOWN, 10, 20);  // anchored: the frames stop
    RightClick(kQboxNew);           // changes nothing
    Mouse(WM_MOUSEMOVE, 5, 60);     // left of the anchor: the drag ends, the video stays frozen
    AllAnswersRead();
    // Three seconds without frame requests show that the video stays frozen after the ended drag.
    const int frames = CountRequests(REQ_ONE_FRAME);
    Advance(3000);
    AllAnswersRead();
    EXPECT_EQ(CountRequests(REQ_ONE_FRAME), frames);
    Mouse(WM_LBUTTONDOWN, 30, 40);  // anchors a new box
    Mouse(WM_MOUSEMOVE, 130, 90);
    Mouse(WM_LBUTTONDOWN, 130, 90);
    ASSERT_TRUE(PumpUntil([&] { return Sent(REQ_SET_QBOX).size() == 1; }));
    // The new box from (30,40) to (130,90) is sent as (60,41,260,91).
    EXPECT_EQ(Sent(REQ_SET_QBOX)[0], QboxRequest(1, 60, 41, 260, 91));
}

TEST_F(ControlMenuTest, ControlQboxSendsTheAmbientLevelTheBoxOrTheSwitchOffAndMovesNoMark) {
    StartServer();
    CreateControl();
    ConnectControl();
    const std::vector<UINT> marks = Marks();
    // A last argument of 3 with -1 coordinates sends only the ambient level 3.
    Call("ControlQBOX", {Num(1), Num(-1), Num(-1), Num(-1), Num(-1), Num(3)});
    // Corners given as (100,50) and (10,5) are sent ordered as (10,5)-(100,50).
    Call("ControlQBOX", {Num(1), Num(100), Num(50), Num(10), Num(5), Num(0)});
    // The test expects neither a box request nor an ambient request from mode 2; the ambient list
    // below holds only 3.
    Call("ControlQBOX", {Num(2), Num(1), Num(2), Num(3), Num(4), Num(5)});
    Call("ControlQBOX", {Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    // Two box requests are expected: the box from mode 1 and the switch-off from mode 0.
    ASSERT_TRUE(PumpUntil([&] { return Sent(REQ_SET_QBOX).size() == 2; }));
    AllAnswersRead();
    EXPECT_EQ(Sent(REQ_SET_QBOX_AMBIENT), (std::vector<std::vector<uint8_t>>{{REQ_SET_QBOX_AMBIENT, 3}}));
    EXPECT_EQ(Sent(REQ_SET_QBOX)[0], QboxRequest(1, 10, 5, 100, 50));
    EXPECT_EQ(Sent(REQ_SET_QBOX)[1][1], 0);
    // None of these calls moves a mark.
    EXPECT_EQ(Marks(), marks);
}

}  // namespace
}  // namespace videoctl_test
