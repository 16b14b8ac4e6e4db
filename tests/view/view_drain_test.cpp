// A server that sends far more than the view asks for: the paints drain the
// client's ring to the end and the loop then goes quiet.
#include <vector>

#include "adv1_encoder.h"
#include "loopback_peer.h"
#include "quelixnet/quelixmsg.h"
#include "view_fixture.h"
#include "win/loop_seam.h"

namespace view_test {
namespace {

std::vector<uint8_t> FrameResponse() {
    int w = 0, h = 0;
    adv1_picture_size(2, 0, &w, &h);
    const size_t pitch = (w * 3 + 3) & ~3;
    std::vector<uint8_t> picture(pitch * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = picture.data() + y * pitch + 3 * x;
            p[0] = (uint8_t)(x * 255 / w);
            p[1] = (uint8_t)(y * 255 / h);
            p[2] = 64;
        }
    std::vector<uint8_t> payload(131072);
    size_t written = 0;
    Adv1Encoder* encoder = adv1_encoder_create();
    adv1_encode_frame(encoder, picture.data(), 2, 0, nullptr, 75, payload.data(), payload.size(), &written);
    adv1_encoder_destroy(encoder);
    payload.resize(written);
    std::vector<uint8_t> m = {0x12, RES_FRAME, (uint8_t)(IMG_VALID | 2), 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) m[4 + i] = (uint8_t)(written >> (8 * i));
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

TEST_F(ViewTest, AFloodingServerIsDrainedByThePaintsWithoutABusyLoop) {
    testing_peer::LoopbackServer peer;
    CreateView();
    ASSERT_TRUE(view_->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->IsConnected(); }));

    const std::vector<uint8_t> one = FrameResponse();
    constexpr int kFrames = 300;  // several times the ring
    std::vector<uint8_t> flood;
    for (int i = 0; i < kFrames; ++i) flood.insert(flood.end(), one.begin(), one.end());
    size_t sent = 0;
    ASSERT_TRUE(PumpUntil([&] {
        sent += peer.SendSome(flood.data() + sent, flood.size() - sent);
        return sent == flood.size() && view_->m_pClient->m_nRecvMsgs == (uint32_t)kFrames;
    })) << view_->m_pClient->m_nRecvMsgs << " of " << kFrames << " read";
    EXPECT_EQ(view_->m_pClient->m_pStreamBuf->GetUsed(), 0);
    EXPECT_EQ(view_->m_nLastWinWidth, 360);

    // Drained: nothing keeps the loop running.
    testing_peer::PumpBriefly(50);
    int dispatched = 0;
    for (int i = 0; i < 20; ++i) dispatched += qplatform::PumpPendingMessages();
    EXPECT_EQ(dispatched, 0);
}

// The server stops listening, sends 50 empty frame responses and closes at once, so
// the close comes with them: once it is handled nothing keeps the loop painting, and
// the next attempts are refused about once a second.
TEST_F(ViewTest, AServerClosingWithWholeResponsesUnreadLeavesTheLoopIdle) {
    testing_peer::LoopbackServer peer;
    CreateView();
    ASSERT_TRUE(view_->Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(PumpUntil([&] { return view_->m_pClient->IsConnected(); }));
    peer.StopListening();
    const std::vector<uint8_t> empty = {0x12, RES_FRAME, 0x22, 0, 0, 0, 0, 0};
    std::vector<uint8_t> fifty;
    for (int i = 0; i < 50; ++i) fifty.insert(fifty.end(), empty.begin(), empty.end());
    ASSERT_TRUE(peer.Send(fifty));
    peer.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return !view_->m_pClient->IsConnected() && view_->m_pClient->m_nSocketErrors == 0 &&
                                        view_->m_pClient->m_hSocket != INVALID_SOCKET; }));

    // One message at a time, so that a loop that never runs dry still ends the test.
    const auto dispatch = [](int most) {
        int n = 0;
        MSG msg;
        while (n < most && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            ++n;
        }
        return n;
    };
    for (int i = 0; i < 50; ++i) dispatch(1000);
    EXPECT_EQ(dispatch(1000), 0) << "the loop goes quiet while the refusal is on its way";
}

}  // namespace
}  // namespace view_test
