// What the EMBED attributes make of a new view: the SRC text, the pull timer, the
// language's dialog for encrypted frames.
#include <cstdlib>

#include "view_fixture.h"
// after the fixture, which brings the headless desktop first
#include "loopback_peer.h"
#include "view/enckeydlg.h"
#include "win/clock.h"

namespace view_test {
namespace {

// Only whole, exact call texts count, so a call that merely starts the same way is not counted.
int CountCalls(const RecordingBrowser& browser, const std::string& call) {
    int n = 0;
    for (const std::string& c : browser.calls) n += c == call;
    return n;
}

TEST_F(ViewTest, SrcSetsTheTimeOverlayAndThePullTimerAsksForItEveryPeriod) {
    CreateView({{"SRC", "http://camera/images"}, {"ClientPullingDelay", "500"}, {"width", "320"}});
    EXPECT_EQ(view_->m_strSrc, "http://camera/images");
    EXPECT_EQ(view_->m_nOverlayFlags, 1);
    EXPECT_EQ(view_->m_nImageWidth, 320) << "names match whatever their case";
    EXPECT_NE(view_->m_nPullTimer, 0u) << "started at the first attach";
    const std::string call = "GetURL " + Ptr(&npp_) + " \"http://camera/images\" null";
    // Each 500 ms step of the manual clock is one pull period, so two steps, each with a pump
    // after it, must give exactly two GetURL calls naming the instance and the SRC.
    qplatform::AdvanceClock(500);
    testing_peer::PumpBriefly(10);
    qplatform::AdvanceClock(500);
    testing_peer::PumpBriefly(10);
    EXPECT_EQ(CountCalls(browser_, call), 2);
}

TEST_F(ViewTest, PullDelayWithoutSrcAsksTheBrowserForNothing) {
    CreateView({{"ClientPullingDelay", "250"}});
    EXPECT_EQ(view_->m_nOverlayFlags, 0);
    EXPECT_NE(view_->m_nPullTimer, 0u) << "the timer runs as the page asks";
    // The 750 ms cover three periods of 250, so the timer fires, yet no recorded call may start
    // with "GetURL ".
    qplatform::AdvanceClock(750);
    testing_peer::PumpBriefly(10);
    for (const std::string& call : browser_.calls) EXPECT_NE(call.rfind("GetURL ", 0), 0u) << call;
}

TEST_F(ViewTest, JapaneseViewOpensTheJapanesePinDialog) {
    // The Japanese locale is in force only while CreateView runs, so the dialog's language is
    // fixed when the view is made.
    const std::string old = getenv("LC_ALL") ? getenv("LC_ALL") : "";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    CreateView();
    setenv("LC_ALL", old.c_str(), 1);
    StartServer([](camserver::Settings& s) { s.pin = "42"; });
    ConnectView();
    EXPECT_EQ(view_->m_pEncKeyDlg, nullptr);
    ASSERT_NE(view_->m_pEncKeyDlgJp, nullptr);
    // The PIN and a carriage return go into the Japanese dialog; the next frame decodes at width
    // 360 only if that PIN reached the view.
    qplatform::GetHeadlessDesktop().TypeText(view_->m_pEncKeyDlgJp->m_hWnd, "42\r");
    ASSERT_TRUE(NextFrame());
    EXPECT_EQ(view_->m_nLastWinWidth, 360) << "decoded with the PIN of the Japanese dialog";
}

}  // namespace
}  // namespace view_test
