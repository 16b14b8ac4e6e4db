// The camera server's audio service on UDP 127.0.0.1: AUDIO_CMD_START from a
// client starts a stream of AUDIO_PACKETs to it at TrueSpeech's real rate
// (32 bytes every 30 ms), AUDIO_CMD_STOP ends it, keep-alive and volume commands
// are logged. The header keeps clear of the system's socket headers, so a
// program on the platform's Windows Sockets may include it. No TrueSpeech
// encoder exists here: the payload cycles through a fixed bank of 2,048
// pseudo-random 32-byte blocks (TrueSpeech decodes any 32 bytes; these decode to
// noise-like sound). The bank lasts a minute before it repeats, so a lost,
// doubled or reordered block shows in what a client plays. Faults send one odd
// datagram each.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace camserver {

enum class AudioFault {
    kShort,     // a 10-byte datagram
    kForeign,   // a valid packet from 127.0.0.2 instead of the service's address
    kDisorder,  // the last packet again (an old sequence number)
    kOversize,  // a 3000-byte datagram
    kBadSize,   // a packet whose size field claims more payload than it carries
};
bool ParseAudioFault(const std::string& word, AudioFault* fault);

struct AudioSettings {
    uint16_t port = 8839;       // 0: any free port
    int blocksPerPacket = 2;    // 1-60; a packet every 30 ms times this
    bool verbose = false;       // print every command received
    // The stream's clock in ms. When set, packets go out only from SendDue()
    // (tests drive it with their own clock); otherwise the service paces itself.
    std::function<uint64_t()> clock;
};

struct AudioCommand {
    uint8_t code;
    uint8_t value;
};

class AudioService {
public:
    static constexpr int kBankBlocks = 2048;
    static constexpr int kBlockBytes = 32;
    static constexpr int kBlockMs = 30;
    // Block i of the bank.
    static const uint8_t* BankBlock(int i);

    explicit AudioService(AudioSettings settings);
    ~AudioService();
    AudioService(const AudioService&) = delete;
    AudioService& operator=(const AudioService&) = delete;

    bool Start(std::string* error);
    void Stop();
    uint16_t Port() const { return port_; }

    void Inject(AudioFault fault);
    // Sends every packet due by the settings' clock; returns how many went out.
    int SendDue();

    std::vector<AudioCommand> Commands() const;
    bool WaitForCommands(size_t count, int timeoutMs) const;
    // Waits until every datagram that reached the service before the call has been
    // handled (an empty datagram of its own, queued behind them, came through): true then.
    bool WaitUntilRead(int timeoutMs);
    bool Streaming() const;
    // Packets sent since the last start (the next sequence number).
    uint32_t PacketsSent() const;

private:
    void Loop();
    void HandleCommand(const uint8_t* bytes, long n, uint32_t fromAddress, uint16_t fromPort);
    void SendToClientLocked(int fd, const uint8_t* bytes, size_t n);
    int SendDueLocked(uint64_t now);
    void SendPacketLocked(int fd, uint32_t seq, const uint8_t* payload, uint16_t size, uint16_t claimed);
    uint64_t Now() const;

    AudioSettings settings_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<AudioCommand> commands_;
    std::vector<uint16_t> emptyFrom_;  // the ports empty datagrams came from, for WaitUntilRead
    bool streaming_ = false;
    uint32_t clientAddress_ = 0;  // network order; port 0: no client yet
    uint16_t clientPort_ = 0;
    uint64_t streamStart_ = 0;
    uint32_t sent_ = 0;
    std::vector<uint8_t> packet_;

    int fd_ = -1;
    int foreignFd_ = -1;  // bound to 127.0.0.2
    int wakeFd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace camserver
