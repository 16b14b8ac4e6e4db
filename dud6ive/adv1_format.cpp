/*
 * Writes and reads the 16-byte ADV1 header through explicit little-endian byte helpers, so the
 * layout does not depend on the host's byte order. The static_asserts tie the format's sizes to
 * libsodium's constants, so the payload layout and the cryptographic calls stay in step.
 */
#include "adv1_format.h"

#include <sodium.h>

#include <cstring>

namespace dud6 {

static_assert(kCheckSize == crypto_generichash_BYTES_MIN);
static_assert(kSaltSize == crypto_pwhash_SALTBYTES);
static_assert(kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kMacSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

namespace {
void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
uint32_t Get32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
}  // namespace

void WriteHeader(uint8_t* at, const Header& header) {
    std::memcpy(at, kMagic, sizeof kMagic);
    at[4] = kVersion;
    at[5] = header.flags;
    // Layout: magic at 0 to 3, version at 4, flags at 5, width at 6, height at 8, a reserved zero
    // at 10, body length at 12; width 720 is stored as 0xD0, 0x02.
    Put16(at + 6, header.width);
    Put16(at + 8, header.height);
    Put16(at + 10, 0);
    Put32(at + 12, header.bodyLength);
}

bool ReadHeader(const uint8_t* at, Header* header) {
    if (std::memcmp(at, kMagic, sizeof kMagic) != 0 || at[4] != kVersion) return false;
    // Only the sealed flag may be set and the reserved field must be zero: flags 0x03 are
    // rejected.
    if ((at[5] & ~kFlagSealed) != 0 || Get16(at + 10) != 0) return false;
    header->flags = at[5];
    header->width = Get16(at + 6);
    header->height = Get16(at + 8);
    header->bodyLength = Get32(at + 12);
    return true;
}

}  // namespace dud6
