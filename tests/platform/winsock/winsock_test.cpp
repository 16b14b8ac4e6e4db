/*
 * Tests the Windows Sockets layer against the Linux-socket peers: start-up and cleanup counting,
 * address and name parsing, error codes, TCP_NODELAY reaching the system socket, and the
 * WSAAsyncSelect notifications a window receives. Each WinsockTest starts the layer and creates a
 * window whose procedure appends every WM_SOCKET_EVENT to g_events. The tests drive a peer, pump
 * the loop with PumpUntil or PumpBriefly, and count the recorded events. StartConnect keeps its
 * socket in s_, which TearDown closes. Tests that change the clock or the socket backend set the
 * default back themselves.
 */
#include "winsock/winsock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "win/clock.h"
#include "win/loop_seam.h"
#include "winsock/socket_seam.h"

namespace {

using testing_peer::LoopbackServer;
using testing_peer::PumpBriefly;
using testing_peer::PumpUntil;
using testing_peer::RefusingPort;

// The socket layer posts each event with whatever message number WSAAsyncSelect was given; this
// one is what the window procedure matches.
constexpr UINT WM_SOCKET_EVENT = WM_USER + 1;

// One notification as posted: the socket from wParam, and the event and error halves of lParam.
struct Event {
    SOCKET socket;
    WORD event;
    WORD error;
};
// Shared by the window procedure and the tests. SetUp clears it, and Connect clears it again so
// that tests see only what follows the connection.
std::vector<Event> g_events;

// Every other message goes to the default procedure, so creating and destroying the window keep
// working.
LRESULT CALLBACK_Record(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SOCKET_EVENT) {
        g_events.push_back({static_cast<SOCKET>(wp), WSAGETSELECTEVENT(lp), WSAGETSELECTERROR(lp)});
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Counts recorded events of one kind; for example, two FD_READ and one FD_CLOSE give
// Count(FD_READ) == 2.
int Count(WORD event) {
    int n = 0;
    for (const Event& e : g_events) n += e.event == event;
    return n;
}

// inet_addr already returns network order, so only the port needs htons.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = inet_addr("127.0.0.1");
    sa.sin_port = htons(port);
    return sa;
}

class WinsockTest : public testing::Test {
protected:
    // g_events is cleared after the window exists, so nothing recorded by an earlier test is
    // counted.
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = CALLBACK_Record;
        wc.lpszClassName = "SocketEventWindow";
        RegisterClassA(&wc);
        hwnd_ = CreateWindowExA(0, "SocketEventWindow", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        g_events.clear();
    }
    // Tests that close s_ themselves reset it to INVALID_SOCKET, so it is not closed twice here.
    void TearDown() override {
        if (s_ != INVALID_SOCKET) closesocket(s_);
        DestroyWindow(hwnd_);
        WSACleanup();
    }

    // A selected socket connecting to the port; returns connect's result.
    int StartConnect(uint16_t port, LONG events) {
        // WSAAsyncSelect comes before connect, so connect returns at once with WSAEWOULDBLOCK and
        // the outcome arrives as FD_CONNECT.
        s_ = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s_, INVALID_SOCKET);
        EXPECT_EQ(WSAAsyncSelect(s_, hwnd_, WM_SOCKET_EVENT, events), 0);
        sockaddr_in sa = Loopback(port);
        return connect(s_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }

    // Connected through FD_CONNECT, FD_READ and FD_CLOSE selected, the server side accepted.
    void Connect(LoopbackServer& server) {
        // Only FD_CONNECT and FD_CLOSE are selected while connecting. After the connect succeeds,
        // the selection switches to FD_READ and FD_CLOSE, so the tests never see FD_WRITE. Events
        // are cleared once the server has accepted.
        ASSERT_EQ(StartConnect(server.Port(), FD_CONNECT | FD_CLOSE), SOCKET_ERROR);
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        ASSERT_TRUE(PumpUntil([] { return Count(FD_CONNECT) == 1; }));
        ASSERT_EQ(g_events[0].error, 0);
        ASSERT_EQ(WSAAsyncSelect(s_, hwnd_, WM_SOCKET_EVENT, FD_READ | FD_CLOSE), 0);
        ASSERT_TRUE(server.Accept());
        g_events.clear();
    }

    HWND hwnd_ = nullptr;
    SOCKET s_ = INVALID_SOCKET;
};

// A request the layer supports is granted as asked, a higher one is lowered to 2.2, and one below
// 1.1 is refused. For example, 3.1 yields wVersion 2.2, while 1.0 and 0.9 give WSAVERNOTSUPPORTED.
// Each success is cleaned up so the next case starts from zero start-ups.
TEST(WinsockStartup, VersionsOffered) {
    struct Case {
        WORD requested;
        int result;
        WORD version;
    };
    const Case cases[] = {
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},
        {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
        {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
        {MAKEWORD(3, 1), 0, MAKEWORD(2, 2)},
        {MAKEWORD(1, 0), WSAVERNOTSUPPORTED, 0},
        {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "requested 0x" << std::hex << c.requested);
        WSADATA data;
        std::memset(&data, 0, sizeof data);
        ASSERT_EQ(WSAStartup(c.requested, &data), c.result);
        if (c.result == 0) {
            EXPECT_EQ(data.wVersion, c.version);
            EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
            EXPECT_EQ(WSACleanup(), 0);
        }
    }
    // A null WSADATA is refused through the return value, WSAEFAULT.
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
}

// Start-ups are counted: two start-ups need two cleanups before sockets stop working. A cleanup
// with none in force fails with WSANOTINITIALISED.
TEST(WinsockStartup, SocketsNeedAStartupAndCleanupsAreCounted) {
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET) << "one start-up is still in force";
    EXPECT_EQ(closesocket(s), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

// Valid dotted quads parse to network order and print back unchanged. Words, trailing text, empty
// text and a part over 255 give INADDR_NONE.
TEST(WinsockAddresses, DottedText) {
    struct Case {
        const char* text;
        ULONG address;  // host order
        bool valid;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x7F000001, true}, {"10.1.2.3", 0x0A010203, true}, {"0.0.0.0", 0, true},
        {"camera", 0, false},            {"", 0, false},                 {"1.2.3.4 x", 0, false},
        {"300.1.1.1", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ULONG a = inet_addr(c.text);
        if (!c.valid) {
            EXPECT_EQ(a, INADDR_NONE);
            continue;
        }
        EXPECT_EQ(ntohl(a), c.address);
        EXPECT_STREQ(inet_ntoa(in_addr{a}), c.text);
    }
    // Null input gives INADDR_NONE as well.
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST_F(WinsockTest, NamesResolveLocallyAndBadNamesAreRefusedUnasked) {
    hostent* h = gethostbyname("localhost");
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->h_addr_list[0], nullptr);
    in_addr first;
    std::memcpy(&first, h->h_addr, sizeof first);
    EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
    EXPECT_EQ(h->h_length, 4);

    const std::string long_label(64, 'a');
    for (const std::string& bad : {long_label + ".example", std::string("a..b"), std::string("has space"),
                                   std::string(""), std::string(300, 'b')}) {
        SCOPED_TRACE(bad);
        // The last error is reset first, so the check proves this very call set WSAHOST_NOT_FOUND.
        WSASetLastError(0);
        EXPECT_EQ(gethostbyname(bad.c_str()), nullptr);
        EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    }
}

// Each failing call is checked against the code WSAGetLastError gives right after it.
TEST_F(WinsockTest, CallErrorsCarryTheirCodes) {
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s_, INVALID_SOCKET);
    sockaddr_in any = Loopback(0);
    any.sin_addr.s_addr = INADDR_ANY;
    EXPECT_EQ(bind(s_, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    int size = 65536;
    EXPECT_EQ(setsockopt(s_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size), 0);
    // An option number the layer does not handle at SOL_SOCKET fails with WSAENOPROTOOPT; the same
    // holds at IPPROTO_TCP below.
    EXPECT_EQ(setsockopt(s_, SOL_SOCKET, 0x0004, reinterpret_cast<const char*>(&size), sizeof size),
              SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    const BOOL on = TRUE;
    EXPECT_EQ(setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on), 0);
    EXPECT_EQ(setsockopt(s_, IPPROTO_TCP, 0x0004, reinterpret_cast<const char*>(&on), sizeof on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
    EXPECT_EQ(setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, nullptr, sizeof on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    char buf[4];
    // A bound but unconnected socket gives WSAENOTCONN in both directions.
    EXPECT_EQ(recv(s_, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
    EXPECT_EQ(send(s_, "x", 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);

    // Type 99 and family 23 are refused with different codes, one for the socket type and one for
    // the address family.
    EXPECT_EQ(socket(AF_INET, 99, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
    EXPECT_EQ(socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);

    // After closesocket the old handle is unknown to every call, and a new socket does not receive
    // it again.
    const SOCKET old = s_;
    EXPECT_EQ(closesocket(s_), 0);
    s_ = INVALID_SOCKET;
    EXPECT_EQ(closesocket(old), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(recv(old, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s_, old) << "handles are never reused";
}

// The option reaches the system's descriptor as asked, on and off again.
TEST_F(WinsockTest, NoDelayIsSetOnTheSystemsSocket) {
    // Binding to port 0 and reading the port back lets NoDelayOfLocalPort find the system
    // descriptor behind s_.
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s_, INVALID_SOCKET);
    sockaddr_in local = Loopback(0);
    ASSERT_EQ(bind(s_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    int len = sizeof local;
    ASSERT_EQ(getsockname(s_, reinterpret_cast<sockaddr*>(&local), &len), 0);
    const uint16_t port = ntohs(local.sin_port);
    ASSERT_EQ(testing_peer::NoDelayOfLocalPort(port), 0) << "off until asked";
    // TRUE, FALSE, TRUE checks both directions, and that setting the option again after clearing
    // it works.
    for (const BOOL value : {TRUE, FALSE, TRUE}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof value), 0);
        EXPECT_EQ(testing_peer::NoDelayOfLocalPort(port), value ? 1 : 0);
    }
}

// FD_CONNECT arrives once with error 0. Further pumping shows no repeat, and data then reaches the
// server in order.
TEST_F(WinsockTest, ConnectIsPendingThenFdConnectArrives) {
    LoopbackServer server;
    ASSERT_EQ(StartConnect(server.Port(), FD_CONNECT | FD_CLOSE), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_TRUE(PumpUntil([] { return !g_events.empty(); }));
    EXPECT_EQ(g_events[0].socket, s_);
    EXPECT_EQ(g_events[0].event, FD_CONNECT);
    EXPECT_EQ(g_events[0].error, 0);
    PumpBriefly();
    EXPECT_EQ(g_events.size(), 1u) << "FD_CONNECT comes once";
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(send(s_, "abc", 3, 0), 3);
    EXPECT_EQ(server.Receive(3), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

// On the manual clock a refused connect reports nothing until 1000 ms of clock time have passed.
// At 999 ms there is nothing; at 1000 ms FD_CONNECT arrives with WSAECONNREFUSED, and no FD_CLOSE
// follows.
TEST_F(WinsockTest, RefusedConnectionIsFdConnectWithItsErrorAfterTheRetries) {
    qplatform::UseManualClock(1000);
    RefusingPort refusing;
    ASSERT_EQ(StartConnect(refusing.Port(), FD_CONNECT | FD_CLOSE), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    PumpBriefly();
    qplatform::AdvanceClock(999);
    PumpBriefly();
    EXPECT_TRUE(g_events.empty()) << "a refusal is reported a second after the connect";
    qplatform::AdvanceClock(1);
    ASSERT_TRUE(PumpUntil([] { return !g_events.empty(); }));
    EXPECT_EQ(g_events[0].event, FD_CONNECT);
    EXPECT_EQ(g_events[0].error, WSAECONNREFUSED);
    PumpBriefly();
    EXPECT_EQ(g_events.size(), 1u) << "no FD_CLOSE after a refused connection";
    qplatform::UseRealClock();
}

// FD_READ is posted once and not again until a recv. Six bytes and then two give one event; a peek
// re-arms it; reading all 8 bytes leaves nothing to announce; new data then posts the third event.
TEST_F(WinsockTest, OneFdReadUntilTheNextRecv) {
    LoopbackServer server;
    Connect(server);
    ASSERT_TRUE(server.Send({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(PumpUntil([] { return Count(FD_READ) == 1; }));
    ASSERT_TRUE(server.Send({7, 8}));
    PumpBriefly();
    EXPECT_EQ(Count(FD_READ), 1) << "more data, but no recv yet";

    char buf[16];
    EXPECT_EQ(recv(s_, buf, 4, MSG_PEEK), 4);
    ASSERT_TRUE(PumpUntil([] { return Count(FD_READ) == 2; })) << "a peek re-enables FD_READ";
    EXPECT_EQ(recv(s_, buf, sizeof buf, 0), 8);
    EXPECT_EQ(buf[7], 8);
    PumpBriefly();
    EXPECT_EQ(Count(FD_READ), 2) << "nothing left to read";
    // An empty queue on the non-blocking socket gives WSAEWOULDBLOCK, not 0, which would mean end
    // of stream.
    EXPECT_EQ(recv(s_, buf, sizeof buf, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_TRUE(server.Send({9}));
    ASSERT_TRUE(PumpUntil([] { return Count(FD_READ) == 3; }));
    for (const Event& e : g_events) EXPECT_EQ(e.socket, s_);
}

// FD_CLOSE waits while unread data remains. The 4 bytes are announced first; FD_CLOSE with error 0
// comes only after they are read; recv then returns 0 and no second FD_CLOSE comes.
TEST_F(WinsockTest, FdCloseOnlyOnceThePeersDataWasRead) {
    LoopbackServer server;
    Connect(server);
    ASSERT_TRUE(server.Send({1, 2, 3, 4}));
    server.CloseConnection();
    ASSERT_TRUE(PumpUntil([] { return Count(FD_READ) == 1; }));
    PumpBriefly();
    EXPECT_EQ(Count(FD_CLOSE), 0) << "data is still waiting";
    char buf[8];
    EXPECT_EQ(recv(s_, buf, sizeof buf, 0), 4);
    ASSERT_TRUE(PumpUntil([] { return Count(FD_CLOSE) == 1; }));
    EXPECT_EQ(g_events.back().error, 0);
    EXPECT_EQ(recv(s_, buf, sizeof buf, 0), 0);
    PumpBriefly();
    EXPECT_EQ(Count(FD_CLOSE), 1);
}

// A peer closing with zero linger shows up as FD_CLOSE carrying WSAECONNRESET.
TEST_F(WinsockTest, ResetByThePeerIsFdCloseWithConnReset) {
    LoopbackServer server;
    Connect(server);
    server.CloseConnection(/*reset=*/true);
    ASSERT_TRUE(PumpUntil([] { return Count(FD_CLOSE) == 1; }));
    EXPECT_EQ(g_events.back().error, WSAECONNRESET);
}

// Data and the peer's close were both under way when closesocket ran, yet nothing for the closed
// socket reaches the window.
TEST_F(WinsockTest, ClosedSocketPostsNothingMore) {
    LoopbackServer server;
    Connect(server);
    ASSERT_TRUE(server.Send({1, 2, 3}));
    server.CloseConnection();
    EXPECT_EQ(closesocket(s_), 0);
    s_ = INVALID_SOCKET;
    PumpBriefly();
    EXPECT_TRUE(g_events.empty());
}

// Selecting no events silences the socket, and selecting again announces the data that came
// meanwhile. A null window is refused with WSAEINVAL.
TEST_F(WinsockTest, SelectingNoEventsStopsNotifications) {
    LoopbackServer server;
    Connect(server);
    ASSERT_EQ(WSAAsyncSelect(s_, hwnd_, WM_SOCKET_EVENT, 0), 0);
    ASSERT_TRUE(server.Send({1}));
    PumpBriefly();
    EXPECT_TRUE(g_events.empty());
    ASSERT_EQ(WSAAsyncSelect(s_, hwnd_, WM_SOCKET_EVENT, FD_READ | FD_CLOSE), 0);
    ASSERT_TRUE(PumpUntil([] { return Count(FD_READ) == 1; })) << "data already waiting is announced";
    EXPECT_EQ(WSAAsyncSelect(s_, nullptr, WM_SOCKET_EVENT, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// The calls reach whichever backend is installed; a fake one sees them and its errors come back.
TEST(SocketSeamTest, AnInstalledBackendServesTheCallsUntilTheDefaultReturns) {
    namespace ws = qplatform::winsock;
    // The fake is a copy of the default seam with only CreateSocket replaced, so start-up still
    // works while socket() fails with the fake's WSAEMFILE. Installing the saved seam again
    // restores real sockets.
    const ws::SocketSeam bsd = ws::Sockets();
    ws::SocketSeam fake = bsd;
    fake.CreateSocket = [](ws::Kind, uintptr_t*) { return WSAEMFILE; };
    ws::SetSocketSeam(fake);
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEMFILE);
    ws::SetSocketSeam(bsd);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    closesocket(s);
    WSACleanup();
}

}  // namespace
