// Faults on command, for the client's failure tests.
#include "dud6ive.h"
#include "loopback_client.h"

namespace camtest {
namespace {

// Every test here starts a server with default settings and one connected client.
class FaultsTest : public ServerFixture {
protected:
    void SetUp() override { StartServer(); }
};

// Both connections are answered before the fault, so the drop hits two live connections; the fresh
// connection afterwards shows the listener is still open.
TEST_F(FaultsTest, DropClosesEveryConnectionAndKeepsListening) {
    LoopbackClient second(server_->Port());
    client_->Send(FrameRequest(0));
    second.Send(FrameRequest(0));
    ASSERT_TRUE(client_->ReadResponse());
    ASSERT_TRUE(second.ReadResponse());
    server_->Inject(camserver::Fault::kDrop);
    EXPECT_TRUE(client_->ClosedByServer());
    EXPECT_TRUE(second.ClosedByServer());
    LoopbackClient again(server_->Port());
    again.Send(FrameRequest(0));
    EXPECT_TRUE(again.ReadResponse());
}

// A stalled server reads and logs but answers nothing: after resuming, the first answer
// to arrive is the one to the request sent after the resume.
TEST_F(FaultsTest, StallAnswersNothingUntilResumed) {
    server_->Inject(camserver::Fault::kStall);
    client_->Send(FrameRequest(0));
    client_->Send(Request(REQ_PARAMETERS));
    // Waiting until both requests are logged makes sure they were read while stalled, not after
    // the resume.
    AwaitLogged(2);
    server_->Inject(camserver::Fault::kResume);
    client_->Send(FrameRequest(1));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);
    // Resolution code 1 shows this answers FrameRequest(1), not the stalled FrameRequest(0).
    EXPECT_EQ(r->header[2] & IMG_RES_MASK, 1);
}

TEST_F(FaultsTest, UnknownResponseTypeOnce) {
    server_->Inject(camserver::Fault::kUnknownType);
    client_->Send(FrameRequest(0));
    // The second request checks that the fault touches only one response.
    client_->Send(FrameRequest(0));
    auto bad = client_->ReadResponse();
    auto good = client_->ReadResponse();
    ASSERT_TRUE(bad && good);
    // The bad header keeps the first byte of a good one, carries type 0x77, and has a zero length
    // field, so no body follows.
    EXPECT_EQ(bad->header, (std::vector<uint8_t>{0x12, 0x77, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(good->type(), RES_FRAME);
}

TEST_F(FaultsTest, OversizeAnnouncesAndSendsMoreThanTheClientTakes) {
    server_->Inject(camserver::Fault::kOversize);
    client_->Send(FrameRequest(0));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type(), RES_FRAME);
    // Larger than the 131072 bytes that normal frames stay under.
    EXPECT_GT(r->body.size(), 131072u);
}

TEST_F(FaultsTest, DamagedFrameFailsToDecode) {
    server_->Inject(camserver::Fault::kDamagedFrame);
    client_->Send(FrameRequest(2));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    // The same descriptors DecodeFrame uses, with the input size filled in as 360 x 243 for code
    // 2.
    uint32_t in[10] = {40, 360, 243, 0x00180001, 0x31564441, static_cast<uint32_t>(r->body.size())};
    uint32_t out[10] = {40, 720, 486, 0x00180001, 0, 0};
    std::vector<uint8_t> pixels(DUD6_OUTPUT_ROOM);
    DUD6HANDLE handle = init_decompress601();
    DecompressParams params{handle, in, r->body.data(), out, pixels.data(), nullptr};
    EXPECT_NE(decompress601_ex(&params), DUD6_OK);
    // The handle is finalized whatever the decode returned.
    finalize_decompress601(handle);
}

TEST_F(FaultsTest, BadResolutionInHeaderAndVitc) {
    server_->Inject(camserver::Fault::kBadResolution);
    client_->Send(FrameRequest(2));
    auto r = client_->ReadResponse();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->header[2] & IMG_RES_MASK, 6);
    // Byte 14 of the body is the VITC copy of the header's flags, so both carry code 6.
    EXPECT_EQ(r->body[14] & IMG_RES_MASK, 6);
}

TEST_F(FaultsTest, GarbageInPlaceOfOneFrameAnswer) {
    server_->Inject(camserver::Fault::kGarbage);
    client_->Send(FrameRequest(0));
    // A fixed 256 bytes are read because garbage has no header that ReadResponse could use.
    std::vector<uint8_t> noise = client_->Read(256);
    ASSERT_EQ(noise.size(), 256u);
    EXPECT_NE(std::vector<uint8_t>(noise.begin(), noise.begin() + 2), (std::vector<uint8_t>{0x12, RES_FRAME}));
    // The connection still answers a proper frame afterwards.
    client_->Send(FrameRequest(0));
    auto good = client_->ReadResponse();
    ASSERT_TRUE(good);
    EXPECT_EQ(good->type(), RES_FRAME);
}

TEST(FaultWords, ParseTheStandardInputCommands) {
    const std::pair<const char*, camserver::Fault> words[] = {
        {"drop", camserver::Fault::kDrop},
        {"stall", camserver::Fault::kStall},
        {"resume", camserver::Fault::kResume},
        {"unknown-type", camserver::Fault::kUnknownType},
        {"oversize", camserver::Fault::kOversize},
        {"damaged-frame", camserver::Fault::kDamagedFrame},
        {"bad-resolution", camserver::Fault::kBadResolution},
        {"garbage", camserver::Fault::kGarbage}};
    for (const auto& [word, expected] : words) {
        // Set beforehand so EXPECT_EQ reads a defined value even if parsing fails.
        camserver::Fault fault = camserver::Fault::kResume;
        EXPECT_TRUE(camserver::ParseFault(word, &fault)) << word;
        EXPECT_EQ(fault, expected) << word;
        // The help text must list each word indented by two spaces.
        EXPECT_NE(std::string(camserver::HelpText()).find(std::string("  ") + word), std::string::npos) << word;
    }
    camserver::Fault fault;
    // Parsing is case sensitive.
    EXPECT_FALSE(camserver::ParseFault("Drop", &fault));
}

}  // namespace
}  // namespace camtest
