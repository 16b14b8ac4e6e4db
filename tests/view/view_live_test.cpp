// A view attached to a window against the simulator: the moving picture frame
// after frame, the statistics in the status line.
#include <cstring>

#include "view_fixture.h"
#include "loopback_peer.h"
#include "win/clock.h"

namespace view_test {
namespace {

TEST_F(ViewTest, ShowsTheMovingPictureFrameAfterFrameWithStatistics) {
    CreateView({{"IMG_RESOLUTION", "2"}});
    StartServer();
    ConnectView();
    EXPECT_TRUE(HasStatus("Connected to 127.0.0.1:" + std::to_string(server_->Port())));
    EXPECT_EQ(view_->m_nLastWinWidth, 360);
    EXPECT_EQ(view_->m_nLastWinHeight, 243);
    const qplatform::Pixels first = WindowPixels();
    const Orientation o = ReadOrientation(first, 360, 243);
    EXPECT_EQ(o.blueRight, 1);
    EXPECT_EQ(o.greenUp, 1);

    // Each frame-timer tick (1000 ms at first) asks for the next frame.
    for (uint32_t served = 1; served < 4; ++served)
        ASSERT_TRUE(AdvanceUntil(1000, [&] { return server_->FramesServed() > served && !view_->m_pClient->IsMsgReady(); }));
    testing_peer::PumpBriefly(20);
    EXPECT_NE(WindowPixels().data, first.data) << "the bar moved";

    ASSERT_TRUE(AdvanceUntil(3000, [&] { return HasStatus("frames/sec, Received"); }));
    bool stats = false;
    for (const std::string& s : StatusTexts())
        stats |= s.find(" frames/sec, Received ") != std::string::npos && s.find(" Bytes/sec ...(0)") != std::string::npos;
    EXPECT_TRUE(stats);
}

// The statistics line comes every 3,000 ms from the window's attach.
TEST_F(ViewTest, StatisticsComeEveryThreeSeconds) {
    CreateView();
    StartServer();
    ConnectView();
    const auto count = [&] {
        int n = 0;
        for (const std::string& s : StatusTexts()) n += s.find(" frames/sec, Received ") != std::string::npos;
        return n;
    };
    for (int period = 1; period <= 2; ++period) {
        qplatform::AdvanceClock(2999);
        testing_peer::PumpBriefly(30);
        EXPECT_EQ(count(), period - 1) << "before three seconds";
        qplatform::AdvanceClock(1);
        EXPECT_TRUE(PumpUntil([&] { return count() == period; })) << period;
    }
}

}  // namespace
}  // namespace view_test
