// Datagram sockets: one datagram per call, the sender's address, and the cut
// of a datagram longer than the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "loopback_peer.h"
#include "winsock/winsock.h"

namespace {

using testing_peer::UdpPeer;

// Each test gets a UDP socket bound to 127.0.0.1. The port is 0 in bind, so the system picks one,
// and getsockname reads it back into port_.
class DatagramTest : public testing::Test {
protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        s_ = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_NE(s_, INVALID_SOCKET);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = inet_addr("127.0.0.1");
        ASSERT_EQ(bind(s_, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        // len is both in and out: it gives the buffer size and gets the size written.
        int len = sizeof local;
        ASSERT_EQ(getsockname(s_, reinterpret_cast<sockaddr*>(&local), &len), 0);
        port_ = ntohs(local.sin_port);
        ASSERT_NE(port_, 0);
    }
    void TearDown() override {
        closesocket(s_);
        WSACleanup();
    }
    SOCKET s_ = INVALID_SOCKET;
    uint16_t port_ = 0;
};

TEST_F(DatagramTest, SendToReachesThePeerAndReceiveFromNamesTheSender) {
    UdpPeer peer;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(peer.Port());
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The five bytes go out as a single datagram.
    const char command[5] = {1, 0, 0, 0, 0};
    ASSERT_EQ(sendto(s_, command, 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 5);
    uint16_t from_port = 0;
    EXPECT_EQ(peer.Receive(5000, &from_port), std::vector<uint8_t>(command, command + 5));
    // The peer sees the datagram come from the fixture's bound port, so sendto used the existing
    // binding.
    EXPECT_EQ(from_port, port_);

    ASSERT_TRUE(peer.SendTo(port_, {9, 8, 7}));
    ASSERT_TRUE(peer.SendTo(port_, {6}));
    char buf[16];
    sockaddr_in from{};
    int fromlen = sizeof from;
    // Two datagrams are queued; the 16-byte buffer takes only the first, three bytes long, and
    // leaves the one-byte datagram for the next call.
    EXPECT_EQ(recvfrom(s_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromlen), 3);  // one at a time
    EXPECT_EQ(ntohs(from.sin_port), peer.Port());
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(recvfrom(s_, buf, sizeof buf, 0, nullptr, nullptr), 1);
}

TEST_F(DatagramTest, ADatagramLongerThanTheBufferFillsItFailsAndStillNamesItsSender) {
    UdpPeer stranger("127.0.0.2");
    std::vector<uint8_t> big(3000, 0x5a);
    ASSERT_TRUE(stranger.SendTo(port_, big));
    std::vector<char> buf(2048);
    sockaddr_in from{};
    int fromlen = sizeof from;
    // A 3000-byte datagram into 2048 bytes fails with WSAEMSGSIZE. The buffer still gets the first
    // 2048 bytes, and from still names the sender.
    EXPECT_EQ(recvfrom(s_, buf.data(), 2048, 0, reinterpret_cast<sockaddr*>(&from), &fromlen), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(from.sin_addr.s_addr, inet_addr("127.0.0.2"));
    EXPECT_EQ(buf[2047], 0x5a);
}

}  // namespace
