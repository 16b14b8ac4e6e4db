// The input of the ADV1 decoder harness: a mode byte, then the frame payload as a
// response carries it (VitcInfo block optional).
#pragma once

#include <cstdint>

namespace adv1_fuzz {

// Mode bits 0-1: the PIN passed.
enum PinMode : uint8_t { kNoPin, kRightPin, kEmptyPin, kLongPin };
constexpr uint8_t kPinMask = 0x03;
constexpr uint8_t kControlHeader = 0x04;  // 48-byte info headers, as the video control has
// The harness mends the payload so the fuzzer gets past the check and the seal: a plain
// frame gets the right check of its JPEG; in a sealed one the bytes after salt and nonce
// (but the last 16) are taken as the JPEG and sealed under the right PIN.
constexpr uint8_t kMend = 0x08;

constexpr const char* kPin = "1234";
constexpr const char* kLongPinText = "123456789012";

}  // namespace adv1_fuzz
