// The server's side of the camera protocol: how long each request is, and the bytes of
// each response, built with the client's own message codec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings.h"

namespace camserver {

// Wire size of a request, type byte included; 0x90 gives the 6-byte form; 0 for a type
// outside the protocol.
int RequestSize(uint8_t type);
constexpr int kPtzShortSize = 3;

// Where the request at the front of the received bytes ends. Requests carry no length, and
// REQ_SET_PTZ comes in a 6-byte and a 3-byte form: kShort and kLong take that form; kAuto
// takes 6 bytes when they are there, else 3 once waitOver says no more came in time.
enum class Framing {
    kWhole,     // *length bytes make the request
    kNeedMore,  // wait for more bytes
    kUnknown,   // a type outside the protocol: nothing after it can be delimited
};
Framing FrameRequest(const uint8_t* bytes, size_t size, PtzForm form, bool waitOver, size_t* length);

// A response without a body (status, authentication and rights responses).
std::vector<uint8_t> BodilessResponse(uint8_t version, uint8_t type);

struct CameraState {
    int quality = 5;
    bool qboxEnabled = false;
    int16_t qbox[4] = {};  // left, top, right, bottom
    int ambient = 3;
    int focus = 4;
    int videoSource = 0;
    uint8_t overlayFlags = 0;
    uint8_t textColor = 0;
    std::string caption;
    bool operator==(const CameraState&) const = default;
};

// RES_PARAMETERS: header and the 156-byte body. The reserved int32 holds the video source,
// the reserved 8 bytes the QBOX rectangle.
std::vector<uint8_t> ParametersResponse(uint8_t version, const CameraState& state);

struct FrameHeader {
    uint8_t version = 0x12;
    uint8_t imageFlags = 0;
    uint8_t imageFlags2 = 0;
    bool vitc = true;
    int64_t timeMs = 0;  // since 1970, for VitcInfo
};

// RES_FRAME around an ADV1 payload, opening with VitcInfo when asked.
std::vector<uint8_t> FrameResponse(const FrameHeader& header, const uint8_t* payload, size_t length);

}  // namespace camserver
