// The quality box in a view against the simulator: drawn with the mouse and sent in
// the server's image coordinates, and set from the page's script.
#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "res/npquelix_resource.h"

namespace view_test {
namespace {

// REQ_SET_QBOX as the wire holds it: the type, enable, then four int16.
std::vector<uint8_t> QboxRequest(int enable, int l, int t, int r, int b) {
    std::vector<uint8_t> out{REQ_SET_QBOX, uint8_t(enable)};
    for (int v : {l, t, r, b}) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

class ViewQboxTest : public ViewTest {
protected:
    void Mouse(UINT message, int x, int y) {
        ::SendMessageA(view_->m_hWnd, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, y));
    }
    bool QboxRequests(size_t n) {
        return PumpUntil([&] { return RequestsOf(*server_, REQ_SET_QBOX).size() >= n; });
    }
};

TEST_F(ViewQboxTest, ABoxDrawnOnThePictureIsSentInImageCoordinates) {
    struct Case {
        const char* name;
        int resolution, rotation;
        bool pal;
        POINT anchor, corner;
        std::vector<uint8_t> sent;
    };
    const Case cases[] = {
        {"code 2 NTSC", 2, 0, false, {10, 20}, {110, 70}, QboxRequest(1, 20, 21, 220, 71)},
        {"code 2 PAL", 2, 0, true, {10, 20}, {110, 70}, QboxRequest(1, 20, 43, 220, 93)},
        {"code 4 turned 90, window 486 x 720", 4, 1, false, {50, 100}, {150, 300}, QboxRequest(1, 100, 169, 300, 219)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateView({{"IMG_RESOLUTION", std::to_string(c.resolution)}});
        StartServer([&](camserver::Settings& s) {
            s.rotation = c.rotation;
            s.pal = c.pal;
        });
        ConnectView();
        ASSERT_NE(view_->m_nFrameTimer, 0u);
        view_->OnNewQbox();
        Mouse(WM_LBUTTONDOWN, c.anchor.x, c.anchor.y);
        EXPECT_EQ(view_->m_nFrameTimer, 0u) << "the picture stands still while the box is drawn";
        Mouse(WM_MOUSEMOVE, c.corner.x, c.corner.y);
        Mouse(WM_LBUTTONDOWN, c.corner.x, c.corner.y);
        ASSERT_TRUE(QboxRequests(1));
        EXPECT_EQ(RequestsOf(*server_, REQ_SET_QBOX)[0], c.sent);
        EXPECT_NE(view_->m_nFrameTimer, 0u) << "and runs again once it is sent";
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
    EXPECT_EQ(band.At(120, 100), before.At(120, 100) ^ 0xFFFFFFu);
    EXPECT_EQ(band.At(120, 120), before.At(120, 120));

    Mouse(WM_MOUSEMOVE, 160, 90);  // above the anchor
    EXPECT_EQ(view_->m_qbox.m_bDrawing, 1);
    EXPECT_EQ(view_->m_qbox.m_bDragging, 0);
    EXPECT_EQ(view_->m_nFrameTimer, 0u) << "the video stays frozen";
    Mouse(WM_LBUTTONDOWN, 30, 40);  // anchors a new box
    EXPECT_EQ(view_->m_qbox.m_bDragging, 1);
    Mouse(WM_LBUTTONDOWN, 60, 80);
    ASSERT_TRUE(QboxRequests(1));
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
