// The audio protocol between the audio control and the camera server's audio
// service, over UDP; all numbers little-endian. Shared with the simulator.
#pragma once

#include <cstdint>
#include <cstring>

// AUDIO_COMMAND: client to server, exactly 5 bytes: code, value (volume only), 3 zero bytes.
constexpr uint8_t AUDIO_CMD_START = 1;
constexpr uint8_t AUDIO_CMD_STOP = 2;
constexpr uint8_t AUDIO_CMD_KEEPALIVE = 3;
constexpr uint8_t AUDIO_CMD_VOLUME = 4;
constexpr int AUDIO_COMMAND_SIZE = 5;

// AUDIO_PACKET: server to client: a byte not examined, AUDIO_DATA_MARKER, SeqNum
// (uint32), payload size (uint16), then the TrueSpeech payload.
constexpr uint8_t AUDIO_DATA_MARKER = 0x80;
constexpr int AUDIO_PACKET_HEADER = 8;
constexpr int AUDIO_PACKET_MIN = 17;      // fewer bytes are refused
constexpr int AUDIO_RECEIVE_BUFFER = 2048;

enum class AudioPacketCheck {
    kTooShort,  // under AUDIO_PACKET_MIN bytes, or fewer payload bytes than the size field says
    kNotAudio,  // byte 1 is not the marker
    kAudio,
};

struct AudioPacketView {
    uint32_t seqNum = 0;
    uint16_t payloadSize = 0;
    const uint8_t* payload = nullptr;
};

// Checks one received datagram of n bytes (n < 0: a failed receive) and reads its
// header. The payload never reaches past the n bytes received.
inline AudioPacketCheck CheckAudioPacket(const uint8_t* data, int n, AudioPacketView* view) {
    if (n < AUDIO_PACKET_MIN) return AudioPacketCheck::kTooShort;
    if (data[1] != AUDIO_DATA_MARKER) return AudioPacketCheck::kNotAudio;
    view->seqNum = static_cast<uint32_t>(data[2]) | static_cast<uint32_t>(data[3]) << 8 |
                   static_cast<uint32_t>(data[4]) << 16 | static_cast<uint32_t>(data[5]) << 24;
    view->payloadSize = static_cast<uint16_t>(data[6] | data[7] << 8);
    view->payload = data + AUDIO_PACKET_HEADER;
    if (view->payloadSize > n - AUDIO_PACKET_HEADER) return AudioPacketCheck::kTooShort;
    return AudioPacketCheck::kAudio;
}
