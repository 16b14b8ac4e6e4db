/*
 * Implements the far end of the tests' connections on Linux sockets. It provides a loopback TCP
 * server that holds one current connection at a time, a port that is bound but not listening, and
 * a UDP endpoint. Helpers read a descriptor's TCP_NODELAY through /proc/self/fd and drive the
 * thread's message loop. LoopbackServer opens its listener in the constructor and reads its port
 * back with getsockname, so Port() is usable at once. Accept must come before Send, Receive and
 * the other calls that use conn_. The pump helpers go through the Windows-style message calls, so
 * notifications posted by the layer under test are dispatched while real time passes.
 */
#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <cstring>

#include "win/loop_seam.h"

namespace testing_peer {
namespace {

// Port 0 asks the system for any free port; BoundPort then reads back the one it chose.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}

// Gives the port the system actually assigned after a bind to port 0, in host order.
uint16_t BoundPort(int fd) {
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// True only when something is readable within timeout_ms (data, or a pending connection on a
// listener); a timeout and a poll error both give false.
bool WaitReadable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0;
}

}  // namespace

// Scans every open descriptor of this process and skips any that is not an IPv4 stream socket
// bound to the port; descriptors that are not sockets fail getsockname and are skipped too. The
// first match's TCP_NODELAY is reported.
int NoDelayOfLocalPort(uint16_t port) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in sa;
        socklen_t len = sizeof sa;
        int type = 0;
        socklen_t typeLen = sizeof type;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET ||
            ntohs(sa.sin_port) != port || getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLen) != 0 ||
            type != SOCK_STREAM)
            continue;
        int on = 0;
        len = sizeof on;
        // A matching socket whose option cannot be read gives -1, the same as no match; further
        // descriptors are not tried.
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) != 0) return -1;
        return on ? 1 : 0;
    }
    return -1;
}

// A backlog of 8 lets several client attempts queue before Accept runs; each Accept takes one of
// them.
LoopbackServer::LoopbackServer() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    listen(listen_, 8);
    port_ = BoundPort(listen_);
}

// The current connection is closed gracefully first, then the listener.
LoopbackServer::~LoopbackServer() {
    CloseConnection();
    if (listen_ >= 0) close(listen_);
}

// Polls before accept4 so the call never blocks past timeout_ms. A newly accepted connection
// closes and replaces any previous one.
bool LoopbackServer::Accept(int timeout_ms) {
    if (!WaitReadable(listen_, timeout_ms)) return false;
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return false;
    CloseConnection();
    conn_ = fd;
    return true;
}

// Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE. Any failure, including having no current connection, gives
// false.
bool LoopbackServer::Send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// MSG_DONTWAIT returns at once with what fits in the send buffer; a full buffer and an error both
// report 0 bytes.
size_t LoopbackServer::SendSome(const uint8_t* bytes, size_t n) {
    const ssize_t r = send(conn_, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    return r > 0 ? static_cast<size_t>(r) : 0;
}

// Each read asks for at most the bytes still missing, so nothing past n is consumed. The wait
// restarts before each read, and end of stream or an error returns what came so far. For example,
// with n = 10, six bytes and then four give two reads.
std::vector<uint8_t> LoopbackServer::Receive(size_t n, int timeout_ms) {
    std::vector<uint8_t> out;
    while (out.size() < n && WaitReadable(conn_, timeout_ms)) {
        uint8_t buf[4096];
        const ssize_t r = recv(conn_, buf, std::min(sizeof buf, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

// Drains with non-blocking reads until recv reports nothing queued, end of stream or an error.
std::vector<uint8_t> LoopbackServer::ReceiveAvailable() {
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    ssize_t r;
    while ((r = recv(conn_, buf, sizeof buf, MSG_DONTWAIT)) > 0) out.insert(out.end(), buf, buf + r);
    return out;
}

// Peeks one byte without waiting. Only a result of 0 (end of stream with nothing queued) counts as
// closed; queued data and would-block both give false.
bool LoopbackServer::PeerClosed() {
    char byte;
    return conn_ >= 0 && recv(conn_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// SIOCOUTQ gives the bytes still in the send queue. With no connection, or when the ioctl fails,
// the result is 0.
size_t LoopbackServer::InFlight() const {
    int queued = 0;
    if (conn_ < 0 || ioctl(conn_, SIOCOUTQ, &queued) != 0) return 0;
    return static_cast<size_t>(queued);
}

// Lingering on for zero seconds makes close drop the queue and send a reset instead of the normal
// closing handshake.
void LoopbackServer::CloseConnection(bool reset) {
    if (conn_ < 0) return;
    if (reset) {
        linger l{1, 0};
        setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(conn_);
    conn_ = -1;
}

// Later connects to port_ find no listener; the current connection, if any, stays open.
void LoopbackServer::StopListening() {
    if (listen_ < 0) return;
    close(listen_);
    listen_ = -1;
}

RefusingPort::RefusingPort() {
    // Bound but not listening: the system answers connections with a reset.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa = Loopback(0);
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    port_ = BoundPort(fd_);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) close(fd_);
}

// The text is parsed into sin_addr and the port is left at 0, so the system picks one. port_ stays
// 0 if socket, bind or getsockname fails.
UdpPeer::UdpPeer(const char* address) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    socklen_t length = sizeof a;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port_ = ntohs(a.sin_port);
}

UdpPeer::~UdpPeer() {
    if (fd_ >= 0) close(fd_);
}

bool UdpPeer::SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
}

// A 65536-byte buffer holds any UDP datagram whole and is then shrunk to its size. On timeout or
// error *from_port is left untouched and the result is empty.
std::vector<uint8_t> UdpPeer::Receive(int timeout_ms, uint16_t* from_port) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return {};
    std::vector<uint8_t> buffer(65536);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return {};
    buffer.resize(static_cast<size_t>(n));
    if (from_port) *from_port = ntohs(from.sin_port);
    return buffer;
}

// Checks done() after each dispatched message and again once the queue is empty, sleeping 1 ms
// with poll between rounds. Returns false as soon as the deadline passes, even if messages are
// still waiting.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        // One message at a time, so that a loop that never runs dry still ends.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
            if (done()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 1);
    }
}

// Pumps for at least ms of steady-clock time, then once more so that messages posted during the
// last sleep are handled before returning.
void PumpBriefly(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        qplatform::PumpPendingMessages();
        poll(nullptr, 0, 1);
    }
    qplatform::PumpPendingMessages();
}

}  // namespace testing_peer
