/*
 * Tests the client's connection: connecting, logging and notifying its owner, host and port
 * arguments, error texts, reconnection after closes and refusals with their pauses, disconnecting,
 * and the sink and thread notification routes. The tests use the fixture's client_, its
 * LoopbackServer server_, and the recorded logs_ and notices_ that ClearRecords empties;
 * ConnectToServer leaves a client the server has accepted. Pause lengths are checked with
 * qplatform::AdvanceClock, one millisecond short and then the last one. Several tests install a
 * spying or failing copy of the socket seam and must put the default back, some through a Restore
 * object whose destructor runs however the test ends.
 */
#include <string>
#include <vector>

#include "client_fixture.h"
#include "desktop/desktop.h"
#include "desktop/headless/headless_desktop.h"
#include "win/clock.h"
#include "win/loop_seam.h"
#include "winsock/socket_seam.h"

namespace client_test {
namespace {

using testing_peer::PumpBriefly;
using testing_peer::PumpUntil;

// A successful connect logs two lines and posts one WM_CLIENT_CONNECTED, with wParam 0 and the
// client in lParam. A second Connect while connected fails, logs "Already Connected ..", and keeps
// the same socket.
TEST_F(ClientTest, ConnectsLogsAndTellsTheOwner) {
    EXPECT_TRUE(qplatform::GetHeadlessDesktop().Shown().empty()) << "Windows Sockets 2.2 needs no warning";
    ConnectToServer();
    const std::string connected = "Connected to 127.0.0.1:" + std::to_string(server_.Port());
    EXPECT_EQ(logs_, (std::vector<std::string>{"OnConnect .. OK", connected}));
    ASSERT_EQ(CountNotices(WM_CLIENT_CONNECTED), 1);
    EXPECT_EQ(notices_[0].wParam, 0u);
    EXPECT_EQ(notices_[0].lParam, reinterpret_cast<LPARAM>(client_.get()));
    EXPECT_STREQ(client_->GetHost(), "127.0.0.1");
    EXPECT_EQ(client_->GetPort(), server_.Port());

    ClearRecords();
    const SOCKET s = client_->m_hSocket;
    EXPECT_FALSE(client_->Connect("127.0.0.1", server_.Port()));
    EXPECT_EQ(logs_, (std::vector<std::string>{"Already Connected .."}));
    EXPECT_EQ(client_->m_hSocket, s);
}

// Each request goes out at once: the connection's socket has the no-delay option, set before connecting.
TEST_F(ClientTest, TheConnectionSendsWithoutDelay) {
    namespace ws = qplatform::winsock;
    // These are statics because the lambdas below capture nothing, yet they must reach the default
    // seam and the call record.
    static ws::SocketSeam bsd;
    static std::vector<std::pair<uintptr_t, bool>> calls;
    bsd = ws::Sockets();
    calls.clear();
    ws::SocketSeam spy = bsd;
    spy.SetNoDelay = [](uintptr_t handle, bool on) {
        calls.emplace_back(handle, on);
        return bsd.SetNoDelay(handle, on);
    };
    spy.ConnectSocket = [](uintptr_t handle, uint32_t address, uint16_t port) {
        calls.emplace_back(0, false);  // marks when the connection starts
        return bsd.ConnectSocket(handle, address, port);
    };
    ws::SetSocketSeam(spy);
    ConnectToServer();
    // The default is installed again before any check, so a failed expectation cannot leave the
    // spy in place.
    ws::SetSocketSeam(bsd);
    // Exactly one SetNoDelay(true), on the client's own socket, and it comes before the connect
    // marker.
    const std::vector<std::pair<uintptr_t, bool>> expected{{static_cast<uintptr_t>(client_->m_hSocket), true},
                                                           {0, false}};
    EXPECT_EQ(calls, expected);
}

// With nothing stored, Connect(nullptr, 0) fails without a log. A name is stored as its first
// resolved address and dotted text as given. Port 0 keeps the stored port, and a later
// Connect(nullptr, 0) reuses both host and port.
TEST_F(ClientTest, HostAndPortArguments) {
    EXPECT_FALSE(client_->Connect(nullptr, 0)) << "no host stored yet";
    EXPECT_TRUE(logs_.empty());

    ASSERT_TRUE(client_->Connect("localhost", server_.Port()));
    EXPECT_STREQ(client_->GetHost(), "127.0.0.1") << "names are resolved to their first address";
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) == 1; }));
    ASSERT_TRUE(server_.Accept());
    client_->Disconnect();

    ASSERT_TRUE(client_->Connect("127.1", 0));
    EXPECT_STREQ(client_->GetHost(), "127.1") << "digits and dots are used unchanged";
    EXPECT_EQ(client_->GetPort(), server_.Port()) << "port 0 keeps the stored port";
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) == 2; }));
    ASSERT_TRUE(server_.Accept());
    client_->Disconnect();

    ASSERT_TRUE(client_->Connect(nullptr, 0)) << "the stored host and port";
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) == 3; }));
    EXPECT_TRUE(qplatform::GetHeadlessDesktop().Shown().empty());
}

// An unusable host fails Connect at once and shows one MB_OK box containing the host. The prefix
// is 24 characters, so 24 + 70 + 1 = 95 fit whole, while 24 + 150 is cut to the first 99.
TEST_F(ClientTest, HostsThatCannotBeReachedShowTheHostMessage) {
    const std::string label70(70, 'h');
    const std::string long_name = std::string(150, 'n');
    struct Case {
        std::string host;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"bad host", "Fail to connect Host :: bad host "},
        {label70, "Fail to connect Host :: " + label70 + " "},  // 95 characters: shown whole
        // Longer texts are cut to the message's 100 bytes.
        {long_name, ("Fail to connect Host :: " + long_name).substr(0, 99)},
        {std::string(40, '1'), ("Fail to connect Host :: " + std::string(40, '1') + " ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        qplatform::GetHeadlessDesktop().Clear();
        EXPECT_FALSE(client_->Connect(c.host.c_str(), 8839));
        const auto shown = qplatform::GetHeadlessDesktop().TakeShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.shown);
        // Only the low four bits, the button set, are compared, so icon or other flags may also be
        // present.
        EXPECT_EQ(shown[0].type & 0x0F, static_cast<UINT>(MB_OK));
        EXPECT_EQ(client_->m_hSocket, INVALID_SOCKET);
    }
    EXPECT_STREQ(client_->GetHost(), "") << "a failed host is not stored";
}

// A refusal logs error 10061, the connection failure and the close, posts WM_CLIENT_CLOSED, and
// starts a new socket at once. Each later refusal comes exactly 1000 ms after its own attempt, and
// m_nSocketErrors counts every one, reaching 6 after six refusals.
TEST_F(ClientTest, RefusedPortLogsErrorsAndTriesAgainAtOnce) {
    testing_peer::RefusingPort refusing;
    ASSERT_TRUE(client_->Connect("127.0.0.1", refusing.Port()));
    const SOCKET first = client_->m_hSocket;
    PumpBriefly();
    // Nothing is logged before the clock reaches the second.
    EXPECT_TRUE(logs_.empty()) << "the refusal comes after the system's retries";
    qplatform::AdvanceClock(1000);
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) >= 1; }));
    EXPECT_EQ(client_->m_nSocketErrors, 1);
    ASSERT_GE(logs_.size(), 3u);
    EXPECT_EQ(logs_[0], "Unknown socket error : 10061");
    EXPECT_EQ(logs_[1], "Error - Connection fails");
    EXPECT_EQ(logs_[2], "Connection closed from server");
    EXPECT_EQ(notices_[0].message, WM_CLIENT_CLOSED);
    EXPECT_EQ(notices_[0].lParam, reinterpret_cast<LPARAM>(client_.get()));
    EXPECT_NE(client_->m_hSocket, INVALID_SOCKET) << "a new attempt is under way";
    EXPECT_NE(client_->m_hSocket, first);
    EXPECT_FALSE(client_->IsConnected());
    EXPECT_EQ(CountNotices(WM_CLIENT_CONNECTED), 0);
    PumpBriefly();
    // The new attempt has its own second to wait, so pumping alone posts no second close.
    EXPECT_EQ(CountNotices(WM_CLIENT_CLOSED), 1) << "the next attempt waits for its own refusal";
    qplatform::AdvanceClock(1000);
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == 2; }));
    EXPECT_EQ(client_->m_nSocketErrors, 2);

    // Every refusal is tried again as soon as it comes, a second after its attempt began,
    // however many came before: no pause grows on top of the sockets' second.
    for (int round = 3; round <= 6; ++round) {
        SCOPED_TRACE(round);
        EXPECT_NE(client_->m_hSocket, INVALID_SOCKET) << "the next attempt is under way at once";
        qplatform::AdvanceClock(999);
        PumpBriefly();
        EXPECT_EQ(CountNotices(WM_CLIENT_CLOSED), round - 1) << "the attempt waits for its own refusal";
        qplatform::AdvanceClock(1);
        ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == round; }));
    }
    EXPECT_EQ(client_->m_nSocketErrors, 6);
}

// Connects that fail at once (a network that is not reachable) wait the same growing
// pauses as connections closed unanswered; a refusal that came at once waits out the
// second the sockets otherwise take, and no more.
TEST_F(ClientTest, ConnectsThatFailAtOnceAreMadeAgainAfterPauses) {
    namespace ws = qplatform::winsock;
    // Statics for the capture-less lambdas: the window and message the client selected with, the
    // attempt count, and the error each fake connect reports.
    static ws::SocketSeam bsd;
    static HWND window;
    static UINT message;
    static int attempts;
    static WORD failure;
    bsd = ws::Sockets();
    struct Restore {
        ~Restore() { ws::SetSocketSeam(bsd); }
    } restore;
    ws::SocketSeam failing = bsd;
    // Wraps SelectEvents only to learn where the client wants its notifications, so the fake
    // connect can post there.
    failing.SelectEvents = [](uintptr_t handle, HWND hwnd, UINT msg, long events) {
        window = hwnd;
        message = msg;
        return bsd.SelectEvents(handle, hwnd, msg, events);
    };
    failing.ConnectSocket = [](uintptr_t handle, uint32_t, uint16_t) {
        // A client that tries again at once would spin here: the spy gives up after 20.
        if (++attempts > 20) return WSAENETUNREACH;
        // Posts a failed FD_CONNECT carrying this case's error and reports the connect as pending,
        // the way a real failure arrives later through the window.
        PostMessageA(window, message, handle, MAKELPARAM(FD_CONNECT, failure));
        return WSAEWOULDBLOCK;
    };
    ws::SetSocketSeam(failing);
    struct Case {
        WORD error;
        const char* text;
        std::vector<uint64_t> pauses;
    };
    // An unreachable network waits 1000, 2000 and 4000 ms, then 4000 again, so the growth is
    // capped. A refusal waits 1000 ms every time. With the attempt Connect makes, each case has
    // five failed attempts, hence five more errors.
    const Case cases[] = {
        {WSAENETUNREACH, "Unknown socket error : 10051", {1000, 2000, 4000, 4000}},
        {WSAECONNREFUSED, "Unknown socket error : 10061", {1000, 1000, 1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        failure = c.error;
        attempts = 0;
        ClearRecords();
        const int errors = client_->m_nSocketErrors;
        // Checks that no attempt happens at pause - 1 ms and exactly one happens at pause ms.
        const auto attemptAfter = [&](uint64_t pause) {
            const int before = attempts;
            qplatform::AdvanceClock(pause - 1);
            PumpBriefly();
            EXPECT_EQ(attempts, before) << "still 1 ms of " << pause << " to wait";
            qplatform::AdvanceClock(1);
            PumpBriefly();
            EXPECT_EQ(attempts, before + 1) << "after " << pause;
        };
        ASSERT_TRUE(client_->Connect("127.0.0.1", server_.Port()));
        PumpBriefly();
        // The failure arrives through the posted message, so after Connect returns true one
        // attempt has already been made and failed, and the client is left waiting with no socket.
        EXPECT_EQ(attempts, 1) << "no attempt at once";
        EXPECT_EQ(logs_, (std::vector<std::string>{c.text, "Error - Connection fails", "Connection closed from server"}));
        EXPECT_EQ(CountNotices(WM_CLIENT_CLOSED), 1);
        EXPECT_EQ(client_->m_hSocket, INVALID_SOCKET);
        for (uint64_t pause : c.pauses) attemptAfter(pause);
        EXPECT_EQ(client_->m_nSocketErrors, errors + 5);
    }
}

// A graceful server close clears the per-connection state: pending requests, received count,
// first-request flag and buffered bytes. Because a response was served, the client reconnects at
// once. The window, the byte and frame counts, and the error count survive.
TEST_F(ClientTest, ServerCloseLeadsToClosedThenConnectedWithCountersReset) {
    ConnectToServer();
    ASSERT_EQ(client_->ReqOneFrame(2), 0);
    ASSERT_EQ(client_->m_nReqFrames, 1u);
    ASSERT_EQ(server_.Receive(2).size(), 2u);  // closing with unread bytes would be a reset
    // A response and the start of the next, left unread: dropped with the connection.
    ServerSend(Cat({Response(RES_FRAME, Bytes{}), {1, 2, 3, 4, 5}}));
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_MSG_READY) == 1; }));
    // 13 buffered bytes: an 8-byte response with no data plus the 5 bytes that follow it.
    ASSERT_EQ(client_->m_pStreamBuf->GetUsed(), 13);
    // Values set by hand so the checks below can tell which fields are reset and which are kept.
    client_->m_nRecvMsgs = 4;
    client_->m_bFirstReq = 0;
    client_->m_nWindow = 7;
    client_->m_nBytes = 123;
    client_->m_nFrames = 2;
    ClearRecords();

    server_.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) == 1; }));
    ASSERT_EQ(notices_.size(), 2u);
    EXPECT_EQ(notices_[0].message, WM_CLIENT_CLOSED);
    EXPECT_EQ(notices_[1].message, WM_CLIENT_CONNECTED);
    EXPECT_EQ(logs_.front(), "Connection closed from server");
    EXPECT_EQ(client_->m_nReqFrames, 0u);
    EXPECT_EQ(client_->m_nRecvMsgs, 0u);
    EXPECT_EQ(client_->m_bFirstReq, 1);
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 0);
    EXPECT_EQ(client_->m_nWindow, 7) << "the window, the rate counts and the errors survive";
    EXPECT_EQ(client_->m_nBytes, 123);
    EXPECT_EQ(client_->m_nFrames, 2);
    EXPECT_EQ(client_->m_nSocketErrors, 0) << "a graceful close carries no error";
    ASSERT_TRUE(server_.Accept());
    // A request on the new connection reaches the server as soon as it has accepted.
    EXPECT_EQ(client_->ReqOneFrame(1), 0);
    EXPECT_EQ(server_.Receive(2), (Bytes{0x30, 0x01}));
}

// Events naming another handle (s + 4) are ignored whatever their kind or error. An event the
// client does not handle, FD_WRITE on its own socket, is logged as unknown.
TEST_F(ClientTest, EventsOfAnotherSocketChangeNothing) {
    ConnectToServer();
    ClearRecords();
    const SOCKET s = client_->m_hSocket;
    for (WORD event : {FD_CLOSE, FD_READ, FD_CONNECT}) {
        ::SendMessageA(client_->m_hWnd, WM_CLIENT_SOCKET, s + 4, MAKELPARAM(event, WSAECONNRESET));
    }
    EXPECT_TRUE(logs_.empty());
    EXPECT_TRUE(client_->IsConnected());
    EXPECT_EQ(client_->m_nSocketErrors, 0);

    ::SendMessageA(client_->m_hWnd, WM_CLIENT_SOCKET, s, MAKELPARAM(FD_WRITE, 0));
    EXPECT_EQ(logs_, (std::vector<std::string>{"On Unknown Event from socket"}));
}

// Ten codes have fixed texts. Any other code, including 10037, 10061 and -1, is logged as "Unknown
// socket error : " followed by the number.
TEST_F(ClientTest, SocketErrorCodesAreLoggedByTheirText) {
    const std::vector<std::pair<int, std::string>> cases = {
        {10035, "The socket is marked as nonblocking and the Receive operation would block"},
        {10036, "A blocking Windows Sockets operation is in progress"},
        {10038, "The descriptor is not a socket"},
        {10040, "The datagram was too large to fit into the specified buffer and was truncated"},
        {10050, "The Windows Sockets implementation detected that the network subsystem failed"},
        {10053, "The virtual circuit was aborted due to timeout or other failure"},
        {10054, "The virtual circuit was reset by the remote side"},
        {10055,
         "An operation on a socket could not be performed because the system lacked sufficient buffer space or "
         "because a queue was full"},
        {10057, "The socket is not connected"},
        {10058,
         "The socket has been shut down; it is not possible to call Receive on a socket after ShutDown has been "
         "invoked with nHow set to 0 or 2"},
        {10037, "Unknown socket error : 10037"},
        {10061, "Unknown socket error : 10061"},
        {-1, "Unknown socket error : -1"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        ClearRecords();
        client_->LogSocketError(code);
        EXPECT_EQ(logs_, (std::vector<std::string>{text}));
    }
}

// Each case sends an ending event to the live socket. A nonzero error is logged first; FD_READ and
// FD_CONNECT add their own failure line; every case ends with the close line. The error count
// rises only for a nonzero error, and a new attempt starts at once.
TEST_F(ClientTest, EventsOfTheSocketThatEndTheConnectionReconnectAtOnce) {
    struct Case {
        WORD event;
        WORD error;
        std::vector<std::string> logs;
    };
    const std::vector<Case> cases = {
        {FD_READ, WSAECONNRESET,
         {"The virtual circuit was reset by the remote side", "Socket Read Error", "Connection closed from server"}},
        {FD_CONNECT, WSAETIMEDOUT,
         {"Unknown socket error : 10060", "Error - Connection fails", "Connection closed from server"}},
        {FD_CLOSE, WSAECONNABORTED,
         {"The virtual circuit was aborted due to timeout or other failure", "Connection closed from server"}},
        {FD_CLOSE, 0, {"Connection closed from server"}},
    };
    ConnectToServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "event " << c.event << " error " << c.error);
        // A connection that delivered a response is made again without a pause.
        ServerSend(Response(RES_FRAME, Bytes{}));
        ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_MSG_READY) >= 1; }));
        ClearRecords();
        const SOCKET s = client_->m_hSocket;
        const int errors = client_->m_nSocketErrors;
        ::SendMessageA(client_->m_hWnd, WM_CLIENT_SOCKET, s, MAKELPARAM(c.event, c.error));
        EXPECT_EQ(logs_, c.logs);
        EXPECT_EQ(client_->m_nSocketErrors, errors + (c.error != 0 ? 1 : 0));
        EXPECT_FALSE(client_->IsConnected());
        EXPECT_NE(client_->m_hSocket, s) << "a new attempt is under way";
        EXPECT_NE(client_->m_hSocket, INVALID_SOCKET);
        // The new attempt reaches the real server, which accepts it before the next case.
        ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) == 1; }));
        ASSERT_EQ(notices_.size(), 2u);
        EXPECT_EQ(notices_[0].message, WM_CLIENT_CLOSED);
        ASSERT_TRUE(server_.Accept());
    }
}

// StopListening comes first, so the reconnection that follows the close cannot be accepted. The
// fifty empty frame responses that arrive with the close are discarded: the buffer is empty,
// IsMsgReady is false, and ReadFrame gives -1.
TEST_F(ClientTest, WholeResponsesLeftAtAServerCloseAreDroppedWithTheConnection) {
    ConnectToServer();
    server_.StopListening();
    Bytes fifty;
    for (int i = 0; i < 50; ++i) fifty = Cat({fifty, Response(RES_FRAME, Bytes{})});
    ASSERT_TRUE(server_.Send(fifty));
    server_.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == 1; }));
    EXPECT_FALSE(client_->IsConnected());
    EXPECT_FALSE(client_->IsMsgReady()) << "nothing is left for the owner to take";
    EXPECT_EQ(client_->m_pStreamBuf->GetUsed(), 0);
    ResMsg msg;
    BYTE data[16];
    EXPECT_EQ(client_->ReadFrame(&msg, data, sizeof data), -1);
    EXPECT_GE(CountNotices(WM_CLIENT_MSG_READY), 1) << "they were announced while the connection lived";
}

// The server accepts and closes without a word, or with status responses alone (full,
// refusing the user, without video): each attempt waits longer, up to a cap. A frame or
// the parameters make the next close reconnect at once and start the pauses over.
TEST_F(ClientTest, ConnectionsClosedBeforeServingAreMadeAgainAfterGrowingPauses) {
    // Pauses grow 1000, 2000, 4000 and stay at 4000, and status responses alone leave the pause at
    // the cap. A frame, or parameters even after a status, reconnect at once and start the pauses
    // over at 1000. The owner's Connect during a pause cancels it.
    ConnectToServer();
    // Closes the accepted connection and waits for the closes-th WM_CLIENT_CLOSED, after which no
    // socket is open.
    const auto closedUnanswered = [&](int closes) {
        server_.CloseConnection();
        ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == closes; }));
        EXPECT_EQ(client_->m_hSocket, INVALID_SOCKET) << "no attempt during the pause";
    };
    // One millisecond short there is still no socket and no connection queued at the server. At
    // the full pause a connection arrives, and the server accepts it.
    const auto reconnectsAfter = [&](uint64_t pause) {
        const int connected = CountNotices(WM_CLIENT_CONNECTED);
        qplatform::AdvanceClock(pause - 1);
        PumpBriefly();
        EXPECT_EQ(client_->m_hSocket, INVALID_SOCKET) << "still " << pause << " ms to wait";
        EXPECT_FALSE(server_.Accept(0));
        qplatform::AdvanceClock(1);
        ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) > connected; })) << pause;
        ASSERT_TRUE(server_.Accept());
    };
    int closes = 0;
    for (uint64_t pause : {1000, 2000, 4000, 4000}) {
        closedUnanswered(++closes);
        reconnectsAfter(pause);
    }

    for (uint8_t status : {RES_SERVER_FULL, RES_NO_VIDEO_INPUT, RES_UNAUTHORIZED_IP, RES_CHANNEL_DISABLED,
                           RES_AUTH_REQUIRED, RES_NO_VIDEO_RIGHT, RES_NO_PTZ_RIGHT}) {
        SCOPED_TRACE(static_cast<int>(status));
        const Bytes answer = Response(status, Bytes{});
        // Two 8-byte status responses make 16 buffered bytes; waiting for them ensures both were
        // read before the close.
        ServerSend(Cat({answer, answer}));
        ASSERT_TRUE(WaitBuffered(16));
        closedUnanswered(++closes);
        reconnectsAfter(4000);
    }

    const Bytes frame = Response(RES_FRAME, Bytes{1, 2, 3});
    // Parameters still count as serving when a server-full status comes before them.
    const Bytes params = Response(RES_PARAMETERS, Bytes(CAMERA_PARAMS_SIZE, 0));
    for (const Bytes& serving : {frame, Cat({Response(RES_SERVER_FULL, Bytes{}), params})}) {
        ServerSend(serving);
        ASSERT_TRUE(WaitBuffered(static_cast<int32_t>(serving.size())));
        server_.CloseConnection();
        ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == closes + 1; }));
        ++closes;
        EXPECT_NE(client_->m_hSocket, INVALID_SOCKET) << "a connection that served is made again at once";
        ASSERT_TRUE(PumpUntil([&] { return client_->IsConnected(); }));
        ASSERT_TRUE(server_.Accept());
    }

    closedUnanswered(++closes);
    // The reset shows here: the first unanswered close after serving waits 1000 ms again.
    reconnectsAfter(1000);

    // The owner's own Connect during a pause connects at once, and the pause is dropped.
    closedUnanswered(++closes);
    ASSERT_TRUE(client_->Connect(nullptr, 0));
    ASSERT_TRUE(PumpUntil([&] { return client_->IsConnected(); }));
    ASSERT_TRUE(server_.Accept());
    const SOCKET s = client_->m_hSocket;
    // 2000 ms covers the pause that would have followed the previous close, yet the socket stays
    // the same and nothing reconnects.
    qplatform::AdvanceClock(2000);
    PumpBriefly();
    EXPECT_EQ(client_->m_hSocket, s);
    EXPECT_TRUE(client_->IsConnected());
}

// The owner's Connect during a pause replaces it: while the owner's attempt is still being
// made, the pause's end starts no second one.
TEST_F(ClientTest, TheOwnersConnectEndsAPendingPause) {
    namespace ws = qplatform::winsock;
    static ws::SocketSeam bsd;
    static int attempts;
    bsd = ws::Sockets();
    attempts = 0;
    struct Restore {
        ~Restore() { ws::SetSocketSeam(bsd); }
    } restore;
    ws::SocketSeam counting = bsd;
    counting.ConnectSocket = [](uintptr_t handle, uint32_t address, uint16_t port) {
        ++attempts;
        return bsd.ConnectSocket(handle, address, port);
    };
    ws::SetSocketSeam(counting);
    ConnectToServer();
    server_.CloseConnection();
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == 1; }));
    ASSERT_EQ(client_->m_hSocket, INVALID_SOCKET) << "the pause runs";
    // 900 of the 1000 ms pause pass, so the pause is still pending when the owner connects.
    qplatform::AdvanceClock(900);
    PumpBriefly();

    // A refused port: the attempt stays pending for the sockets' second, past the pause's end.
    testing_peer::RefusingPort refusing;
    ASSERT_TRUE(client_->Connect("127.0.0.1", refusing.Port()));
    const SOCKET owners = client_->m_hSocket;
    const int before = attempts;
    // By now 1100 ms have passed since the close, past the old pause's end, yet only the owner's
    // attempt exists.
    qplatform::AdvanceClock(200);
    PumpBriefly();
    EXPECT_EQ(attempts, before) << "no attempt of the old pause";
    EXPECT_EQ(client_->m_hSocket, owners);
    EXPECT_EQ(CountNotices(WM_CLIENT_CLOSED), 1);
    // 800 more brings the owner's attempt to 1000 ms, when its refusal comes.
    qplatform::AdvanceClock(800);
    ASSERT_TRUE(PumpUntil([&] { return CountNotices(WM_CLIENT_CLOSED) == 2; })) << "the owner's attempt is refused";
    // The immediate retry after that refusal is the one extra attempt.
    EXPECT_EQ(attempts, before + 1) << "and tried again once";
}

// Disconnect while disconnected only logs. While connected it sends REQ_DISCONNECT with 0x00,
// closes the socket, posts no notice, and starts no reconnection. Destroying the client does the
// same.
TEST_F(ClientTest, DisconnectSendsTheRequestAndStaysDisconnected) {
    client_->Disconnect();
    EXPECT_EQ(logs_, (std::vector<std::string>{"Already Disconnected .."}));

    ConnectToServer();
    ASSERT_TRUE(server_.Send(Bytes(120, 0x11)));  // unread bytes are drained
    ClearRecords();
    client_->Disconnect();
    EXPECT_FALSE(client_->IsConnected());
    EXPECT_EQ(client_->m_hSocket, INVALID_SOCKET);
    EXPECT_EQ(logs_, (std::vector<std::string>{"Disconnected by user"}));
    EXPECT_EQ(server_.Receive(2), (Bytes{REQ_DISCONNECT, 0x00}));
    PumpBriefly();
    EXPECT_TRUE(notices_.empty()) << "no closing notification";
    // 50 ms with no connection queued at the server shows that no reconnection was tried.
    EXPECT_FALSE(server_.Accept(50)) << "no reconnection";

    ConnectToServer();
    ClearRecords();
    client_.reset();  // the video control relies on the destructor to disconnect
    EXPECT_EQ(server_.Receive(2), (Bytes{REQ_DISCONNECT, 0x00}));
    EXPECT_EQ(logs_, (std::vector<std::string>{"Disconnected by user"}));
}

// Records sink calls as text in arrival order, with logs prefixed by "log:".
class RecordingSink : public CClientSink {
public:
    void NotifyLog(LPCSTR text) override { events.push_back(std::string("log:") + text); }
    void NotifyConnected() override { events.push_back("connected"); }
    void NotifyClosed() override { events.push_back("closed"); }
    std::vector<std::string> events;
};

// With a sink set, logs, connects and closes go to it and nothing goes to the owner window, not
// even WM_CLIENT_MSG_READY while a response is buffered.
TEST_F(ClientTest, SinkRouteGetsEverythingButResponsesReady) {
    RecordingSink sink;
    // The client ends before the sink goes, however the test ends.
    struct EndClient {
        std::unique_ptr<CQuelixClient>& client;
        ~EndClient() { client.reset(); }
    } endClient{client_};
    client_->SetNotifySink(&sink);
    ASSERT_TRUE(client_->Connect("127.0.0.1", server_.Port()));
    ASSERT_TRUE(PumpUntil([&] { return !sink.events.empty() && sink.events.back() == "connected"; }));
    ASSERT_TRUE(server_.Accept());
    const std::string connected = "log:Connected to 127.0.0.1:" + std::to_string(server_.Port());
    EXPECT_EQ(sink.events, (std::vector<std::string>{"log:OnConnect .. OK", connected, "connected"}));

    ASSERT_TRUE(server_.Send(Response(RES_FRAME, Bytes(10, 1))));
    // 18 bytes: the 8 bytes of a response without data plus 10 bytes of data.
    ASSERT_TRUE(WaitBuffered(18));
    EXPECT_TRUE(client_->IsMsgReady());
    PumpBriefly();
    server_.CloseConnection();
    const size_t before = sink.events.size();
    ASSERT_TRUE(PumpUntil([&] { return sink.events.size() > before && sink.events.back() == "connected"; }));
    EXPECT_TRUE(logs_.empty());
    EXPECT_TRUE(notices_.empty()) << "nothing reaches the owner window, WM_CLIENT_MSG_READY included";
    EXPECT_NE(std::find(sink.events.begin(), sink.events.end(), "closed"), sink.events.end());
}

// After InitForThread, notifications are posted to the thread. Each log posts WM_CLIENT_LOG with
// the client in wParam and its single m_szLogText buffer in lParam; WM_CLIENT_CONNECTED carries 0
// and 0.
TEST_F(ClientTest, ThreadRouteCopiesLogTextsAndPostsToTheThread) {
    CQuelixClient threaded;
    ASSERT_TRUE(threaded.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(owner_), 0));
    ASSERT_TRUE(threaded.InitForThread(GetCurrentThreadId()));
    ASSERT_TRUE(threaded.Connect("127.0.0.1", server_.Port()));
    std::vector<MSG> thread_msgs;
    std::vector<std::string> texts;
    ASSERT_TRUE(PumpUntil([&] {
        MSG msg;
        // An HWND of -1 makes PeekMessage take only messages posted to the thread itself. Each
        // text is copied as its message is taken, because the next log reuses the same buffer.
        while (PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) {
            thread_msgs.push_back(msg);
            if (msg.message == WM_CLIENT_LOG) texts.emplace_back(reinterpret_cast<const char*>(msg.lParam));
        }
        return !thread_msgs.empty() && thread_msgs.back().message == WM_CLIENT_CONNECTED;
    }));
    ASSERT_GE(thread_msgs.size(), 3u);
    EXPECT_EQ(thread_msgs[0].message, static_cast<UINT>(WM_CLIENT_LOG));
    EXPECT_EQ(thread_msgs[0].wParam, reinterpret_cast<WPARAM>(&threaded));
    EXPECT_EQ(thread_msgs[0].lParam, reinterpret_cast<LPARAM>(threaded.m_szLogText));
    EXPECT_EQ(thread_msgs.back().wParam, 0u);
    EXPECT_EQ(thread_msgs.back().lParam, 0);
    // Both texts went through the one copy, which holds the last.
    EXPECT_STREQ(threaded.m_szLogText, ("Connected to 127.0.0.1:" + std::to_string(server_.Port())).c_str());
    EXPECT_TRUE(notices_.empty());
}

}  // namespace
}  // namespace client_test
