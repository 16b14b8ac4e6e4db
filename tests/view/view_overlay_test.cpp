// The overlay line over live frames and the font chosen by the display width.
#include "loopback_peer.h"
#include "res/npquelix_resource.h"
#include "view_fixture.h"

namespace view_test {
namespace {

class OverlayTest : public ViewTest {
protected:
    void Show(uint8_t flags) {
        view_->ShowText(1);
        view_->m_nOverlayFlags = flags;
        view_->m_strCameraTitle = "Lobby";
    }
    // The overlay's white box (black text) along the top of the picture: the row above
    // the letters is box colour only.
    bool OverlayBoxShown() const {
        const qplatform::Pixels p = WindowPixels();
        for (int x = 1; x < 40; ++x)
            if (p.At(x, 1) != 0xFFFFFFu) return false;
        return true;
    }
};

TEST_F(OverlayTest, TimeAndTitleFromTheCurrentServerChannelAndTimeFromOlderOnes) {
    CreateView();
    StartServer([](camserver::Settings& s) { s.channel = 1; });
    ConnectView();
    EXPECT_EQ(view_->m_bShowText, 0) << "Connect takes the overlay switch from the menu's Show item";
    Show(5);
    ASSERT_TRUE(NextFrame());
    EXPECT_STREQ(view_->m_szOverlayText, "02/03/01 10:20:30.45 Lobby ");
    const qplatform::Pixels p = WindowPixels();
    EXPECT_EQ(p.At(1, 1), 0xFFFFFFu) << "black text on a white box";
    view_->m_nTextColor = 0xFFFFFF;
    Show(2);
    ASSERT_TRUE(NextFrame());
    EXPECT_STREQ(view_->m_szOverlayText, "CH#1 ");
    EXPECT_EQ(WindowPixels().At(1, 1), 0x000000u) << "white text on a black box";

    // A frame without VitcInfo keeps the last text.
    server_->Update([](camserver::Settings& s) { s.vitc = false; });
    Show(7);
    ASSERT_TRUE(NextFrame());
    EXPECT_STREQ(view_->m_szOverlayText, "CH#1 ");
    DestroyView();

    CreateView();
    StartServer([](camserver::Settings& s) {
        s.channel = 1;
        s.version = 0x11;
    });
    ConnectView();
    Show(4);
    ASSERT_TRUE(NextFrame());
    EXPECT_STREQ(view_->m_szOverlayText, "CH#1 02/03/01 10:20:30.45");
}

TEST_F(OverlayTest, NoOverlayWithoutItemsOrWithTheSwitchOff) {
    CreateView();
    StartServer();
    ConnectView();
    Show(7);
    ASSERT_TRUE(NextFrame());
    EXPECT_STRNE(view_->m_szOverlayText, "");
    EXPECT_TRUE(OverlayBoxShown()) << "the overlay is on";
    // Only 1 turns the switch on; other values leave it as it is, on here and off below.
    for (int value : {0, 2, -1}) {
        view_->ShowText(value);
        ASSERT_TRUE(NextFrame());
        EXPECT_TRUE(OverlayBoxShown()) << "ShowText(" << value << ")";
    }

    // The menu's Show item turns it off (its mark starts clear, so the first click sets it).
    for (int click = 0; click < 2; ++click)
        ::SendMessageA(view_->m_hWnd, WM_COMMAND, MAKEWPARAM(ID_IMAGEINFO_SHOW, 0), 0);
    server_->Update([](camserver::Settings& s) { s.channel = 3; });
    ASSERT_TRUE(NextFrame());
    EXPECT_FALSE(OverlayBoxShown()) << "switch off";
    for (int value : {2, -1, 0}) {
        view_->ShowText(value);
        ASSERT_TRUE(NextFrame());
        EXPECT_FALSE(OverlayBoxShown()) << "ShowText(" << value << ") leaves it off";
    }
    EXPECT_EQ(std::string(view_->m_szOverlayText).find("CH#3"), std::string::npos) << "no text composed";

    view_->ShowText(1);
    view_->m_nOverlayFlags = 0;
    ASSERT_TRUE(NextFrame());
    EXPECT_FALSE(OverlayBoxShown()) << "no items";
    EXPECT_EQ(std::string(view_->m_szOverlayText).find("CH#3"), std::string::npos) << "no items";
}

TEST_F(OverlayTest, FontSizeFollowsTheDisplayWidth) {
    struct Case {
        int resolution, fixedWidth, height, width;
    };
    const Case cases[] = {{0, 0, 8, 2}, {1, 0, 12, 5}, {2, 0, 14, 6}, {2, 90, 8, 2}, {2, 91, 12, 5}, {1, 181, 14, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "resolution " << c.resolution << " fixed " << c.fixedWidth);
        CreateView({{"IMG_RESOLUTION", std::to_string(c.resolution)}});
        if (c.fixedWidth) view_->SetFixedWinSize(c.fixedWidth, 100);
        StartServer();
        ConnectView();
        Show(1);
        ASSERT_TRUE(NextFrame());
        EXPECT_EQ(view_->m_nFontHeight, c.height);
        EXPECT_EQ(view_->m_nFontWidth, c.width);
        DestroyView();
    }
}

}  // namespace
}  // namespace view_test
