/*
 * Turns the camera protocol's requests into bytes and reads responses back, through small
 * little-endian helpers that write or read at buf + pos and advance pos without checking the
 * buffer's end. EncodeReqMsg writes the type byte and then that type's fields in wire order.
 * DecodeResMsg checks the type before reading the 8-byte header and, for RES_PARAMETERS only, the
 * fixed body. GetVitcInfo and GetFrameSize interpret a frame's body and its ImageFlags.
 */
#include "quelixnet/quelixmsg.h"

#include <cstring>

void PutByte(uint8_t* buf, int32_t& pos, uint8_t value) {
    buf[pos] = value;
    pos += 1;
}

uint8_t GetByte(const uint8_t* buf, int32_t& pos) {
    uint8_t value = buf[pos];
    pos += 1;
    return value;
}

// Low byte first: -2 (0xFFFE) goes out as FE then FF.
void PutInt16(uint8_t* buf, int32_t& pos, int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    buf[pos] = static_cast<uint8_t>(v);
    buf[pos + 1] = static_cast<uint8_t>(v >> 8);
    pos += 2;
}

void PutInt32(uint8_t* buf, int32_t& pos, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) buf[pos + i] = static_cast<uint8_t>(v >> (8 * i));
    pos += 4;
}

// Assembles the bytes low first; 01 00 00 80 gives 0x80000001, which comes back as a negative
// int32_t.
int32_t GetInt32(const uint8_t* buf, int32_t& pos) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(buf[pos + i]) << (8 * i);
    pos += 4;
    return static_cast<int32_t>(v);
}

// A zero or negative length copies nothing and leaves pos where it was.
void PutBytes(uint8_t* buf, int32_t& pos, const void* src, int32_t len) {
    if (len <= 0) return;
    std::memcpy(buf + pos, src, static_cast<size_t>(len));
    pos += len;
}

void GetBytes(const uint8_t* buf, int32_t& pos, void* dst, int32_t len) {
    if (len <= 0) return;
    std::memcpy(dst, buf + pos, static_cast<size_t>(len));
    pos += len;
}

// strnlen stops at width, so a text of width or more characters fills the field with no
// terminator; the memset leaves the rest zero, e.g. "admin" in 10 bytes is 5 characters then 5
// zeros.
void CopyTextField(void* field, size_t width, const char* text) {
    std::memset(field, 0, width);
    if (text != nullptr) std::memcpy(field, text, strnlen(text, width));
}

// start is kept so an unknown type can rewind pos over the type byte already written.
int32_t EncodeReqMsg(uint8_t* buf, int32_t& pos, const ReqMsg& msg) {
    const int32_t start = pos;
    PutByte(buf, pos, msg.nType);
    switch (msg.nType) {
    // 1 + 32 + 2 + 1 = 36 bytes, the largest request.
    case REQ_SELECT_CAMERA_VTX:
        PutBytes(buf, pos, msg.u.selectCameraVtx.szHost, VTX_HOST_SIZE);
        PutInt16(buf, pos, msg.u.selectCameraVtx.nPort);
        PutByte(buf, pos, msg.u.selectCameraVtx.nChannel);
        break;
    case REQ_ONE_FRAME:
        PutByte(buf, pos, msg.u.oneFrame.nOption);
        break;
    case REQ_SET_IDLE_TIMEOUT:
        PutInt16(buf, pos, msg.u.idleTimeout.nTimeout);
        break;
    case REQ_AUTH:
        PutBytes(buf, pos, msg.u.auth.szUser, AUTH_TEXT_SIZE);
        PutBytes(buf, pos, msg.u.auth.szPassword, AUTH_TEXT_SIZE);
        break;
    case REQ_DISCONNECT:
        PutByte(buf, pos, msg.u.disconnect.nReserved);
        break;
    case REQ_SET_VC_END:
    case REQ_SET_VC_BEGIN:
        PutInt32(buf, pos, msg.u.vc.nValue);
        break;
    case REQ_SET_VIDEO_SOURCE:
        PutByte(buf, pos, msg.u.videoSource.nSource);
        break;
    case REQ_SET_QBOX:
        PutByte(buf, pos, msg.u.qbox.bEnable);
        PutInt16(buf, pos, msg.u.qbox.nLeft);
        PutInt16(buf, pos, msg.u.qbox.nTop);
        PutInt16(buf, pos, msg.u.qbox.nRight);
        PutInt16(buf, pos, msg.u.qbox.nBottom);
        break;
    case REQ_SET_QUALITY_LEVEL:
    case REQ_SET_QBOX_AMBIENT:
    case REQ_SET_FOCUS_LEVEL:
        PutByte(buf, pos, msg.u.level.nLevel);
        break;
    // 1 + 1 + 4 = 6 bytes; the 3-byte short form is not built here.
    case REQ_SET_PTZ:
        PutByte(buf, pos, msg.u.ptz.nOperation);
        PutBytes(buf, pos, msg.u.ptz.params, 4);
        break;
    case REQ_PARAMETERS:
        PutBytes(buf, pos, msg.u.parameters.reserved, 4);
        break;
    default:
        pos = start;
        return 0;
    }
    return pos - start;
}

// The version byte packs two nibbles: 0x12 gives major 1, minor 2.
int32_t DecodeResMsgHeader(const uint8_t* buf, int32_t& pos, ResMsgHeader& header) {
    const uint8_t version = GetByte(buf, pos);
    header.nMajorVersion = static_cast<uint8_t>(version >> 4);
    header.nMinorVersion = static_cast<uint8_t>(version & 0x0F);
    header.nType = GetByte(buf, pos);
    header.ImageFlags = GetByte(buf, pos);
    header.ImageFlags2 = GetByte(buf, pos);
    header.nLength = GetInt32(buf, pos);
    return RES_MSG_HEADER_SIZE;
}

static bool IsResponseType(uint8_t type) {
    switch (type) {
    case RES_NO_VIDEO_INPUT:
    case RES_UNAUTHORIZED_IP:
    case RES_SERVER_FULL:
    case RES_CHANNEL_DISABLED:
    case RES_FRAME:
    case RES_AUTH_REQUIRED:
    case RES_NO_VIDEO_RIGHT:
    case RES_NO_PTZ_RIGHT:
    case RES_PARAMETERS:
        return true;
    default:
        return false;
    }
}

int32_t DecodeResMsg(const uint8_t* buf, int32_t& pos, ResMsg& msg) {
    const int32_t start = pos;
    // The type is the second header byte, peeked before anything is read, so an unknown type
    // returns 0 with pos unmoved.
    if (!IsResponseType(buf[pos + 1])) return 0;
    DecodeResMsgHeader(buf, pos, msg.header);
    // For every other type only the 8 header bytes are consumed and pos stops at the start of the
    // body.
    if (msg.header.nType == RES_PARAMETERS) {
        CameraParams& p = msg.params;
        p.nQualityLevel = GetInt32(buf, pos);
        p.bQboxEnabled = GetByte(buf, pos);
        p.nQboxAmbient = GetInt32(buf, pos);
        p.nFocusLevel = GetInt32(buf, pos);
        p.nReserved1 = GetInt32(buf, pos);
        // The fields add up to 4+1+4+4+4+8+1+1+129 = 156 body bytes.
        GetBytes(buf, pos, p.reserved2, sizeof p.reserved2);
        p.nOverlayFlags = GetByte(buf, pos);
        p.nTextColor = GetByte(buf, pos);
        GetBytes(buf, pos, p.szCaption, CAMERA_CAPTION_SIZE);
        // Writes the extra byte past the 129 copied, so the caption is terminated even when the
        // field is full.
        p.szCaption[CAMERA_CAPTION_SIZE] = '\0';
    }
    return pos - start;
}

bool GetVitcInfo(const uint8_t* data, int32_t len, VitcInfo* info) {
    // The length check ensures the 16 bytes exist before the marker's 8 are compared and the block
    // is copied.
    if (data == nullptr || len < VITC_INFO_SIZE) return false;
    if (std::memcmp(data, VITC_MARKER, sizeof VITC_MARKER) != 0) return false;
    if (info != nullptr) std::memcpy(info, data, VITC_INFO_SIZE);
    return true;
}

bool GetFrameSize(uint8_t imageFlags, ResolutionSize* size) {
    // The low three bits index the table: flags 0x0A give code 2 with IMG_PAL set, so 360 x 288;
    // codes 5 to 7 return false.
    const int code = imageFlags & IMG_RES_MASK;
    if (code >= RESOLUTION_COUNT) return false;
    if (size != nullptr) *size = (imageFlags & IMG_PAL) ? RESOLUTION_TABLE[code].pal : RESOLUTION_TABLE[code].ntsc;
    return true;
}
