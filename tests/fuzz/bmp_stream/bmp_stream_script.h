// The script the BMP-framed image stream harness reads: steps of one byte each,
// then what the step needs.
#pragma once

#include <cstdint>

namespace bmp_stream_fuzz {
inline constexpr uint8_t kDeliver = 0;     // U32 length (up to kMaxDelivery), then that many bytes
inline constexpr uint8_t kWriteReady = 1;  // ask what the browser may send
inline constexpr uint8_t kNewStream = 2;   // the stream ends; the next one starts empty
inline constexpr uint8_t kSteps = 3;
inline constexpr uint32_t kMaxDelivery = 600000;  // past the ring's 524,288 bytes
}  // namespace bmp_stream_fuzz
