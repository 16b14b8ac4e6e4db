/*
 * Runs a thread that reads client commands on a loopback UDP socket, records every one, and on a
 * 5-byte start command streams packets cut from a fixed block bank to that sender, one packet per
 * blocksPerPacket times 30 ms. Everything the thread shares with callers sits under mutex_, and
 * changed_ wakes waiters whenever a command or an empty datagram arrives. Stop wakes the thread
 * through the eventfd, joins it, then closes the sockets. With a clock in the settings the thread
 * never sends and the caller paces packets through SendDue.
 */
#include "audio_service.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace camserver {
namespace {

// Codes in byte 0 of a client datagram; only start and stop change the stream.
constexpr uint8_t kStart = 1, kStop = 2, kKeepAlive = 3, kVolume = 4;
// Byte 1 of every packet header.
constexpr uint8_t kMarker = 0x80;

struct Bank {
    uint8_t blocks[AudioService::kBankBlocks][AudioService::kBlockBytes];
    Bank() {
        uint32_t x = 0x51A7C0DEu;  // fixed, so every run sends the same bank
        for (auto& block : blocks)
            for (uint8_t& b : block) {
                // A linear congruential step; only the top byte is kept, since the low bits of
                // such a generator repeat with short periods.
                x = x * 1664525u + 1013904223u;
                b = static_cast<uint8_t>(x >> 24);
            }
    }
};

const Bank& TheBank() {
    // Built once, on first use; C++ makes this static initialisation thread-safe.
    static const Bank bank;
    return bank;
}

int BoundUdp(const char* address, uint16_t port, uint16_t* bound) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    // getsockname after bind reports the port the kernel picked when port is 0.
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        return -1;
    }
    if (bound) *bound = ntohs(a.sin_port);
    return fd;
}

}  // namespace

bool ParseAudioFault(const std::string& word, AudioFault* fault) {
    static const struct {
        const char* word;
        AudioFault fault;
    } kWords[] = {{"audio-short", AudioFault::kShort},
                  {"audio-foreign", AudioFault::kForeign},
                  {"audio-disorder", AudioFault::kDisorder},
                  {"audio-oversize", AudioFault::kOversize},
                  {"audio-bad-size", AudioFault::kBadSize}};
    for (const auto& w : kWords) {
        if (word == w.word) {
            *fault = w.fault;
            return true;
        }
    }
    return false;
}

// Indices wrap modulo 2048, so block 2048 is block 0 again; at 30 ms a block, the bank lasts about
// 61 s.
const uint8_t* AudioService::BankBlock(int i) { return TheBank().blocks[i % kBankBlocks]; }

AudioService::AudioService(AudioSettings settings) : settings_(std::move(settings)) {
    // The clamp to 1..60 matches the 60-block payload buffer in SendDueLocked.
    if (settings_.blocksPerPacket < 1) settings_.blocksPerPacket = 1;
    if (settings_.blocksPerPacket > 60) settings_.blocksPerPacket = 60;
    // Above the largest packet, 8 + 60 × 32 = 1928 bytes, so building a packet does not
    // reallocate.
    packet_.reserve(4096);
}

AudioService::~AudioService() { Stop(); }

uint64_t AudioService::Now() const {
    if (settings_.clock) return settings_.clock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool AudioService::Start(std::string* error) {
    // A second Start while bound does nothing.
    if (fd_ >= 0) return true;
    fd_ = BoundUdp("127.0.0.1", settings_.port, &port_);
    if (fd_ < 0) {
        *error = "cannot bind UDP 127.0.0.1:" + std::to_string(settings_.port) + ": " + std::strerror(errno);
        return false;
    }
    // If this bind fails, foreignFd_ stays -1 and only the foreign fault is skipped.
    foreignFd_ = BoundUdp("127.0.0.2", 0, nullptr);  // only for the foreign-sender fault
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread(&AudioService::Loop, this);
    return true;
}

void AudioService::Stop() {
    if (thread_.joinable()) {
        uint64_t one = 1;
        // Any write makes the eventfd readable, which ends Loop.
        if (write(wakeFd_, &one, sizeof one) < 0) std::perror("camserver: eventfd");
        thread_.join();
    }
    // Closing after the join means the thread never polls a closed descriptor; resetting to -1
    // makes a second Stop harmless.
    for (int* fd : {&fd_, &foreignFd_, &wakeFd_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void AudioService::Loop() {
    uint8_t buffer[2048];
    for (;;) {
        // -1 makes poll wait for a datagram or the wake alone.
        int timeout = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (streaming_ && !settings_.clock) {
                const uint64_t now = Now();
                SendDueLocked(now);
                // E.g. 2 blocks per packet and 5 packets sent: the next is due at streamStart_ + 5
                // × 2 × 30 = +300 ms.
                const uint64_t next = streamStart_ + static_cast<uint64_t>(sent_) * settings_.blocksPerPacket * kBlockMs;
                timeout = next > now ? static_cast<int>(next - now) : 0;
            }
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        // The wake is checked first, so Stop wins even with a datagram pending.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n > 0) {
                HandleCommand(buffer, n, from.sin_addr.s_addr, from.sin_port);
            } else if (n == 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                // Capped at 64 entries, dropping the oldest.
                if (emptyFrom_.size() >= 64) emptyFrom_.erase(emptyFrom_.begin());  // nobody waits for these
                emptyFrom_.push_back(from.sin_port);
                changed_.notify_all();
            }
        }
    }
}

void AudioService::SendToClientLocked(int fd, const uint8_t* bytes, size_t n) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = clientAddress_;
    to.sin_port = clientPort_;
    sendto(fd, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void AudioService::HandleCommand(const uint8_t* bytes, long n, uint32_t fromAddress, uint16_t fromPort) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The caller passes only n > 0, so byte 0 exists; value is 0 for a 1-byte datagram.
    const uint8_t code = bytes[0];
    const uint8_t value = n > 1 ? bytes[1] : 0;
    // Every datagram is recorded, whatever its length, before the length check.
    commands_.push_back(AudioCommand{code, value});
    changed_.notify_all();
    if (settings_.verbose) {
        static const char* kNames[] = {"?", "START", "STOP", "KEEPALIVE", "VOLUME"};
        std::printf("audio command %s (%u, %u) from port %u, %ld bytes\n", code <= 4 ? kNames[code] : "?", code,
                    value, ntohs(fromPort), n);
        std::fflush(stdout);
    }
    if (n != 5) return;  // commands are exactly 5 bytes
    if (code == kStart) {
        // A start redirects the stream to its sender and restarts both the sequence and the clock.
        clientAddress_ = fromAddress;
        clientPort_ = fromPort;
        streaming_ = true;
        streamStart_ = Now();
        sent_ = 0;
    } else if (code == kStop) {
        streaming_ = false;
    }
    (void)kKeepAlive;
    (void)kVolume;
}

void AudioService::SendPacketLocked(int fd, uint32_t seq, const uint8_t* payload, uint16_t size, uint16_t claimed) {
    // Header: byte 0 zero, byte 1 the marker, bytes 2–5 the sequence and bytes 6–7 the claimed
    // size, both least significant byte first; the payload follows.
    packet_.assign(8, 0);
    packet_[1] = kMarker;
    for (int i = 0; i < 4; ++i) packet_[2 + i] = static_cast<uint8_t>(seq >> (8 * i));
    packet_[6] = static_cast<uint8_t>(claimed);
    packet_[7] = static_cast<uint8_t>(claimed >> 8);
    packet_.insert(packet_.end(), payload, payload + size);
    SendToClientLocked(fd, packet_.data(), packet_.size());
}

int AudioService::SendDueLocked(uint64_t now) {
    if (!streaming_) return 0;
    const int per = settings_.blocksPerPacket;
    int count = 0;
    uint8_t payload[60 * kBlockBytes];
    // Packet k is due once its blocks would have started playing.
    while (streamStart_ + static_cast<uint64_t>(sent_) * per * kBlockMs <= now) {
        // Packet k carries bank blocks k × per through k × per + per − 1; with per 2, packet 3
        // carries blocks 6 and 7. A late call sends every overdue packet in one loop.
        for (int b = 0; b < per; ++b)
            std::memcpy(payload + b * kBlockBytes, BankBlock(static_cast<int>(sent_) * per + b), kBlockBytes);
        // At most 60 × 32 = 1920, which fits in 16 bits.
        const uint16_t size = static_cast<uint16_t>(per * kBlockBytes);
        SendPacketLocked(fd_, sent_, payload, size, size);
        ++sent_;
        ++count;
    }
    return count;
}

int AudioService::SendDue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return SendDueLocked(Now());
}

void AudioService::Inject(AudioFault fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (clientPort_ == 0) return;  // nobody to send to yet
    // Zeroed; the short and oversize faults send its leading bytes as they are.
    uint8_t payload[3000] = {0};
    const uint16_t blockBytes = kBlockBytes;
    switch (fault) {
    case AudioFault::kShort:
        SendToClientLocked(fd_, payload, 10);
        break;
    case AudioFault::kForeign:
        if (foreignFd_ >= 0) SendPacketLocked(foreignFd_, sent_, BankBlock(0), blockBytes, blockBytes);
        break;
    case AudioFault::kDisorder:
        // Repeats the previous sequence number, but carries block 0 rather than that packet's
        // blocks.
        if (sent_ > 0) SendPacketLocked(fd_, sent_ - 1, BankBlock(0), blockBytes, blockBytes);
        break;
    case AudioFault::kOversize:
        payload[1] = kMarker;
        SendToClientLocked(fd_, payload, sizeof payload);
        break;
    case AudioFault::kBadSize:
        SendPacketLocked(fd_, sent_, BankBlock(0), blockBytes, 4 * blockBytes);
        // The fault takes a sequence number, so the next regular packet follows it in sequence and
        // is due one packet interval later.
        ++sent_;
        break;
    }
}

std::vector<AudioCommand> AudioService::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

bool AudioService::WaitForCommands(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate is checked again on each wake; false when the timeout passes first.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return commands_.size() >= count; });
}

bool AudioService::WaitUntilRead(int timeoutMs) {
    uint16_t port = 0;
    // A fresh socket on its own port, so that port marks this call's datagram.
    const int fd = BoundUdp("127.0.0.1", 0, &port);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // An empty datagram; sendto returns 0 bytes sent on success.
    const bool sent = sendto(fd, "", 0, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    if (!sent) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    // Ports are stored as received, in network order, hence htons.
    auto came = [&] { return std::find(emptyFrom_.begin(), emptyFrom_.end(), htons(port)) != emptyFrom_.end(); };
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), came)) return false;
    // Removes only this call's entry, leaving those of other calls.
    emptyFrom_.erase(std::find(emptyFrom_.begin(), emptyFrom_.end(), htons(port)));
    return true;
}

bool AudioService::Streaming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return streaming_;
}

uint32_t AudioService::PacketsSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
}

}  // namespace camserver
