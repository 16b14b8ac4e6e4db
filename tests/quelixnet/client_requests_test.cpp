/*
 * Tests for the client's request senders and its response reader against a loopback server. The
 * sender table is shared, so the disconnected and connected cases run the same calls, checking
 * results, exact wire bytes and log texts. Other cases check the flow control that holds
 * `ReqOneFrame` back: the request window, the low-water mark and responses left waiting. They also
 * cover `SetVCFactor`'s process-wide last values, `ReadFrame`'s result for each response type, and
 * `UpdateRates` on the manual clock. Each read case appends a small marker frame, which proves
 * that the read consumed exactly its own response.
 */
#include <functional>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "win/clock.h"

namespace client_test {
namespace {

using testing_peer::PumpBriefly;
using testing_peer::PumpUntil;

// No terminating NUL is copied, so the wire expectations hold only the characters.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

struct SenderCase {
    const char* log;
    std::function<int(CQuelixClient&)> call;
    Bytes wire;
};

// Worked encodings: 300 goes out as 2C 01, little-endian; -1 as four FF bytes; the rectangle as
// four little-endian 16-bit values (110 = 6E 00); and "operator1234" is cut to ten characters,
// followed by "pw" and eight zero bytes.
std::vector<SenderCase> Senders() {
    return {
        {"Req Parmeters", [](CQuelixClient& c) { return c.ReqParameters(); }, {0xA0, 0, 0, 0, 0}},
        {"Set Idle Timeout", [](CQuelixClient& c) { return c.SetIdleTimeout(300); }, {0x31, 0x2C, 0x01}},
        {"Req Auth ...", [](CQuelixClient& c) { return c.ReqAuth("operator1234", "pw"); },
         Cat({{0x32}, Text("operator12"), Text("pw"), Bytes(8, 0)})},
        {"Set VC Begin", [](CQuelixClient& c) { return c.SetVCBegin(1); }, {0x60, 1, 0, 0, 0}},
        {"Set VC End", [](CQuelixClient& c) { return c.SetVCEnd(-1); }, {0x50, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Set Video Source", [](CQuelixClient& c) { return c.SetVideoSource(2); }, {0x70, 2}},
        {"Set Quality Level", [](CQuelixClient& c) { return c.SetQualityLevel(9); }, {0x81, 9}},
        {"Set Focus Level", [](CQuelixClient& c) { return c.SetFocusLevel(3); }, {0x83, 3}},
        {"Set Quality BOX - Enable", [](CQuelixClient& c) { return c.SetQBOXEnable(CRect(10, 20, 110, 220)); },
         {0x80, 0x01, 0x0A, 0x00, 0x14, 0x00, 0x6E, 0x00, 0xDC, 0x00}},
        {"Set Quality Box - Disable", [](CQuelixClient& c) { return c.SetQBOXDisable(); },
         Cat({{0x80, 0x00}, Bytes(8, 0)})},
        {"Set QBOX Ambient", [](CQuelixClient& c) { return c.SetQBOXAmbient(5); }, {0x82, 5}},
        {"Select Camera - using VTX",
         [](CQuelixClient& c) { return c.SelectCameraVtx("10.0.0.7", 8839, 1); },
         Cat({{0x20}, Text("10.0.0.7"), Bytes(24, 0), {0x87, 0x22, 0x01}})},
        {"Select Camera - using VTX",
         [](CQuelixClient& c) { return c.SelectCameraVtx(std::string(40, 'c').c_str(), 1, 0); },
         Cat({{0x20}, Bytes(32, 'c'), {0x01, 0x00, 0x00}})},
        {"Set PTZ",
         [](CQuelixClient& c) {
             // The camera cases before this one show the address padded with zeros to 32 bytes and
             // a 40-character address cut to 32; port 8839 = 0x2287 goes out as 87 22. `SetPTZ`'s
             // result is not used, so the lambda returns 0.
             c.SetPTZ(4, 1, 2, 3, 4);
             return 0;
         },
         {0x90, 4, 1, 2, 3, 4}},
        {"Set PTZ",
         [](CQuelixClient& c) {
             // The two-argument form sends only the command, the first value and one more value:
             // 90 07 09.
             c.SetPTZ(7, 9);
             return 0;
         },
         {0x90, 7, 9}},
    };
}

// While not connected, every sender but `SetPTZ` answers -1, and none of them logs anything.
TEST_F(ClientTest, SendersWhileNotConnectedDoNothing) {
    for (const SenderCase& c : Senders()) {
        SCOPED_TRACE(c.log);
        const int result = c.call(*client_);
        // The `SetPTZ` lambdas always return 0, so their result says nothing about the client.
        if (std::string(c.log) != "Set PTZ") {
            EXPECT_EQ(result, -1);
        }
    }
    EXPECT_EQ(client_->ReqOneFrame(2), -1);
    EXPECT_TRUE(logs_.empty());
}

// Records are cleared on each pass, so exactly one log text is expected per sender. The final
// empty read shows that no sender put more bytes on the wire than its case lists.
TEST_F(ClientTest, SendersPutTheirRequestOnTheWireAndLogIt) {
    ConnectToServer();
    for (const SenderCase& c : Senders()) {
        SCOPED_TRACE(c.log);
        ClearRecords();
        EXPECT_EQ(c.call(*client_), 0);
        EXPECT_EQ(server_.Receive(c.wire.size()), c.wire);
        EXPECT_EQ(logs_, (std::vector<std::string>{c.log}));
    }
    EXPECT_TRUE(server_.ReceiveAvailable().empty());
}

// The unknown type fails in encoding, which logs its own text and returns false.
TEST_F(ClientTest, FailedSendsAreLoggedAndCreditNothing) {
    ConnectToServer();
    ReqMsg unknown = {};
    unknown.nType = 0x99;
    ClearRecords();
    EXPECT_FALSE(client_->SendMsg(unknown));
    EXPECT_EQ(logs_, (std::vector<std::string>{"ReqMsg Encoding error"}));

    // The socket is closed behind the client's back, so the client still behaves as connected
    // while every send fails.
    closesocket(client_->m_hSocket);  // every send on the handle now fails
    ClearRecords();
    EXPECT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(client_->m_nReqFrames, 0u) << "a request that was not sent is not credited";
    EXPECT_EQ(client_->SetVideoSource(1), 0);
    // The first failure text comes from `ReqOneFrame`, which returns 0 and logs nothing else. The
    // second comes from `SetVideoSource`, which still returns 0 and then logs its own name.
    EXPECT_EQ(logs_, (std::vector<std::string>{"SendMsg failed.", "SendMsg failed.", "Set Video Source"}));
    EXPECT_TRUE(ServerReceived().empty());
}

// `SetVCFactor` sends the begin value (0x60) or the end value (0x50) only when it differs from the
// last value remembered; (0, 0) equals the reset values, so nothing goes out.
TEST_F(ClientTest, SetVCFactorSendsOnlyChangedValues) {
    // The process's last values as at start, whatever ran before.
    CQuelixClient::s_nLastVCBegin = 0;
    CQuelixClient::s_nLastVCEnd = 0;
    ConnectToServer();
    client_->SetVCFactor(0, 0);
    EXPECT_TRUE(ServerReceived().empty());
    client_->SetVCFactor(5, 0);
    EXPECT_EQ(ServerReceived(), (Bytes{0x60, 5, 0, 0, 0}));
    client_->SetVCFactor(5, 0);
    EXPECT_TRUE(ServerReceived().empty());
    client_->SetVCFactor(5, 7);
    EXPECT_EQ(ServerReceived(), (Bytes{0x50, 7, 0, 0, 0}));

    // Another client repeating (5, 7) leaves the shared values as they are. The disconnected call
    // then records 6 as the last begin value without sending it, so the same call after
    // reconnecting sends nothing.
    CQuelixClient other;  // the last values are the process's, not the client's
    other.SetVCFactor(5, 7);
    client_->Disconnect();
    client_->SetVCFactor(6, 7);  // not connected: remembered, not sent later
    ConnectToServer();
    client_->SetVCFactor(6, 7);
    EXPECT_TRUE(ServerReceived().empty());
}

// With 13 requests credited against 10 responses received, three are outstanding, which equals the
// window of 3, so the request is refused. The two texts left are the connection's, because records
// are not cleared after `ConnectToServer`.
TEST_F(ClientTest, RequestWindowFullAnswersMinusThreeWithoutALog) {
    ConnectToServer();
    client_->m_nRecvMsgs = 10;
    client_->m_nWindow = 3;
    client_->m_nReqFrames = 13;
    EXPECT_EQ(client_->ReqOneFrame(2), -3);
    EXPECT_TRUE(logs_.size() == 2) << "only the connection's texts";
    EXPECT_TRUE(ServerReceived().empty());

    ASSERT_TRUE(server_.Send(Response(RES_NO_VIDEO_INPUT, Bytes{})));
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_MSG_READY) >= 1; }));
    ResMsg msg;
    BYTE data[16];
    // A header-only response reads as 0 and still counts as received, so 14 − 11 = 3 − 1
    // outstanding, which leaves room for one more request.
    ASSERT_EQ(client_->ReadFrame(&msg, data, sizeof data), 0);
    EXPECT_EQ(client_->m_nRecvMsgs, 11u);
    EXPECT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(server_.Receive(2), (Bytes{0x30, 0x02}));
    EXPECT_EQ(client_->m_nReqFrames, 14u);
}

TEST_F(ClientTest, LowWaterMarkAndQueuedResponsesHoldRequestsBack) {
    ConnectToServer();
    client_->m_nWindow = 100;
    // 8 + 393,209 bytes leave 131,071 free: one byte below the mark.
    ServerSend(Response(RES_FRAME, 393209, 393209));
    ASSERT_TRUE(WaitBuffered(393217));
    ASSERT_EQ(client_->m_pStreamBuf->GetFree(), LO_WATER_MARK - 1);
    ClearRecords();
    // Below the low-water mark, `ReqOneFrame` answers -2 with a log and sends nothing.
    EXPECT_EQ(client_->ReqOneFrame(2), -2);
    EXPECT_EQ(logs_, (std::vector<std::string>{"Ignore ReqOneFrame because of reaching LO_WATER_MARK"}));
    EXPECT_TRUE(ServerReceived().empty());
    std::vector<BYTE> big(MAX_RECV_SIZE * 4);
    ResMsg msg;
    ASSERT_EQ(client_->ReadFrame(&msg, big.data(), static_cast<UINT>(big.size())), 393209);

    const Bytes four = Cat({Response(RES_FRAME, Bytes(20, 1)), Response(RES_SERVER_FULL, Bytes{}),
                            Response(RES_FRAME, Bytes(30, 2)), Response(RES_AUTH_REQUIRED, Bytes{})});
    ServerSend(four);
    ASSERT_TRUE(WaitBuffered(static_cast<int32_t>(four.size())));
    ASSERT_EQ(client_->GetMsgCount(), 4);
    // With four whole responses waiting, the call returns 0 but neither sends nor credits; once
    // one is read, three remain and the request goes out.
    EXPECT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_TRUE(ServerReceived().empty()) << "more than three responses wait: nothing sent";
    EXPECT_EQ(client_->m_nReqFrames, 0u);
    ASSERT_EQ(client_->ReadFrame(&msg, big.data(), static_cast<UINT>(big.size())), 20);
    EXPECT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(ServerReceived(), (Bytes{0x30, 0x02})) << "three: sent";
    EXPECT_EQ(client_->m_nReqFrames, 1u);
}

// Without `Init` there is no ring: the counter, ready check, reader and requester all refuse.
// Across the four calls only one log text appears. `m_hNotifyWnd` is set by hand because `Init` is
// not called.
TEST_F(ClientTest, WithoutARingNothingIsCountedOrRequested) {
    CQuelixClient bare;  // never given Init, so it has no ring
    ASSERT_TRUE(bare.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(owner_), 0));
    bare.m_hNotifyWnd = owner_;
    ASSERT_TRUE(bare.Connect("127.0.0.1", server_.Port()));
    ASSERT_TRUE(PumpUntil([&] { return bare.IsConnected(); }));
    ASSERT_TRUE(server_.Accept());
    ClearRecords();
    EXPECT_EQ(bare.GetMsgCount(), -1);
    EXPECT_FALSE(bare.IsMsgReady());
    ResMsg msg;
    BYTE data[8];
    EXPECT_EQ(bare.ReadFrame(&msg, data, sizeof data), -1);
    EXPECT_EQ(bare.ReqOneFrame(2), -1);
    EXPECT_EQ(logs_, (std::vector<std::string>{"May be wrong in stream buffer"}));
    EXPECT_TRUE(ServerReceived().empty());
}

// The 70,008-byte frame plus the first four bytes of the next header make 70,012. Only the whole
// frame is counted, and the peek shows that counting moved and changed no byte.
TEST_F(ClientTest, GetMsgCountOverASplitHeaderLeavesTheRingAlone) {
    ConnectToServer();
    const Bytes frame = Response(RES_FRAME, 70000, 70000, 0x33);
    const Bytes half_header = {0x12, RES_FRAME, 0x22, 0x00};
    ServerSend(Cat({frame, half_header}));
    ASSERT_TRUE(WaitBuffered(70012));
    EXPECT_EQ(client_->GetMsgCount(), 1);
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 70012);
    Bytes front(70012);
    ASSERT_EQ(client_->m_pStreamBuf->Peek(front.data(), 70012), 70012);
    EXPECT_EQ(front, Cat({frame, half_header}));
    EXPECT_TRUE(client_->IsMsgReady());
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_MSG_READY) >= 1; }));
    // The ready notice carries the client's own address in `lParam`.
    EXPECT_EQ(notices_.back().lParam, reinterpret_cast<LPARAM>(client_.get()));
}

// A header declaring -1 bytes, followed by 30 more, gives 8 + 30 = 38 bytes counted in `m_nBytes`.
// The ring ends up empty and no ready notice is sent.
TEST_F(ClientTest, NegativeLengthClearsTheRing) {
    ConnectToServer();
    ServerSend(Cat({Response(RES_FRAME, -1, 0), Bytes(30, 0x44)}));
    ASSERT_TRUE(PumpUntil([&] { return client_->m_bConnected && client_->m_nBytes == 38; }));
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 0) << "the read's own check dropped everything";
    EXPECT_EQ(CountNotices(WM_CLIENT_MSG_READY), 0);

    // A 12-byte response with a -1 length written straight into the ring shows that `IsMsgReady`
    // also empties it.
    client_->m_pStreamBuf->Write(Response(RES_FRAME, -1, 4).data(), 12);
    EXPECT_FALSE(client_->IsMsgReady());
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 0);
}

// `size` is the buffer handed to `ReadFrame`, `result` its expected answer, and `logs` the exact
// texts that call must leave.
struct ReadCase {
    const char* name;
    Bytes response;
    UINT size;
    int result;
    std::vector<std::string> logs;
};

// The parameters body places the quality at byte 0, the overlay flags at byte 25 and the caption
// at byte 27. The header version 0x12 is expected to read back as major 1, minor 2.
TEST_F(ClientTest, ReadFrameByTypeKeepsTheStreamInStep) {
    ConnectToServer();
    Bytes params_body(156, 0);
    params_body[0] = 6;
    params_body[25] = 5;
    std::memcpy(&params_body[27], "Lobby", 5);
    Bytes long_params = params_body;
    long_params.resize(2000, 0x66);
    // 17 bytes, so a frame read into a 64-byte buffer returns 17.
    const Bytes frame_body = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9};

    const std::vector<ReadCase> cases = {
        {"frame", Response(RES_FRAME, frame_body), 64, 17, {}},
        {"empty frame", Response(RES_FRAME, Bytes{}), 64, 0, {}},
        {"header-only type", Response(RES_SERVER_FULL, Bytes{}), 64, 0, {}},
        {"header-only type with a body", Response(RES_NO_PTZ_RIGHT, Bytes(5, 9)), 64, 0, {}},
        {"parameters", Response(RES_PARAMETERS, params_body), 156, 0, {}},
        {"parameters longer than the local buffer", Response(RES_PARAMETERS, long_params), 4096, 0, {}},
        {"longer than the buffer", Response(RES_FRAME, 131073, 131073), 131072, -1,
         {"ReadFrame Error - 131073 larger than allocated buffer(131072)"}},
        {"unknown type", Response(0x77, Bytes(12, 3)), 64, -1, {"Invalid Response Frame ID"}},
    };
    // The marker reads back whole after every case, including those that return -1, so a refused
    // or oversized response is still skipped in full. Likewise, the 2,000-byte parameters body is
    // skipped beyond what the parameters hold.
    const Bytes marker_frame = Response(RES_FRAME, Bytes{0xC0, 0xFF, 0xEE});
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each response is followed by a small frame that must come out whole afterwards.
        const Bytes both = Cat({c.response, marker_frame});
        ServerSend(both);
        ASSERT_TRUE(WaitBuffered(static_cast<int32_t>(both.size())));
        ClearRecords();
        const uint32_t recv_before = client_->m_nRecvMsgs;
        const int32_t frames_before = client_->m_nFrames;
        ResMsg msg;
        std::memset(&msg, 0, sizeof msg);
        std::vector<BYTE> data(c.size, 0xAB);
        ASSERT_EQ(client_->ReadFrame(&msg, data.data(), c.size), c.result);
        EXPECT_EQ(logs_, c.logs);
        // `nType` is filled in even when the read fails.
        EXPECT_EQ(msg.header.nType, c.response[1]);
        const bool counted = c.result >= 0;
        // Every read that does not fail counts as a received message, while `m_nFrames` counts
        // frame-type responses only.
        EXPECT_EQ(client_->m_nRecvMsgs, recv_before + (counted ? 1 : 0));
        const bool is_frame = counted && c.response[1] == RES_FRAME;
        EXPECT_EQ(client_->m_nFrames, frames_before + (is_frame ? 1 : 0));
        if (c.result > 0) {
            EXPECT_EQ(Bytes(data.begin(), data.begin() + c.result), frame_body);
        }
        if (c.response[1] == RES_PARAMETERS) {
            EXPECT_EQ(msg.header.nMajorVersion, 1);
            EXPECT_EQ(msg.header.nMinorVersion, 2);
            EXPECT_EQ(msg.params.nQualityLevel, 6);
            EXPECT_EQ(msg.params.nOverlayFlags, 5);
            EXPECT_STREQ(msg.params.szCaption, "Lobby");
            EXPECT_EQ(data[0], 0xAB) << "the data buffer is not touched";
        }
        ASSERT_EQ(client_->ReadFrame(&msg, data.data(), c.size), 3) << "the next response is read in step";
        EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), (Bytes{0xC0, 0xFF, 0xEE}));
        EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 0);
    }
}

// The argument checks come first and log; an empty ring or a response still one byte short then
// answers -1 silently and leaves the ring as it was.
TEST_F(ClientTest, ReadFrameRefusesMissingBuffersAndIncompleteResponses) {
    ResMsg msg;
    BYTE data[8];
    EXPECT_EQ(client_->ReadFrame(&msg, data, 0), -1);
    EXPECT_EQ(client_->ReadFrame(nullptr, data, 8), -1);
    EXPECT_EQ(client_->ReadFrame(&msg, nullptr, 8), -1);
    EXPECT_EQ(logs_, std::vector<std::string>(3, "ReadFrame Error - ptr is null or size is 0"));
    ClearRecords();
    EXPECT_EQ(client_->ReadFrame(&msg, data, 8), -1);
    const Bytes partial = Response(RES_FRAME, 10, 9);
    client_->m_pStreamBuf->Write(partial.data(), static_cast<int32_t>(partial.size()));
    EXPECT_EQ(client_->ReadFrame(&msg, data, 8), -1);
    EXPECT_TRUE(logs_.empty());
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), static_cast<int32_t>(partial.size()));
}

// Worked rates: 10 frames over 3000 ms is 3.33, reported as 4, and 100,000 bytes over 3 s is
// 33,333.3, reported as 33,334. A rate of 4 frames per second gives a window of 5.
TEST_F(ClientTest, UpdateRatesOnTheManualClock) {
    int fps = -1, bps = -1;
    client_->m_nFrames = 10;
    client_->m_nBytes = 100000;
    qplatform::AdvanceClock(3000);
    client_->UpdateRates(&fps, &bps);
    EXPECT_EQ(fps, 4);
    EXPECT_EQ(bps, 33334);
    EXPECT_EQ(client_->m_nWindow, 5);
    EXPECT_EQ(client_->m_nFrames, 0);
    EXPECT_EQ(client_->m_nBytes, 0);

    client_->m_nFrames = 7;
    client_->m_nBytes = 900;
    qplatform::AdvanceClock(999);
    // After less than a second both rates are 0, the window drops to `MIN_FRAME_WINDOW`, and the
    // counters keep accumulating.
    client_->UpdateRates(&fps, &bps);
    EXPECT_EQ(fps, 0);
    EXPECT_EQ(bps, 0);
    EXPECT_EQ(client_->m_nWindow, MIN_FRAME_WINDOW);
    EXPECT_EQ(client_->m_nFrames, 7) << "kept for the next call";
    EXPECT_EQ(client_->m_nBytes, 900);

    qplatform::AdvanceClock(2000);
    // A null frame-rate pointer is accepted; 900 bytes give 450 per second.
    client_->UpdateRates(nullptr, &bps);
    EXPECT_EQ(bps, 450);
    EXPECT_EQ(client_->m_nWindow, 5) << "7 frames in 2 s: 4 per second";
}

}  // namespace
}  // namespace client_test
