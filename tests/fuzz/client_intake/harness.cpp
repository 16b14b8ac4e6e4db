// The client's intake over a real loopback connection: a server sends what the script
// says, in whatever pieces the sockets make of it, and an owner takes responses. Checked:
// the client never spins (its loop keeps dispatching while nothing moves), never stalls
// (with an owner that takes every response, everything sent is read and each whole
// response handed out, in order and intact), and a response that can never fit the ring
// ends the connection, after which the client connects again.

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "intake_script.h"
#include "loopback_peer.h"
#include "quelixnet/quelixclient.h"

using namespace intake_fuzz;

namespace {

constexpr size_t kMaxStreamBytes = 2u << 20;  // per connection and
constexpr size_t kMaxInputBytes = 4u << 20;  // per input, so each run stays short
constexpr int kSpinRounds = 200;               // rounds that dispatch while nothing moves
constexpr size_t kOwnerBuffer = MAX_RECV_SIZE;
constexpr int kRoundMessages = 64;
constexpr int kInFlightWaits = 20;             // 1 ms waits per settling for bytes still in flight             // messages dispatched per round at most

void WaitBriefly() {
    pollfd none;
    poll(&none, 0, 1);
}

// Dispatches what is ready, at most max messages (a spinning loop never runs dry).
int PumpSome(int max) {
    int count = 0;
    MSG msg;
    while (count < max && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

int32_t LengthAt(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[at + 4 + static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int32_t>(v);
}

bool IsHeaderOnly(uint8_t type) {
    return type <= RES_CHANNEL_DISABLED || (type >= RES_AUTH_REQUIRED && type <= RES_NO_PTZ_RIGHT);
}

struct Session;
Session* g_session = nullptr;

// One connection's worth of what was sent and what the owner has taken of it.
struct Session {
    testing_peer::LoopbackServer& server;
    std::unique_ptr<CQuelixClient> client;
    bool takesAtOnce = false;

    std::vector<uint8_t> sent;     // every byte of this connection queued by the server
    size_t handedOut = 0;          // bytes of `sent` the owner has taken as whole responses
    size_t onSocket = 0;           // bytes of `sent` already given to the socket
    int32_t bytesAtConnect = 0;    // the client's byte count when this connection began
    bool inStep = true;            // false once a negative length lets the ring drop bytes unseen
    bool endedByClient = false;    // the client closed (a response that never fits)
    size_t total = 0;              // bytes queued over every connection of the input
    int protocolErrors = 0;
    int closedNotices = 0;         // WM_CLIENT_CLOSED since this connection began
    std::vector<uint8_t> frame = std::vector<uint8_t>(kOwnerBuffer);

    explicit Session(testing_peer::LoopbackServer& s) : server(s) {}

    // Sends what the socket takes now; true when anything went.
    bool SendQueued() {
        if (onSocket == sent.size() || !server.HasConnection()) return false;
        const size_t n = server.SendSome(sent.data() + onSocket, sent.size() - onSocket);
        onSocket += n;
        return n > 0;
    }

    // Walks the responses sent after those handed out: a negative length among them lets
    // the client drop bytes at a moment the harness cannot know, so it stops comparing.
    void CheckStep() {
        for (size_t at = handedOut; inStep && at + RES_MSG_HEADER_SIZE <= sent.size();) {
            const int32_t len = LengthAt(sent, at);
            if (len < 0) inStep = false;
            at += RES_MSG_HEADER_SIZE + static_cast<size_t>(std::max(len, 0));
        }
    }

    // The owner takes one response, checked against what was sent. True when one was whole.
    bool TakeOne() {
        const int32_t usedBefore = client->m_pStreamBuf->GetUsed();
        const bool ready = client->IsMsgReady();
        if (!ready && client->m_pStreamBuf->GetUsed() != usedBefore) inStep = false;  // a negative length
        ResMsg msg;
        const int result = client->ReadFrame(&msg, frame.data(), static_cast<UINT>(frame.size()));
        if (!ready) {
            FUZZ_CHECK(result == -1);
            return false;
        }
        const int32_t took = usedBefore - client->m_pStreamBuf->GetUsed();
        FUZZ_CHECK(took >= RES_MSG_HEADER_SIZE + msg.header.nLength);
        CheckStep();
        // More taken: a negative length behind the response dropped the rest.
        FUZZ_CHECK(took == RES_MSG_HEADER_SIZE + msg.header.nLength || !inStep);
        if (!inStep) return true;
        FUZZ_CHECK(handedOut + RES_MSG_HEADER_SIZE <= sent.size());
        const int32_t len = LengthAt(sent, handedOut);
        const uint8_t type = sent[handedOut + 1];
        FUZZ_CHECK(msg.header.nType == type && msg.header.nLength == len);
        const uint8_t* body = sent.data() + handedOut + RES_MSG_HEADER_SIZE;
        int expected = -1;
        if (static_cast<uint32_t>(len) > kOwnerBuffer) expected = -1;
        else if (IsHeaderOnly(type) || type == RES_PARAMETERS) expected = 0;
        else if (type == RES_FRAME) expected = len;
        FUZZ_CHECK(result == expected);
        if (type == RES_FRAME && result > 0) FUZZ_CHECK(std::memcmp(frame.data(), body, static_cast<size_t>(len)) == 0);
        handedOut += RES_MSG_HEADER_SIZE + static_cast<size_t>(len);
        return true;
    }

    // True when the server's end sees the client gone.
    bool ClientClosed() { return server.PeerClosed(); }

    // Runs the loop until nothing more happens; aborts when it spins: the client keeps
    // getting messages while it neither reads nor hands out anything.
    void Settle(bool ownerTakes) {
        int idle = 0;
        int spinning = 0;
        int waits = 0;
        for (;;) {
            const bool sentMore = SendQueued();
            const int32_t bytes = client->m_nBytes;
            const int dispatched = PumpSome(kRoundMessages);
            bool clientMoved = client->m_nBytes != bytes;
            if (ownerTakes && client->IsConnected()) clientMoved = TakeOne() || clientMoved;
            if (closedNotices > 0 || !client->IsConnected() || ClientClosed()) {
                endedByClient = true;
                return;
            }
            if (clientMoved) {
                idle = spinning = 0;
                continue;
            }
            if (dispatched > 0) FUZZ_CHECK(++spinning < kSpinRounds);
            if (sentMore || dispatched > 0) {
                idle = 0;
            } else if ((server.InFlight() > 0 || onSocket < sent.size()) && ++waits < kInFlightWaits) {
                // A loaded machine may deliver loopback bytes a little later, and a full socket
                // takes the rest once the client has read; a held client leaves them for good.
                WaitBriefly();
            } else if (++idle >= 3) {
                return;
            }
        }
    }
};

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLIENT_LOG && g_session != nullptr) {
        const char* text = reinterpret_cast<const char*>(lp);
        if (std::strncmp(text, "Response too large", 18) == 0) ++g_session->protocolErrors;
        return 0;
    }
    if (msg == WM_CLIENT_CLOSED && g_session != nullptr) ++g_session->closedNotices;
    if (msg >= WM_CLIENT_MSG_READY && msg <= WM_CLIENT_CLOSED) return 0;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

HWND Owner() {
    static HWND owner = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "IntakeFuzzOwner";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "IntakeFuzzOwner", "", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    }();
    return owner;
}

testing_peer::LoopbackServer& Server() {
    static auto* server = new testing_peer::LoopbackServer;  // lives for the whole run
    return *server;
}

bool WaitConnected(Session& s) {
    const bool ok = testing_peer::PumpUntil([&] { return s.client->IsConnected(); }, 5000);
    return ok && s.server.Accept(5000);
}

// A new connection after the old one ended: the client is at it already, or waits out its
// pause after a connection that delivered nothing; that timer is fired at once, as if the
// pause had passed.
void BeginAgain(Session& s) {
    SendMessageA(s.client->GetSafeHwnd(), WM_TIMER, TIMER_RECONNECT, 0);
    FUZZ_CHECK(WaitConnected(s));
    s.sent.clear();
    s.handedOut = s.onSocket = 0;
    s.bytesAtConnect = s.client->m_nBytes;
    s.inStep = true;
    s.endedByClient = false;
    s.closedNotices = 0;
}

void AppendResponse(Session& s, fuzzing::FuzzInput& in) {
    const uint8_t typeIndex = in.Byte() % (kTypeCount + 1);
    const uint8_t type = typeIndex < kTypeCount ? kTypes[typeIndex] : in.Byte();
    int32_t len = 0;
    switch (in.Byte() % kLenClassCount) {
    case kLenByte: len = in.Byte(); break;
    case kLenU16: len = in.U16(); break;
    case kLenU32: len = static_cast<int32_t>(in.U32() % (STREAM_BUF_SIZE + 64)); break;
    default: len = kEdges[in.Byte() % kEdgeCount]; break;
    }
    const uint8_t version = in.Byte();
    const uint8_t seed = in.Byte();
    // A body that can never arrive is announced, and what follows is whatever comes.
    const size_t body = len < 0 ? 0 : std::min<size_t>(static_cast<size_t>(len), kMaxStreamBytes);
    if (s.sent.size() + 8 + body > kMaxStreamBytes || s.total + 8 + body > kMaxInputBytes) return;
    s.total += 8 + body;
    const uint32_t u = static_cast<uint32_t>(len);
    const uint8_t header[8] = {version, type, 0x22, 0, static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8),
                               static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 24)};
    s.sent.insert(s.sent.end(), header, header + 8);
    const size_t start = s.sent.size();
    s.sent.resize(start + body);
    for (size_t i = 0; i < body; ++i) s.sent[start + i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    if (type == RES_FRAME && body >= VITC_INFO_SIZE && (seed & 1))
        std::memcpy(&s.sent[start], VITC_MARKER, sizeof VITC_MARKER);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    Session s(Server());
    g_session = &s;
    s.takesAtOnce = in.Byte() & kOwnerTakesAtOnce;

    s.client = std::make_unique<CQuelixClient>();
    FUZZ_CHECK(s.client->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(Owner()), 0));
    FUZZ_CHECK(s.client->Init(Owner()));
    FUZZ_CHECK(s.client->Connect("127.0.0.1", s.server.Port()));
    BeginAgain(s);

    while (!in.Empty()) {
        switch (in.Byte() % kOpCount) {
        case kRaw: {
            const auto bytes = in.Bytes(in.U16() % 2048);
            if (s.sent.size() + bytes.size() > kMaxStreamBytes) break;
            s.sent.insert(s.sent.end(), bytes.begin(), bytes.end());
            s.total += bytes.size();
            break;
        }
        case kResponse: AppendResponse(s, in); break;
        case kTake: {
            const int n = in.Byte() % 4 + 1;
            for (int i = 0; i < n && s.client->IsConnected(); ++i) s.TakeOne();
            break;
        }
        case kSettle: s.Settle(s.takesAtOnce); break;
        case kReconnect:
            s.server.CloseConnection();
            s.Settle(false);
            if (s.client->IsConnected()) break;  // bytes still buffered keep it: the close comes after them
            BeginAgain(s);
            break;
        default: break;
        }
        if (s.endedByClient) BeginAgain(s);
    }

    // The end: an owner that takes everything. Whatever was sent must be read and handed out.
    s.Settle(true);
    s.CheckStep();
    if (s.endedByClient) {
        BeginAgain(s);
    } else if (s.inStep) {
        FUZZ_CHECK(s.onSocket == s.sent.size());
        FUZZ_CHECK(static_cast<size_t>(s.client->m_nBytes - s.bytesAtConnect) == s.sent.size());
        // What stays in the ring is less than one whole response.
        FUZZ_CHECK(!s.client->IsMsgReady());
        FUZZ_CHECK(static_cast<size_t>(s.client->m_pStreamBuf->GetUsed()) == s.sent.size() - s.handedOut);
    }
    s.client.reset();
    s.server.CloseConnection();
    while (s.server.Accept(0)) s.server.CloseConnection();  // attempts of a client now gone
    PumpSome(1000);
    g_session = nullptr;
    return 0;
}
