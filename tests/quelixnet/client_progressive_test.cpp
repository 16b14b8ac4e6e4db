/*
 * Checks that requests in progressive and gray mode credit the build's step. The first request
 * credits nothing and clears `m_bFirstReq`, and each later one adds `PROGRESSIVE_STEP`. With both
 * modes on, the request's second byte is 0x30 above the argument (2 goes out as 0x32); with both
 * modes off it is the argument itself, and the credit is one.
 */
#include "client_fixture.h"

namespace client_test {
namespace {

// A mismatch between the header's step and the build's expected step fails compilation, instead of
// showing up as wrong counts below.
static_assert(PROGRESSIVE_STEP == EXPECTED_PROGRESSIVE_STEP, "the build's step");

TEST_F(ClientTest, ProgressiveRequestsCreditTheBuildsStep) {
    client_->SetProgressiveMode(TRUE);
    client_->SetGrayMode(TRUE);
    ConnectToServer();
    client_->m_nWindow = 100;
    ASSERT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(client_->m_nReqFrames, 0u) << "the first progressive request adds nothing";
    EXPECT_EQ(client_->m_bFirstReq, 0);
    ASSERT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(client_->m_nReqFrames, static_cast<uint32_t>(EXPECTED_PROGRESSIVE_STEP));
    ASSERT_EQ(client_->ReqOneFrame(4), 0);
    EXPECT_EQ(client_->m_nReqFrames, 2u * EXPECTED_PROGRESSIVE_STEP);
    EXPECT_EQ(server_.Receive(6), (Bytes{0x30, 0x32, 0x30, 0x32, 0x30, 0x34}));

    client_->SetProgressiveMode(FALSE);
    client_->SetGrayMode(FALSE);
    // With both modes off, the credit drops back to one per request, so the total goes from 2 ×
    // step to 2 × step + 1.
    ASSERT_EQ(client_->ReqOneFrame(4), 0);
    EXPECT_EQ(client_->m_nReqFrames, 2u * EXPECTED_PROGRESSIVE_STEP + 1);
    EXPECT_EQ(server_.Receive(2), (Bytes{0x30, 0x04}));
}

}  // namespace
}  // namespace client_test
