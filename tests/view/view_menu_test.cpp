// The context menu of a view: which menu a right click shows, its commands, and the
// marks and overlay the server's parameters responses set, against the simulator.
#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "res/npquelix_resource.h"

namespace view_test {
namespace {

// Goes through the headless desktop, which records the menus and message boxes shown and answers
// menus from a queue.
qplatform::HeadlessDesktop& Headless() { return qplatform::GetHeadlessDesktop(); }

// Reads the checked state of an item by its command id.
bool Checked(CMenu& menu, UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

class ViewMenuTest : public ViewTest {
protected:
    // A right click at (x, y) answered with a command (0: dismissed); the menus shown.
    std::vector<qplatform::ShownItem> RightClick(UINT command, int x = 30, int y = 40) {
        // The count is taken first so that only menus shown by this click are returned.
        const size_t before = Headless().Shown().size();
        // A queued answer is taken by the next popup menu. With nothing queued, the menu is
        // dismissed without a command.
        if (command) Headless().QueueMenuAnswer(command);  // none: dismissed
        ::SendMessageA(view_->m_hWnd, WM_RBUTTONDOWN, 0, MAKELPARAM(x, y));
        // Lets the click and the command it produces be handled before the desktop's record is
        // read.
        testing_peer::PumpBriefly(20);
        std::vector<qplatform::ShownItem> shown = Headless().Shown(), menus;
        // Keeps only items of kind "menu" and drops message boxes and other shown items.
        for (size_t i = before; i < shown.size(); ++i)
            if (shown[i].kind == "menu") menus.push_back(shown[i]);
        return menus;
    }
    // Asks for the camera's parameters and waits until the paint has taken the answer.
    void Parameters() {
        // The count is taken before asking, so the wait below is for this request and not an
        // earlier one.
        const int asked = CountRequests(REQ_PARAMETERS);
        view_->m_pClient->ReqParameters();
        // Waits until the server has logged the new request and every answer has been read. The
        // short pump after it lets the paint apply the answer.
        ASSERT_TRUE(PumpUntil([&] { return CountRequests(REQ_PARAMETERS) > asked && AllAnswersRead(); }));
        testing_peer::PumpBriefly(10);
    }
};

TEST_F(ViewMenuTest, RightClickShowsNothingWithoutAClientAndTheFullMenuWithOne) {
    CreateView();
    // Without a client, a right click shows no menu at all.
    EXPECT_TRUE(RightClick(0).empty());
    StartServer();
    ConnectView();
    std::vector<qplatform::ShownItem> menus = RightClick(ID_TEXT_WHITE, 30, 40);
    ASSERT_EQ(menus.size(), 1u);
    // The menu must open at the click point converted to screen coordinates.
    POINT screen{30, 40};
    ::ClientToScreen(view_->m_hWnd, &screen);
    EXPECT_EQ(menus[0].point.x, screen.x);
    EXPECT_EQ(menus[0].point.y, screen.y);
    EXPECT_EQ(menus[0].owner, view_->m_hWnd);
    // "Focus Sensitivity" appears only in the full menu, so finding it tells the full menu from
    // the small one.
    EXPECT_NE(menus[0].detail.find("Focus Sensitivity"), std::string::npos);
    EXPECT_EQ(view_->m_nTextColor, 0xFFFFFF);
    EXPECT_TRUE(Checked(view_->m_menuFull, ID_TEXT_WHITE));
    EXPECT_FALSE(Checked(view_->m_menuFull, ID_TEXT_BLACK));

    RightClick(ID_TEXT_BLACK);
    EXPECT_EQ(view_->m_nTextColor, 0);
    EXPECT_TRUE(Checked(view_->m_menuFull, ID_TEXT_BLACK));
    // ID_IMAGEINFO_SHOW toggles the flag from whatever it was, and a second click restores it.
    const int show = view_->m_bShowText;
    RightClick(ID_IMAGEINFO_SHOW);
    EXPECT_EQ(view_->m_bShowText, !show);
    EXPECT_EQ(Checked(view_->m_menuFull, ID_IMAGEINFO_SHOW), !show);
    RightClick(ID_IMAGEINFO_SHOW);
    EXPECT_EQ(view_->m_bShowText, show);
}

// An SRC attribute selects the small menu: it has Save As File and no Focus Sensitivity. Its marks
// are set in m_menuSmall while m_menuFull stays unmarked, and connecting does not switch to the
// full menu.
TEST_F(ViewMenuTest, WithSrcTheSmallMenuIsShownEvenWithAClientAndKeepsItsOwnMarks) {
    CreateView({{"SRC", "http://camera/live.qlx"}});
    std::vector<qplatform::ShownItem> menus = RightClick(ID_TEXT_WHITE);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].detail.find("Focus Sensitivity"), std::string::npos);
    EXPECT_NE(menus[0].detail.find("Save As File"), std::string::npos);
    EXPECT_TRUE(Checked(view_->m_menuSmall, ID_TEXT_WHITE));
    EXPECT_FALSE(Checked(view_->m_menuFull, ID_TEXT_WHITE));
    StartServer();
    ConnectView();
    menus = RightClick(ID_IMAGEINFO_SHOW);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].detail.find("Quality Box"), std::string::npos);
    EXPECT_TRUE(Checked(view_->m_menuSmall, ID_IMAGEINFO_SHOW));
    EXPECT_FALSE(Checked(view_->m_menuFull, ID_IMAGEINFO_SHOW));
}

// The server's caption "A&#66;C" arrives as "ABC" after its character reference is decoded. The
// overlay flags 0x0E arrive as 6, alongside a show-text flag of 1.
TEST_F(ViewMenuTest, LevelCommandsSendAndTheNextParametersMoveTheMarks) {
    CreateView();
    StartServer([](camserver::Settings& s) {
        s.quality = 7;
        s.focus = 5;
        s.ambient = 3;
        s.overlayFlags = 0x0E;
        s.textColor = 1;
        s.caption = "A&#66;C";
    });
    ConnectView();
    Parameters();
    CMenu& full = view_->m_menuFull;
    EXPECT_TRUE(Checked(full, ID_QBOX_DISABLE));
    // Ambient items count from level 1, so ambient 3 marks LEVEL1 + 2. Focus and quality count
    // from 0.
    EXPECT_TRUE(Checked(full, ID_AMBIENT_LEVEL1 + 2));
    EXPECT_TRUE(Checked(full, ID_FOCUS_LEVEL0 + 5));
    EXPECT_TRUE(Checked(full, ID_QUALITY_LEVEL0 + 7));
    EXPECT_EQ(view_->m_nFocusLevel, 5);
    EXPECT_EQ(view_->m_nQualityLevel, 7);
    EXPECT_EQ(view_->m_nOverlayFlags, 6);
    EXPECT_EQ(view_->m_bShowText, 1);
    EXPECT_TRUE(Checked(full, ID_IMAGEINFO_SHOW));
    EXPECT_TRUE(Checked(full, ID_TEXT_WHITE));
    EXPECT_EQ(view_->m_nTextColor, 0xFFFFFF);
    EXPECT_EQ(view_->m_strCameraTitle, "ABC");

    RightClick(ID_QUALITY_LEVEL0 + 2);
    RightClick(ID_AMBIENT_LEVEL1 + 4);
    RightClick(ID_FOCUS_LEVEL0 + 4);
    // The focus request is the last of the three commands sent, so once it is logged the other two
    // are there as well.
    ASSERT_TRUE(PumpUntil([&] { return RequestsOf(*server_, REQ_SET_FOCUS_LEVEL).size() == 1; }));
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_QUALITY_LEVEL), (std::vector<std::vector<uint8_t>>{{REQ_SET_QUALITY_LEVEL, 2}}));
    // The ambient item LEVEL1 + 4 is sent as level 5.
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_QBOX_AMBIENT), (std::vector<std::vector<uint8_t>>{{REQ_SET_QBOX_AMBIENT, 5}}));
    EXPECT_EQ(RequestsOf(*server_, REQ_SET_FOCUS_LEVEL), (std::vector<std::vector<uint8_t>>{{REQ_SET_FOCUS_LEVEL, 4}}));
    // A command only sends its request. The marks and levels stay until the next parameters
    // answer.
    EXPECT_TRUE(Checked(full, ID_QUALITY_LEVEL0 + 7)) << "the mark waits for the server";
    EXPECT_EQ(view_->m_nFocusLevel, 5);

    // The server's next answer moves them; show-text stays as the viewer left it.
    server_->Update([](camserver::Settings& s) { s.overlayFlags = 0; });
    RightClick(ID_IMAGEINFO_SHOW);
    ASSERT_EQ(view_->m_bShowText, 0);
    Parameters();
    EXPECT_TRUE(Checked(full, ID_QUALITY_LEVEL0 + 2));
    EXPECT_FALSE(Checked(full, ID_QUALITY_LEVEL0 + 7));
    EXPECT_TRUE(Checked(full, ID_AMBIENT_LEVEL1 + 4));
    EXPECT_TRUE(Checked(full, ID_FOCUS_LEVEL0 + 4));
    EXPECT_EQ(view_->m_nFocusLevel, 4);
    EXPECT_EQ(view_->m_bShowText, 0);
}

// A server of version 0x10 has its first parameters answer turn the overlay off. The flags become
// 1, the text colour black and the title empty, even though the server sent a caption. The focus
// mark lands on level 4.
TEST_F(ViewMenuTest, AnOlderServerTurnsTheOverlayOffOnItsFirstParameters) {
    CreateView();
    StartServer([](camserver::Settings& s) {
        s.version = 0x10;
        s.overlayFlags = 0x0E;
        s.textColor = 1;
        s.caption = "Lobby";
    });
    ConnectView();
    // Forced on so that the answer's turning it off can be seen.
    view_->m_bShowText = 1;
    Parameters();
    EXPECT_EQ(view_->m_bShowText, 0);
    EXPECT_EQ(view_->m_nOverlayFlags, 1);
    EXPECT_EQ(view_->m_nTextColor, 0);
    EXPECT_EQ(view_->m_strCameraTitle, "");
    EXPECT_TRUE(Checked(view_->m_menuFull, ID_FOCUS_LEVEL0 + 4));
}

// With no zoom, a focus level is refused with a message box, both before there is a client and
// from the menu, and no focus request goes out.
TEST_F(ViewMenuTest, FocusWithoutZoomShowsTheZoomTextAndSendsNothing) {
    CreateView();
    view_->m_frame.zoomPresent = 0;
    view_->SetFocusLevel(4);  // without a client too
    StartServer([](camserver::Settings& s) { s.noZoom = true; });
    ConnectView();
    RightClick(ID_FOCUS_LEVEL0 + 4);
    std::vector<qplatform::ShownItem> boxes = MessageBoxes();
    // One box comes from SetFocusLevel without a client and one from the menu click.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Zoom Control Device or Lens not mounted in this CAM");
    EXPECT_EQ(boxes[1].text, boxes[0].text);
    // Gives any stray request time to reach the server before zero is checked.
    testing_peer::PumpBriefly(30);
    EXPECT_EQ(CountRequests(REQ_SET_FOCUS_LEVEL), 0);
}

}  // namespace
}  // namespace view_test
