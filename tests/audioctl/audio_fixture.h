// What the audio tests share: a server on 127.0.0.1 (and a stranger on
// 127.0.0.2) on the system's sockets, audio packets as bytes, a socket that
// counts its datagrams, and the debug output and message boxes as they came.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "audioctl/audiosocket.h"
#include "desktop/headless/headless_desktop.h"
#include "loopback_peer.h"
#include "win/debug_output.h"

namespace audio_test {

using testing_peer::PumpUntil;
using testing_peer::UdpPeer;

constexpr long kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// An audio packet: the header with its size field, then the payload bytes.
inline std::vector<uint8_t> Packet(uint32_t seq, uint16_t size, const std::vector<uint8_t>& payload,
                                   uint8_t marker = 0x80) {
    std::vector<uint8_t> p(8 + payload.size());
    p[1] = marker;
    for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<uint8_t>(seq >> (8 * i));
    p[6] = static_cast<uint8_t>(size);
    p[7] = static_cast<uint8_t>(size >> 8);
    std::copy(payload.begin(), payload.end(), p.begin() + 8);
    return p;
}
inline std::vector<uint8_t> Packet(uint32_t seq, uint16_t size, size_t payloadBytes, uint8_t marker = 0x80) {
    return Packet(seq, size, std::vector<uint8_t>(payloadBytes, 0x11), marker);
}
inline std::vector<uint8_t> Packet(uint32_t seq, uint16_t size) { return Packet(seq, size, size_t{size}); }
inline std::vector<uint8_t> Packet(uint32_t seq, const std::vector<uint8_t>& payload) {
    return Packet(seq, static_cast<uint16_t>(payload.size()), payload);
}

class CountingSocket : public CAudioSocket {
public:
    void OnReceive(int error) override {
        CAudioSocket::OnReceive(error);
        ++received;
    }
    int received = 0;
};

// The debug output's lines and the desktop's message texts, in order.
class Recorder {
public:
    Recorder() {
        qplatform::SetDebugOutput([this](const char* line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
        qplatform::GetHeadlessDesktop().Clear();
    }
    ~Recorder() { qplatform::SetDebugOutput({}); }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    static std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& item : qplatform::GetHeadlessDesktop().Shown())
            if (item.kind == "messagebox") texts.push_back(item.text);
        return texts;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A socket made as the player makes it, talking to a server peer.
class SocketFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxSocketInit());
        socket_ = std::make_unique<CountingSocket>();
        ASSERT_TRUE(socket_->Create(0, SOCK_DGRAM, kAllEvents, nullptr));
        CString address;
        UINT port = 0;
        ASSERT_TRUE(socket_->GetSockName(address, port));
        clientPort_ = static_cast<uint16_t>(port);
        socket_->SetServer(("127.0.0.1:" + std::to_string(server_.Port())).c_str());
    }

    // Sends a datagram from the server (or the stranger) and waits until the socket has handled it.
    void Deliver(const std::vector<uint8_t>& bytes, bool foreign = false) {
        const int before = socket_->received;
        ASSERT_TRUE((foreign ? stranger_ : server_).SendTo(clientPort_, bytes));
        ASSERT_TRUE(PumpUntil([&] { return socket_->received > before; }));
    }
    // The next command the server received (empty when none came within timeout_ms).
    std::vector<uint8_t> NextCommand(int timeout_ms = 2000) { return server_.Receive(timeout_ms); }
    void ExpectCommand(uint8_t code, uint8_t value = 0) {
        EXPECT_EQ(NextCommand(), (std::vector<uint8_t>{code, value, 0, 0, 0}));
    }
    void ExpectNoCommand() { EXPECT_TRUE(NextCommand(50).empty()); }

    Recorder recorder_;
    UdpPeer server_{"127.0.0.1"};
    UdpPeer stranger_{"127.0.0.2"};
    std::unique_ptr<CountingSocket> socket_;
    uint16_t clientPort_ = 0;
};

}  // namespace audio_test
