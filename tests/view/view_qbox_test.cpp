// The quality box in a view against the simulator: drawn with the mouse and sent in
// the server's image coordinates, and set from the page's script.
#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "qbox_request.h"
#include "res/npquelix_resource.h"

namespace view_test {
namespace {

// Adds to the view fixture mouse input sent straight to the view's window, and a wait on the
// simulator's log of box requests.
class ViewQboxTest : public ViewTest {
protected:
    // SendMessageA is synchronous, so the view has handled the message when this returns. Only
    // moves carry MK_LBUTTON, which is how a drag with the button held reaches the view.
    void Mouse(UINT message, int x, int y) {
        ::SendMessageA(view_->m_hWnd, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    }
    // Returns PumpUntil's answer, so the caller's ASSERT fails if fewer than n box requests are
    // logged in time.
    bool QboxRequests(size_t n) {
        return PumpUntil([&] { return RequestsOf(*server_, REQ_SET_QBOX).size() >= n; });
    }
};

TEST_F(ViewQboxTest, ABoxDrawnOnThePictureIsSentInImageCoordinates) {
    // anchor is the first press, corner is the position of the single move, and click is the
    // second press that ends the box; sent is the request the server must log.
    struct Case {
        const char* name;
        int resolution, rotation;
        bool pal;
        SIZE fixed;  // 0 x 0: none
        POINT anchor, corner, click;
        std::vector<uint8_t> sent;
    };
    // In the first case the window points 10,20 and 110,70 arrive as 20,21 and 220,71, with x
    // doubled and y one more. The PAL case adds 23 to y instead, giving 43 and 93.
    const Case cases[] = {
        {"code 2 NTSC", 2, 0, false, {}, {10, 20}, {110, 70}, {110, 70}, QboxRequest(1, 20, 21, 220, 71)},
        {"code 2 PAL", 2, 0, true, {}, {10, 20}, {110, 70}, {110, 70}, QboxRequest(1, 20, 43, 220, 93)},
        {"code 4 turned 90, window 486 x 720", 4, 1, false, {}, {50, 100}, {150, 300}, {150, 300},
         QboxRequest(1, 100, 169, 300, 219)},
        // A quarter turn is undone with the corner the mouse tracked, not the click.
        {"code 4 turned 90, clicked elsewhere", 4, 1, false, {}, {50, 100}, {150, 300}, {400, 400},
         QboxRequest(1, 100, 169, 300, 219)},
        {"code 4 turned 270, clicked elsewhere", 4, 3, false, {}, {50, 100}, {150, 300}, {400, 400},
         QboxRequest(1, 420, 26, 620, 76)},
        // A fixed size takes the click.
        {"fixed 360 x 243, code 0, corner tracked elsewhere", 0, 0, false, {360, 243}, {40, 20}, {70, 50}, {80, 60},
         QboxRequest(1, 80, 21, 160, 61)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateView({{"IMG_RESOLUTION", std::to_string(c.resolution)}});
        // With a fixed size set, the far corner 160,61 comes from the click at 80,60, scaled as in
        // the first case; the tracked position 70,50 is ignored.
        if (c.fixed.cx) view_->SetFixedWinSize(c.fixed.cx, c.fixed.cy);
        StartServer([&](camserver::Settings& s) {
            s.rotation = c.rotation;
            s.pal = c.pal;
        });
        ConnectView();
        // The timer must be running first, so its stop after the first press shows that the
        // drawing froze it.
        ASSERT_NE(view_->m_nFrameTimer, 0u);
        view_->OnNewQbox();
        Mouse(WM_LBUTTONDOWN, c.anchor.x, c.anchor.y);
        EXPECT_EQ(view_->m_nFrameTimer, 0u) << "the picture stands still while the box is drawn";
        Mouse(WM_MOUSEMOVE, c.corner.x, c.corner.y);
        Mouse(WM_LBUTTONDOWN, c.click.x, c.click.y);
        ASSERT_TRUE(QboxRequests(1));
        EXPECT_EQ(RequestsOf(*server_, REQ_SET_QBOX)[0], c.sent);
        EXPECT_NE(view_->m_nFrameTimer, 0u) << "and runs again once it is sent";
        // Sending a drawn box checks the enable item and unchecks disable, unlike the menu and
        // script calls in the last test.
        EXPECT_TRUE(view_->m_menuFull.GetMenuState(ID_QBOX_ENABLE, MF_BYCOMMAND) & MF_CHECKED);
        EXPECT_FALSE(view_->m_menuFull.GetMenuState(ID_QBOX_DISABLE, MF_BYCOMMAND) & MF_CHECKED);
        DestroyView();
    }
}

TEST_F(ViewQboxTest, TheBandIsDrawnWhileDraggingAndADragBackAboveTheAnchorEndsIt) {
    CreateView();
    StartServer();
    ConnectView();
    const qplatform::Pixels before = WindowPixels();
    view_->OnNewQbox();
    view_->OnNewQbox();  // twice: the first state stays
    Mouse(WM_LBUTTONDOWN, 100, 100);
    Mouse(WM_MOUSEMOVE, 150, 140);
    testing_peer::PumpBriefly(20);
    // The band inverts the pixels of its outline and nothing else.
    const qplatform::Pixels band = WindowPixels();
    // The point 120,100 lies on the top edge from 100,100 to 150,140, so it is inverted; 120,120
    // is inside the box and unchanged.
    EXPECT_EQ(band.At(120, 100), before.At(120, 100) ^ 0xFFFFFFu);
    EXPECT_EQ(band.At(120, 120), before.At(120, 120));
    // The next move takes the old band away: only the new outline stays inverted.
    Mouse(WM_MOUSEMOVE, 130, 125);
    testing_peer::PumpBriefly(20);
    const qplatform::Pixels moved = WindowPixels();
    int wrong = 0;
    // Scans a region holding both bands. Pixels on the first band's right and bottom edges (x 150,
    // y 140) must be back to their original colour, and only the outline from 100,100 to 130,125
    // may differ. The top byte is masked off.
    for (int y = 90; y < 160; ++y)
        for (int x = 90; x < 170; ++x) {
            const bool onBand = ((x == 100 || x == 130) && y >= 100 && y <= 125) ||
                                ((y == 100 || y == 125) && x >= 100 && x <= 130);
            wrong += (moved.At(x, y) & 0xFFFFFF) != ((before.At(x, y) ^ (onBand ? 0xFFFFFFu : 0u)) & 0xFFFFFF);
        }
    EXPECT_EQ(wrong, 0) << "the first band was erased";

    Mouse(WM_MOUSEMOVE, 160, 90);  // above the anchor
    // A move above the anchor ends the drag but keeps drawing mode, so the next press starts a new
    // box instead of sending one.
    EXPECT_EQ(view_->m_qbox.m_bDrawing, 1);
    EXPECT_EQ(view_->m_qbox.m_bDragging, 0);
    EXPECT_EQ(view_->m_nFrameTimer, 0u) << "the video stays frozen";
    Mouse(WM_LBUTTONDOWN, 30, 40);  // anchors a new box
    EXPECT_EQ(view_->m_qbox.m_bDragging, 1);
    Mouse(WM_LBUTTONDOWN, 60, 80);
    ASSERT_TRUE(QboxRequests(1));
    // The new box from 30,40 to 60,80 goes out as 60,41 to 120,81, the same scaling as the first
    // case.
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_QBOX)[0], QboxRequest(1, 60, 41, 120, 81));
}

TEST_F(ViewQboxTest, MenuAndScriptSwitchTheBoxWithoutMovingAMark) {
    CreateView();
    view_->ControlQBOX(1, 1, 2, 3, 4, 0);  // without a client: nothing to send, nothing breaks
    view_->OnEnableQbox();
    StartServer();
    ConnectView();
    const UINT enableMark = view_->m_menuFull.GetMenuState(ID_QBOX_ENABLE, MF_BYCOMMAND);
    const UINT disableMark = view_->m_menuFull.GetMenuState(ID_QBOX_DISABLE, MF_BYCOMMAND);
    view_->OnEnableQbox();
    view_->OnDisableQbox();
    // These six calls give four box requests in the order below. The corners 100,50 and 10,5 go
    // out as 10,5,100,50, lowest first. The ambient level 3 goes in a request of its own and is
    // kept in m_nAmbientLevel.
    view_->ControlQBOX(1, -1, -1, -1, -1, 3);
    view_->ControlQBOX(1, 100, 50, 10, 5, 0);
    view_->ControlQBOX(2, 1, 2, 3, 4, 5);
    view_->ControlQBOX(0, 1, 2, 3, 4, 5);
    ASSERT_TRUE(QboxRequests(4));
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_QBOX),
              (std::vector<std::vector<uint8_t>>{QboxRequest(1, 0, 0, 0, 0), QboxRequest(0, 0, 0, 0, 0),
                                                 QboxRequest(1, 10, 5, 100, 50), QboxRequest(0, 0, 0, 0, 0)}));
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_QBOX_AMBIENT), (std::vector<std::vector<uint8_t>>{{REQ_SET_QBOX_AMBIENT, 3}}));
    EXPECT_EQ(view_->m_nAmbientLevel, 3);
    EXPECT_EQ(view_->m_menuFull.GetMenuState(ID_QBOX_ENABLE, MF_BYCOMMAND), enableMark);
    EXPECT_EQ(view_->m_menuFull.GetMenuState(ID_QBOX_DISABLE, MF_BYCOMMAND), disableMark);
    EXPECT_EQ(view_->m_qbox.m_bDrawing, 0);
}

}  // namespace
}  // namespace view_test
