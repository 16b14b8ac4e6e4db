// The far end of the tests' connections: a TCP server on 127.0.0.1 built on
// the system's sockets, kept apart from the Windows Sockets headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace testing_peer {

class LoopbackServer {
public:
    LoopbackServer();  // listening on 127.0.0.1, a free port
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return port_; }
    // Takes the next queued connection (waiting up to timeout_ms); it becomes the current one.
    bool Accept(int timeout_ms = 5000);
    bool Send(const std::vector<uint8_t>& bytes);
    // Sends what the socket takes now without waiting; returns the bytes sent.
    size_t SendSome(const uint8_t* bytes, size_t n);
    // Reads until n bytes came or timeout_ms passed with nothing more.
    std::vector<uint8_t> Receive(size_t n, int timeout_ms = 5000);
    // Everything that has arrived by now, without waiting.
    std::vector<uint8_t> ReceiveAvailable();
    // Closes the current connection (gracefully, or with a reset).
    void CloseConnection(bool reset = false);
    bool HasConnection() const { return conn_ >= 0; }
    // Closes the listening socket: later connections to the port are refused.
    void StopListening();
    // The client's end has closed: nothing is waiting and a read would give the end of the stream.
    bool PeerClosed();
    // Bytes sent on the current connection that the client's end has not yet received.
    size_t InFlight() const;

private:
    int listen_ = -1;
    int conn_ = -1;
    uint16_t port_ = 0;
};

// A port on 127.0.0.1 where nobody listens: connections to it are refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A UDP endpoint on a loopback address (127.0.0.1, or 127.0.0.2 to be a stranger).
class UdpPeer {
public:
    explicit UdpPeer(const char* address = "127.0.0.1");
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t Port() const { return port_; }
    bool SendTo(uint16_t port, const std::vector<uint8_t>& bytes);
    // The next datagram (waiting up to timeout_ms); empty when none came. *from_port: its sender's port.
    std::vector<uint8_t> Receive(int timeout_ms = 5000, uint16_t* from_port = nullptr);

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// TCP_NODELAY as the system's descriptor of this process bound to the local port has it:
// 0 or 1, or -1 when no such stream socket is open.
int NoDelayOfLocalPort(uint16_t port);

// Runs the thread's message loop until done() holds or timeout_ms of real time
// passed (socket events need real time; nothing here measures it). Returns done().
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000);
// Runs the loop for a short while so that anything about to arrive does.
void PumpBriefly(int ms = 50);

}  // namespace testing_peer
