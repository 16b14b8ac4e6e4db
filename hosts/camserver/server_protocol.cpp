/*
 * Delimits requests in the received byte stream by looking up a fixed size for each type byte,
 * with REQ_SET_PTZ's two forms chosen by PtzForm and a wait flag. It also builds the responses
 * with the client's message codec. Every response starts with the header PutHeader writes, whose
 * length field counts only the body that follows. The Put functions advance pos themselves, so
 * fields must be written strictly in wire order.
 */
#include "server_protocol.h"

#include <algorithm>
#include <cstring>

#include "quelixnet/quelixmsg.h"

namespace camserver {

int RequestSize(uint8_t type) {
    switch (type) {
    case REQ_SELECT_CAMERA_VTX: return 1 + VTX_HOST_SIZE + 2 + 1;
    case REQ_ONE_FRAME: return 2;
    case REQ_SET_IDLE_TIMEOUT: return 3;
    case REQ_AUTH: return 1 + 2 * AUTH_TEXT_SIZE;
    case REQ_DISCONNECT: return 2;
    case REQ_SET_VC_END:
    case REQ_SET_VC_BEGIN: return 5;
    case REQ_SET_VIDEO_SOURCE: return 2;
    case REQ_SET_QBOX: return 10;
    case REQ_SET_QUALITY_LEVEL:
    case REQ_SET_QBOX_AMBIENT:
    case REQ_SET_FOCUS_LEVEL: return 2;
    case REQ_SET_PTZ: return 6;
    case REQ_PARAMETERS: return 5;
    default: return 0;
    }
}

Framing FrameRequest(const uint8_t* bytes, size_t size, PtzForm form, bool waitOver, size_t* length) {
    if (size == 0) return Framing::kNeedMore;
    // For REQ_SET_PTZ, need starts as the 6-byte form; zero means the type is not in the table.
    size_t need = static_cast<size_t>(RequestSize(bytes[0]));
    if (need == 0) return Framing::kUnknown;
    // The 3-byte form is considered only once three bytes are in. kShort always takes it; kAuto
    // takes it only when fewer than six bytes arrived and waitOver is set. With 4 bytes, kAuto
    // returns kNeedMore until waitOver, then a 3-byte request.
    if (bytes[0] == REQ_SET_PTZ && form != PtzForm::kLong && size >= kPtzShortSize) {
        if (form == PtzForm::kShort || (size < need && waitOver)) need = kPtzShortSize;
    }
    if (size < need) return Framing::kNeedMore;
    *length = need;
    return Framing::kWhole;
}

namespace {
// pos is taken by reference and advanced by each Put call, so the caller goes on writing the body
// right after the header.
void PutHeader(uint8_t* buf, int32_t& pos, uint8_t version, uint8_t type, uint8_t flags, uint8_t flags2,
               int32_t length) {
    PutByte(buf, pos, version);
    PutByte(buf, pos, type);
    PutByte(buf, pos, flags);
    PutByte(buf, pos, flags2);
    PutInt32(buf, pos, length);
}
}  // namespace

std::vector<uint8_t> BodilessResponse(uint8_t version, uint8_t type) {
    std::vector<uint8_t> out(RES_MSG_HEADER_SIZE);
    int32_t pos = 0;
    PutHeader(out.data(), pos, version, type, 0, 0, 0);
    return out;
}

std::vector<uint8_t> ParametersResponse(uint8_t version, const CameraState& s) {
    // Zero-filled, so the caption's terminator and any unused caption bytes are zero without being
    // written.
    std::vector<uint8_t> out(RES_PARAMETERS_MSG_SIZE, 0);
    uint8_t* buf = out.data();
    int32_t pos = 0;
    PutHeader(buf, pos, version, RES_PARAMETERS, 0, 0, CAMERA_PARAMS_SIZE);
    PutInt32(buf, pos, s.quality);
    PutByte(buf, pos, s.qboxEnabled ? 1 : 0);
    PutInt32(buf, pos, s.ambient);
    PutInt32(buf, pos, s.focus);
    PutInt32(buf, pos, s.videoSource);
    for (int16_t v : s.qbox) PutInt16(buf, pos, v);
    PutByte(buf, pos, s.overlayFlags);
    PutByte(buf, pos, s.textColor);
    // Zero-terminated within its 129 bytes.
    const int32_t captionLength = static_cast<int32_t>(std::min<size_t>(s.caption.size(), CAMERA_CAPTION_SIZE - 1));
    PutBytes(buf, pos, s.caption.data(), captionLength);
    return out;
}

std::vector<uint8_t> FrameResponse(const FrameHeader& h, const uint8_t* payload, size_t length) {
    // The header's length counts the optional VitcInfo plus the payload, not the header itself.
    const size_t body = (h.vitc ? VITC_INFO_SIZE : 0) + length;
    std::vector<uint8_t> out(RES_MSG_HEADER_SIZE + body);
    uint8_t* buf = out.data();
    int32_t pos = 0;
    PutHeader(buf, pos, h.version, RES_FRAME, h.imageFlags, h.imageFlags2, static_cast<int32_t>(body));
    if (h.vitc) {
        VitcInfo info;
        std::memcpy(info.marker, VITC_MARKER, sizeof info.marker);
        // timeMs 1234567 splits into nTime 1234 and nMilliseconds 567.
        info.nTime = static_cast<int32_t>(h.timeMs / 1000);
        info.nMilliseconds = static_cast<uint16_t>(h.timeMs % 1000);
        info.ImageFlags = h.imageFlags;
        info.ImageFlags2 = h.imageFlags2;
        // VitcInfo is copied as it lies in memory, VITC_INFO_SIZE bytes of it, with the header's
        // two flag bytes repeated inside.
        PutBytes(buf, pos, &info, VITC_INFO_SIZE);
    }
    PutBytes(buf, pos, payload, static_cast<int32_t>(length));
    return out;
}

}  // namespace camserver
