// The camera server simulator: the camera protocol from the server's side, on 127.0.0.1.
// Tests start it in-process; the camserver program wraps it with a command line.
#pragma once

#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jpeg_cache.h"
#include "pictures.h"
#include "server_protocol.h"
#include "settings.h"

namespace camserver {

enum class Fault {
    kDrop,           // close every connection now
    kStall,          // read and log requests, answer none
    kResume,         // answer again
    kUnknownType,    // next frame answer: a header of type 0x77, no body
    kOversize,       // next frame answer: 200,000 body bytes
    kDamagedFrame,   // next frame answer: a payload byte flipped
    kBadResolution,  // next frame answer: resolution code 6
    kGarbage,        // next frame answer: 256 bytes of noise in place of a response
};

// Parses a standard-input command ("drop", "stall", ...); false for an unknown word.
bool ParseFault(const std::string& word, Fault* fault);

// The request log keeps this many of the latest requests: a server left running for
// days keeps a bounded window, and the tests read far fewer.
inline constexpr size_t kRequestLogLimit = 4096;

struct LoggedRequest {
    int connection;              // 1 for the first connection accepted, and so on
    uint8_t type;
    std::vector<uint8_t> bytes;  // the whole request, type byte first
};

class CamServer {
public:
    explicit CamServer(Settings settings);
    ~CamServer();
    CamServer(const CamServer&) = delete;
    CamServer& operator=(const CamServer&) = delete;

    // Listens on 127.0.0.1 at the port of the settings (0: a free one). False with a message.
    bool Start(std::string* error);
    void Stop();
    uint16_t Port() const { return port_; }

    void Inject(Fault fault);
    // Changes settings while running; the next answers follow them.
    void Update(const std::function<void(Settings&)>& change);

    // The latest requests, oldest first: all of them up to kRequestLogLimit.
    std::vector<LoggedRequest> Requests() const;
    // Every request logged since the start, also those the window no longer holds.
    size_t RequestCount() const;
    // Waits (up to timeoutMs) until at least count requests have been logged in all.
    bool WaitForRequests(size_t count, int timeoutMs) const;
    CameraState Camera() const;
    uint32_t FramesServed() const;

private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection* connection);
    // Handles one whole request; false closes the connection.
    bool Handle(Connection* connection, const uint8_t* request, size_t size);
    std::vector<uint8_t> FrameAnswer(Connection* connection, uint8_t option);
    // Records a request; returns whether the server was stalled when it came.
    bool Log(int connection, const uint8_t* bytes, size_t size);
    bool Send(Connection* connection, const std::vector<uint8_t>& bytes);

    mutable std::mutex mutex_;
    mutable std::condition_variable logged_;
    Settings settings_;
    CameraState camera_;
    PictureSource pictures_;
    JpegCache jpegs_;
    std::deque<LoggedRequest> log_;
    size_t logged_count_ = 0;
    uint32_t framesServed_ = 0;
    bool stalled_ = false;
    bool pendingFault_ = false;
    Fault nextFrameFault_ = Fault::kResume;

    int listenFd_ = -1;
    int wakeFd_ = -1;  // eventfd: tells every loop to stop
    uint16_t port_ = 0;
    bool running_ = false;
    std::thread acceptThread_;
    std::list<std::unique_ptr<Connection>> connections_;
    int nextConnectionId_ = 1;
};

}  // namespace camserver
