// The intake when the ring cannot take what waits in the socket: it waits for the owner
// instead of spinning, a response that fits completes once there is room, and one that can
// never fit ends the connection.
#include <string>
#include <vector>

#include "client_fixture.h"
#include "win/clock.h"
#include "winsock/socket_seam.h"

namespace client_test {
namespace {

using testing_peer::PumpBriefly;
using testing_peer::PumpUntil;

int CountPrefix(const std::vector<std::string>& logs, const std::string& prefix) {
    int n = 0;
    for (const std::string& s : logs) n += s.rfind(prefix, 0) == 0;
    return n;
}

struct Taken {
    int result;
    ResMsg msg;
    Bytes data;
};

class IntakeTest : public ClientTest {
protected:
    // The owner as the view is: it takes one response whenever one is whole.
    bool PumpTaking(const std::function<bool()>& done, int timeout_ms = 10000) {
        return PumpUntil(
            [&] {
                if (client_->IsMsgReady()) {
                    Taken t{0, {}, Bytes(MAX_RECV_SIZE)};
                    t.result = client_->ReadFrame(&t.msg, t.data.data(), MAX_RECV_SIZE);
                    t.data.resize(t.result > 0 ? static_cast<size_t>(t.result) : 0);
                    taken_.push_back(std::move(t));
                }
                return done();
            },
            timeout_ms);
    }
    std::vector<Taken> taken_;
};

TEST_F(IntakeTest, WholeResponsesFillingTheRingHoldTheBytesInTheSocketUntilTheOwnerTakesOne) {
    ConnectToServer();
    // One whole response leaves 1,000 bytes free, and exactly 1,000 wait in the socket.
    const int32_t fill = STREAM_BUF_SIZE - 1000;
    const Bytes whole = Response(RES_FRAME, fill - 8, static_cast<size_t>(fill - 8), 0x42);
    ASSERT_EQ(client_->m_pStreamBuf->Write(whole.data(), fill), fill);
    ClearRecords();
    const Bytes next = Response(RES_FRAME, Bytes(992, 0x77));
    ASSERT_TRUE(server_.Send(next));
    ASSERT_TRUE(PumpUntil([&] { return HasLog("Buffer Overflow Condition 1 : free 1000, recv 1000"); }));
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), fill);
    EXPECT_EQ(client_->m_nBytes, 0);
    EXPECT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_MSG_READY) >= 1; })) << "the owner is told";

    PumpBriefly(200);  // the client waits for its owner: nothing is read, nothing repeats
    EXPECT_EQ(CountPrefix(logs_, "Buffer Overflow Condition 1"), 1);
    EXPECT_EQ(client_->m_nBytes, 0);

    std::vector<BYTE> big(static_cast<size_t>(fill));
    ResMsg msg;
    ASSERT_EQ(client_->ReadFrame(&msg, big.data(), static_cast<UINT>(big.size())), fill - 8);
    ASSERT_TRUE(WaitBuffered(1000));
    EXPECT_EQ(client_->m_nBytes, 1000);
    ASSERT_EQ(client_->ReadFrame(&msg, big.data(), static_cast<UINT>(big.size())), 992);
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 992), Bytes(992, 0x77));
}

// A receive straight into the ring needs more room than any receive brings: with exactly
// MAX_RECV_SIZE free, a full receive would be refused by the ring and lost.
TEST_F(IntakeTest, WithExactlyOneReceiveOfRoomFreeNoByteIsLost) {
    namespace ws = qplatform::winsock;
    static ws::SocketSeam bsd;
    static SOCKET socket;
    static Bytes waiting;  // what the client's socket holds, each receive as full as asked
    static size_t taken;
    bsd = ws::Sockets();
    struct Restore {
        ~Restore() { ws::SetSocketSeam(bsd); }
    } restore;
    ConnectToServer();
    socket = client_->m_hSocket;
    ws::SocketSeam full = bsd;
    full.ReceiveBytes = [](uintptr_t handle, void* buf, int len, bool peek, int* received) {
        if (handle != socket) return bsd.ReceiveBytes(handle, buf, len, peek, received);
        const int n = static_cast<int>(std::min(waiting.size() - taken, static_cast<size_t>(len)));
        if (n == 0) return WSAEWOULDBLOCK;
        std::memcpy(buf, waiting.data() + taken, static_cast<size_t>(n));
        if (!peek) taken += static_cast<size_t>(n);
        *received = n;
        return 0;
    };
    ws::SetSocketSeam(full);

    const int32_t used = STREAM_BUF_SIZE - MAX_RECV_SIZE;
    const Bytes first = Response(RES_FRAME, used - 8, static_cast<size_t>(used - 8), 0x42);
    ASSERT_EQ(client_->m_pStreamBuf->Write(first.data(), used), used);
    ASSERT_EQ(client_->m_pStreamBuf->GetFree(), MAX_RECV_SIZE);
    Bytes body(MAX_RECV_SIZE + 100 - 8);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    waiting = Response(RES_FRAME, body);
    taken = 0;
    ClearRecords();

    std::vector<Bytes> bodies;
    Bytes buffer(static_cast<size_t>(used));
    for (int round = 0; round < 10 && bodies.size() < 2; ++round) {
        ::SendMessageA(client_->m_hWnd, WM_CLIENT_SOCKET, socket, MAKELPARAM(FD_READ, 0));
        ResMsg msg;
        for (int n; (n = client_->ReadFrame(&msg, buffer.data(), static_cast<UINT>(buffer.size()))) >= 0;)
            bodies.emplace_back(buffer.begin(), buffer.begin() + n);
    }
    EXPECT_FALSE(HasLog("Buffer Overflow Condition 2"));
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], Bytes(first.begin() + 8, first.end()));
    EXPECT_EQ(bodies[1], body);
    EXPECT_EQ(client_->m_nBytes, static_cast<int32_t>(waiting.size()));
}

TEST_F(IntakeTest, AResponseLongerThanTheRingEndsTheConnectionAndTheClientConnectsAgain) {
    ConnectToServer();
    ClearRecords();
    // 0x7FFF8 body bytes make 8 + 524,280 = 524,288: the ring holds one byte less.
    const Bytes huge = Response(RES_FRAME, 0x7FFF8, 0x7FFF8, 0x11);
    size_t done = 0;
    ASSERT_TRUE(PumpUntil([&] {
        done += server_.SendSome(huge.data() + done, huge.size() - done);
        return CountNotices(WM_CLIENT_CLOSED) >= 1;
    }));
    EXPECT_TRUE(HasLog("Response too large for the stream buffer : 524280"));
    EXPECT_TRUE(HasLog("Connection closed from server"));
    EXPECT_EQ(CountPrefix(logs_, "Buffer Overflow Condition 1"), 0);
    // The connection delivered no whole response: the new attempt follows the first pause.
    EXPECT_EQ(client_->m_hSocket, INVALID_SOCKET);
    qplatform::AdvanceClock(RECONNECT_FIRST_MS);
    ASSERT_TRUE(PumpUntil([&] { return client_->m_hSocket != INVALID_SOCKET; }));
    ASSERT_TRUE(server_.Accept());  // the client's new attempt
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) >= 1 && client_->IsConnected(); }));

    // The new connection carries frames as usual.
    ASSERT_TRUE(server_.Send(Response(RES_FRAME, Bytes{1, 2, 3})));
    ASSERT_TRUE(PumpTaking([&] { return !taken_.empty(); }));
    EXPECT_EQ(taken_[0].data, (Bytes{1, 2, 3}));
}

TEST_F(IntakeTest, ALargeFrameThenAnotherBothCompleteAsTheOwnerTakesThem) {
    ConnectToServer();
    client_->m_nWindow = 100;
    ClearRecords();
    // 520,008 bytes of the first response and 100,008 of the second: the second cannot
    // follow into the ring before the first is taken, and the first is not whole at first.
    const Bytes first = Response(RES_FRAME, 520000, 520000, 0x21);
    Bytes second_body(100000);
    for (size_t i = 0; i < second_body.size(); ++i) second_body[i] = static_cast<uint8_t>(i * 13 + (i >> 8));
    const Bytes both = Cat({first, Response(RES_FRAME, second_body)});
    size_t done = 0;
    ASSERT_TRUE(PumpTaking([&] {
        done += server_.SendSome(both.data() + done, both.size() - done);
        return taken_.size() == 2;
    }));
    // The first is more than the owner's buffer: refused with its text, its body dropped.
    EXPECT_EQ(taken_[0].result, -1);
    EXPECT_TRUE(HasLog("ReadFrame Error - 520000 larger than allocated buffer(131072)"));
    EXPECT_EQ(taken_[1].result, 100000);
    EXPECT_EQ(taken_[1].data, second_body);
    EXPECT_EQ(client_->m_nBytes, static_cast<int32_t>(both.size()));
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 0);
    EXPECT_LE(CountPrefix(logs_, "Buffer Overflow Condition 1"), 1);
    EXPECT_TRUE(client_->IsConnected());
}

TEST_F(IntakeTest, RequestsNeverAnsweredAreWrittenOffAfterThreeSecondsWithoutAResponse) {
    ConnectToServer();
    client_->m_nWindow = 3;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(server_.Receive(6), (Bytes{0x30, 2, 0x30, 2, 0x30, 2}));  // a server that answers none
    ClearRecords();
    EXPECT_EQ(client_->ReqOneFrame(2), -3);
    qplatform::AdvanceClock(2000);
    // One answer arrives late: the silence starts again from it.
    ASSERT_TRUE(server_.Send(Response(RES_FRAME, Bytes{7})));
    ASSERT_TRUE(PumpTaking([&] { return taken_.size() == 1; }));
    EXPECT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(server_.Receive(2), (Bytes{0x30, 2}));
    qplatform::AdvanceClock(2999);
    EXPECT_EQ(client_->ReqOneFrame(2), -3);
    EXPECT_TRUE(logs_.empty());

    qplatform::AdvanceClock(1);
    EXPECT_EQ(client_->ReqOneFrame(2), 0);
    EXPECT_EQ(server_.Receive(2), (Bytes{0x30, 2}));
    EXPECT_EQ(logs_, (std::vector<std::string>{"No response for 3000 ms : 3 requests written off"}));
    EXPECT_EQ(client_->m_nReqFrames, client_->m_nRecvMsgs + 1);
}

}  // namespace
}  // namespace client_test
