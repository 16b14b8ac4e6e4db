// The input of the responses harness: how the bytes arrive and how the owner reads them,
// then the bytes a server sent.
#pragma once

#include <cstdint>

namespace responses_fuzz {

// Byte 0: bytes per arrival, (byte + 1) * kChunkStep.
constexpr uint32_t kChunkStep = 7;
// Byte 1: the owner's frame buffer, by index (the owners pass MAX_RECV_SIZE).
constexpr uint32_t kOwnerSizes[] = {0x20000, 156, 17, 16, 1, 4096, 0x1FFFF, 8};
constexpr uint32_t kOwnerSizeCount = sizeof kOwnerSizes / sizeof kOwnerSizes[0];

}  // namespace responses_fuzz
