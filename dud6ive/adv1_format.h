// The ADV1 payload, shared by the decoder and the encoder inside the library:
//   [optional 16-byte VitcInfo, skipped] header (16 bytes) body
// Header, little-endian: "ADV1", version, flags, width u16, height u16, 0 u16, body length u32.
// Plain body:  check (BLAKE2b-128 of header and JPEG), baseline JPEG.
// Sealed body: salt, nonce, XChaCha20-Poly1305 of the JPEG with the header as associated data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dud6 {

// The frame information block of the camera protocol; the library only skips it.
constexpr uint8_t kVitcMarker[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40};
constexpr size_t kVitcSize = 16;

constexpr uint8_t kMagic[4] = {'A', 'D', 'V', '1'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kFlagSealed = 0x01;
constexpr size_t kHeaderSize = 16;

constexpr size_t kCheckSize = 16;
constexpr size_t kSaltSize = 16;
constexpr size_t kNonceSize = 24;
constexpr size_t kMacSize = 16;
constexpr size_t kKeySize = 32;

// Largest picture: 720 x 576.
constexpr int kMaxWidth = 720;
constexpr int kMaxHeight = 576;

struct Header {
    uint8_t flags = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t bodyLength = 0;
};

void WriteHeader(uint8_t* at, const Header& header);
// False when the magic or version differ or a reserved field is set.
bool ReadHeader(const uint8_t* at, Header* header);

// Bytes of a 24-bit row padded to 4 bytes.
constexpr size_t RowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

}  // namespace dud6
