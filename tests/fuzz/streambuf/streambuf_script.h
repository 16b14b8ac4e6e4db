// The script the ring-buffer harness runs: a capacity, then operations with lengths.
#pragma once

#include <cstdint>

namespace streambuf_fuzz {

// Capacity byte: the ring holds kMinCapacity + byte * kCapacityStep bytes.
constexpr int32_t kMinCapacity = 2;
constexpr int32_t kCapacityStep = 3;

// One byte per operation (op % kOpCount), then for the sized ones an int16 length.
enum Op : uint8_t { kWrite, kRead, kSkipTo, kSkipDrop, kPeek, kClear, kSavePos, kRestorePos, kOpCount };

}  // namespace streambuf_fuzz
