// The script of the client-intake harness: what a server sends over the connection and
// when the owner takes responses.
#pragma once

#include <cstdint>

namespace intake_fuzz {

// Byte 0, bit 0: the owner takes a response whenever one is whole (as the view's paint and
// frame timer do); clear: only at kTake, until the end of the script.
constexpr uint8_t kOwnerTakesAtOnce = 0x01;

enum Op : uint8_t {
    kRaw,       // u16 length, then that many bytes, sent as they stand
    kResponse,  // type index, length class, body: a response the harness makes up
    kTake,      // the owner takes up to (byte % 4) + 1 responses
    kSettle,    // send what is queued and let the client read
    kReconnect, // the server closes the connection; the client connects again
    kOpCount
};

// Response types by index (byte % count); the last entry takes the next byte as it stands.
constexpr uint8_t kTypes[] = {0x30, 0xA0, 0x00, 0x02, 0x40, 0x42, 0x77};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

// Length classes (byte % count): a byte, a u16, a u32 below the ring plus a little, or edges.
enum LengthClass : uint8_t { kLenByte, kLenU16, kLenU32, kLenEdge, kLenClassCount };
// The edges: the ring's largest response body, the first that never fits, the owner's buffer.
constexpr int32_t kEdges[] = {0, 0x7FFF7, 0x7FFF8, 0x20000, 0x20001, 520000, 100000, 0x7FFFFFFF, -1, 156};
constexpr int kEdgeCount = sizeof kEdges / sizeof kEdges[0];

}  // namespace intake_fuzz
