/*
 * A test fixture that hosts a client inside a hidden owner window and records everything the
 * client tells that owner. The owner's window procedure copies each log text and each client
 * notice into static vectors, which the count helpers then scan. SetUp puts the clock under manual
 * control and resets the process-wide VC values. It then creates the owner first and the client
 * second, because the client must be its child and `Init` is given the owner's handle. TearDown
 * undoes this in reverse order. The other helpers pump messages while driving the loopback server,
 * so the client's own loop keeps reading during every wait.
 */
#include "client_fixture.h"

#include "desktop/headless/headless_desktop.h"
#include "mfc/wnd.h"
#include "win/clock.h"
#include "win/loop_seam.h"

namespace client_test {

// Static because `OwnerProc` is a free function with no pointer back to the test; each case starts
// empty through the `ClearRecords` at the end of `SetUp`.
std::vector<std::string> ClientTest::logs_;
std::vector<Notice> ClientTest::notices_;

namespace {

// Messages that are neither a log nor a client notice fall through to `DefWindowProcA`, so
// ordinary window traffic is never recorded.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLIENT_LOG) {
        ClientTest::logs_.emplace_back(reinterpret_cast<const char*>(lp));  // valid only during the call
        return 0;
    }
    // The range is inclusive, so every message id from `WM_CLIENT_MSG_READY` through
    // `WM_CLIENT_CLOSED` is counted as a notice.
    if (msg >= WM_CLIENT_MSG_READY && msg <= WM_CLIENT_CLOSED) {
        ClientTest::notices_.push_back({msg, wp, lp});
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Writes the length little-endian into header bytes 4 to 7, so `m` must already hold at least 8
// bytes; 1000 becomes E8 03 00 00, and -1 becomes FF FF FF FF through the unsigned cast.
void PutLength(Bytes& m, int32_t length) {
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(length) >> (8 * i));
}

}  // namespace

Bytes Response(uint8_t type, const Bytes& body, uint8_t version, uint8_t flags, uint8_t flags2) {
    Bytes m = {version, type, flags, flags2, 0, 0, 0, 0};
    PutLength(m, static_cast<int32_t>(body.size()));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// The length field is independent of the body, so a test can build a header that disagrees with
// its payload, such as `Response(RES_FRAME, 10, 9)`, which declares 10 bytes and carries 9.
Bytes Response(uint8_t type, int32_t length_field, size_t body_size, uint8_t fill) {
    Bytes m = {0x12, type, 0x22, 0, 0, 0, 0, 0};
    PutLength(m, length_field);
    m.resize(8 + body_size, fill);
    return m;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void ClientTest::SetUp() {
    // From here on, rates and timeouts move only when a test calls `AdvanceClock`.
    qplatform::UseManualClock(50000);
    // Shared by every client of the process: each case starts from none sent.
    CQuelixClient::s_nLastVCBegin = 0;
    CQuelixClient::s_nLastVCEnd = 0;
    qplatform::GetHeadlessDesktop().Clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "ClientOwnerWindow";
    // The return value is ignored, so a class already registered by an earlier case does not stop
    // setup; only the window creation is asserted.
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "ClientOwnerWindow", "", 0, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    client_ = std::make_unique<CQuelixClient>();
    // The client window is created before `Init` and is made a child of the owner.
    ASSERT_TRUE(client_->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), CWnd::FromHandle(owner_), 0));
    ASSERT_TRUE(client_->Init(owner_));
    // Drops whatever `Create` and `Init` reported, so a test sees only its own records.
    ClearRecords();
}

void ClientTest::TearDown() {
    // The client goes first, while its owner still exists; the pump then delivers anything posted
    // during destruction before the real clock returns.
    client_.reset();
    DestroyWindow(owner_);
    qplatform::PumpPendingMessages();
    qplatform::UseRealClock();
}

void ClientTest::ClearRecords() {
    logs_.clear();
    notices_.clear();
}

void ClientTest::ConnectToServer() {
    // Counting first means a connect notice left over from an earlier connection in the same case
    // cannot satisfy the wait.
    const int before = CountNotices(WM_CLIENT_CONNECTED);
    ASSERT_TRUE(client_->Connect("127.0.0.1", server_.Port()));
    ASSERT_TRUE(testing_peer::PumpUntil([&] { return CountNotices(WM_CLIENT_CONNECTED) > before; }));
    ASSERT_TRUE(server_.Accept());
    ASSERT_TRUE(client_->IsConnected());
}

// `SendSome` may take only part of the data, so the rest is retried on each pump; the client reads
// in between, which lets a buffer larger than the socket's room still go through.
void ClientTest::ServerSend(const Bytes& bytes) {
    size_t done = 0;
    ASSERT_TRUE(testing_peer::PumpUntil([&] {
        done += server_.SendSome(bytes.data() + done, bytes.size() - done);
        return done == bytes.size();
    }));
}

// The comparison is exact, so if the ring passes `n` the wait fails at its timeout instead of
// succeeding.
bool ClientTest::WaitBuffered(int32_t n) {
    return testing_peer::PumpUntil([&] { return client_->m_pStreamBuf->GetUsed() == n; });
}

Bytes ClientTest::ServerReceived() {
    // The brief pump gives the client's queued sends time to reach the server before whatever is
    // available is taken.
    testing_peer::PumpBriefly();
    return server_.ReceiveAvailable();
}

int ClientTest::CountNotices(UINT message) const {
    int n = 0;
    for (const Notice& x : notices_) n += x.message == message;
    return n;
}

int ClientTest::CountLogs(const std::string& text) const {
    int n = 0;
    for (const std::string& s : logs_) n += s == text;
    return n;
}

}  // namespace client_test
