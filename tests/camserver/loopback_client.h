// A blocking loopback client and a server fixture for the simulator's tests.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "camserver.h"
#include "quelixnet/quelixmsg.h"

namespace camtest {

// Every wait is bounded, so a silent server fails a test instead of hanging it.
constexpr int kTimeoutMs = 10000;
constexpr int64_t kClockMs = 1700000000123;

struct Response {
    std::vector<uint8_t> header;  // the 8 header bytes
    std::vector<uint8_t> body;
    uint8_t type() const { return header[1]; }
};

class LoopbackClient {
public:
    explicit LoopbackClient(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~LoopbackClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool connected() const { return connected_; }

    void SendBytes(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Through the client's own encoder.
    void Send(const ReqMsg& msg) {
        uint8_t buf[MAX_REQ_MSG_SIZE];
        int32_t pos = 0;
        int32_t n = EncodeReqMsg(buf, pos, msg);
        ASSERT_GT(n, 0);
        SendBytes(std::vector<uint8_t>(buf, buf + n));
    }

    // Ends the sending side, as a client does that closes after its last request.
    void FinishSending() { ASSERT_EQ(shutdown(fd_, SHUT_WR), 0); }

    // Exactly n bytes, or fewer when the server closes or is silent too long.
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, kTimeoutMs) <= 0) break;
            uint8_t chunk[65536];
            ssize_t got = recv(fd_, chunk, std::min(sizeof chunk, n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), chunk, chunk + got);
        }
        return out;
    }

    std::optional<Response> ReadResponse() {
        Response r;
        r.header = Read(RES_MSG_HEADER_SIZE);
        if (r.header.size() != RES_MSG_HEADER_SIZE) return std::nullopt;
        int32_t length;
        std::memcpy(&length, r.header.data() + 4, 4);
        if (length < 0) return std::nullopt;
        r.body = Read(static_cast<size_t>(length));
        if (r.body.size() != static_cast<size_t>(length)) return std::nullopt;
        return r;
    }

    // True when the server closed the connection (end of stream, nothing more).
    bool ClosedByServer() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, kTimeoutMs) <= 0) return false;
        uint8_t b;
        return recv(fd_, &b, 1, 0) <= 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

inline ReqMsg Request(uint8_t type) {
    ReqMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.nType = type;
    return msg;
}

inline ReqMsg FrameRequest(uint8_t option) {
    ReqMsg msg = Request(REQ_ONE_FRAME);
    msg.u.oneFrame.nOption = option;
    return msg;
}

class ServerFixture : public ::testing::Test {
protected:
    // Tests change settings_ before calling StartServer.
    void StartServer() {
        settings_.port = 0;
        settings_.clock = [] { return kClockMs; };
        server_ = std::make_unique<camserver::CamServer>(settings_);
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
        client_ = std::make_unique<LoopbackClient>(server_->Port());
        ASSERT_TRUE(client_->connected());
    }
    void TearDown() override {
        client_.reset();
        if (server_) server_->Stop();
    }
    // Waits until the server has logged `count` requests in all.
    void AwaitLogged(size_t count) { ASSERT_TRUE(server_->WaitForRequests(count, kTimeoutMs)); }

    camserver::Settings settings_;
    std::unique_ptr<camserver::CamServer> server_;
    std::unique_ptr<LoopbackClient> client_;
};

}  // namespace camtest
