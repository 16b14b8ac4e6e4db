// The class library's datagram sockets: events on the creating thread's loop,
// host names in SendTo, the sender in ReceiveFrom.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "loopback_peer.h"
#include "mfc/socket.h"

namespace {

using testing_peer::PumpUntil;
using testing_peer::UdpPeer;

// Each OnReceive call records its thread and error code and reads one datagram, so received holds
// one entry per event.
class RecordingSocket : public CSocket {
public:
    void OnReceive(int error) override {
        thread = GetCurrentThreadId();
        errors.push_back(error);
        char buf[64];
        // ReceiveFrom also fills sender and senderPort. Only a positive count is stored, so an
        // empty or failed read leaves received unchanged.
        const int n = ReceiveFrom(buf, sizeof buf, sender, senderPort);
        if (n > 0) received.emplace_back(buf, buf + n);
    }
    DWORD thread = 0;
    std::vector<int> errors;
    std::vector<std::vector<char>> received;
    CString sender;
    UINT senderPort = 0;
};

// Asks for every kind of event, though these tests only check reads.
constexpr long kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

TEST(SocketTest, DatagramsReachOnReceiveOnTheCreatingThreadOneEach) {
    ASSERT_TRUE(AfxSocketInit());
    RecordingSocket socket;
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, kAllEvents, nullptr));
    CString address;
    UINT port = 0;
    ASSERT_TRUE(socket.GetSockName(address, port));
    ASSERT_NE(port, 0u);

    UdpPeer peer;
    // A host name is resolved; the datagram leaves from the socket's port.
    ASSERT_EQ(socket.SendTo("\x01\0\0\0\0", 5, peer.Port(), "localhost"), 5);
    uint16_t from = 0;
    EXPECT_EQ(peer.Receive(5000, &from).size(), 5u);
    // The peer sees the sender's port as the port GetSockName reported, so SendTo used the
    // socket's own binding.
    EXPECT_EQ(from, port);

    ASSERT_TRUE(peer.SendTo(static_cast<uint16_t>(port), {'a', 'b'}));
    ASSERT_TRUE(peer.SendTo(static_cast<uint16_t>(port), {'c'}));
    // The condition needs two entries, and each event reads one datagram, so two separate receive
    // events had to be dispatched on this thread.
    ASSERT_TRUE(PumpUntil([&] { return socket.received.size() == 2; }));
    EXPECT_EQ(socket.thread, GetCurrentThreadId());
    EXPECT_EQ(socket.received[0], (std::vector<char>{'a', 'b'}));
    EXPECT_EQ(socket.received[1], (std::vector<char>{'c'}));
    EXPECT_EQ(socket.sender, "127.0.0.1");
    EXPECT_EQ(socket.senderPort, peer.Port());
}

TEST(SocketTest, SendToWorksFromAnotherThreadAndRefusesAHostThatDoesNotResolve) {
    ASSERT_TRUE(AfxSocketInit());
    CSocket socket;
    ASSERT_TRUE(socket.Create(0, SOCK_DGRAM, kAllEvents, nullptr));
    UdpPeer peer;
    int sent = 0;
    // The join comes before the check, so the send has finished when sent is read.
    std::thread([&] { sent = socket.SendTo("\x03\0\0\0\0", 5, peer.Port(), "127.0.0.1"); }).join();
    EXPECT_EQ(sent, 5);
    EXPECT_EQ(peer.Receive().size(), 5u);
    // A name that cannot be resolved makes SendTo return SOCKET_ERROR instead of sending.
    EXPECT_EQ(socket.SendTo("x", 1, peer.Port(), "no such host!"), SOCKET_ERROR);
}

TEST(SocketTest, AClosedSocketHearsNothingMore) {
    ASSERT_TRUE(AfxSocketInit());
    auto* socket = new RecordingSocket;
    ASSERT_TRUE(socket->Create(0, SOCK_DGRAM, kAllEvents, nullptr));
    CString address;
    UINT port = 0;
    ASSERT_TRUE(socket->GetSockName(address, port));
    UdpPeer peer;
    ASSERT_TRUE(peer.SendTo(static_cast<uint16_t>(port), {'z'}));
    // The event may already be posted; the socket goes before it is dispatched.
    delete socket;
    // Pumping after the delete gives any event already posted a chance to be dispatched. The test
    // passes only if that dispatch does not reach the deleted object.
    testing_peer::PumpBriefly(20);
}

}  // namespace
