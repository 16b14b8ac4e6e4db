// The camera protocol's messages and their codec.
//
// Requests carry no length: each REQ_ type has a fixed size on the wire.
// Responses are an 8-byte ResMsgHeader followed by `nLength` bytes of body.
// Every multi-byte number is little-endian on the wire, in both directions.
//
// The codec functions write or read at buf + pos and advance pos; none checks
// the end of the buffer, so the caller gives one large enough for the whole
// message (MAX_REQ_MSG_SIZE for a request, RES_PARAMETERS_MSG_SIZE for the
// largest decoded response).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// ---- request types ----
inline constexpr uint8_t REQ_SELECT_CAMERA_VTX = 0x20;
inline constexpr uint8_t REQ_ONE_FRAME = 0x30;
inline constexpr uint8_t REQ_SET_IDLE_TIMEOUT = 0x31;
inline constexpr uint8_t REQ_AUTH = 0x32;
inline constexpr uint8_t REQ_DISCONNECT = 0x40;
inline constexpr uint8_t REQ_SET_VC_END = 0x50;
inline constexpr uint8_t REQ_SET_VC_BEGIN = 0x60;
inline constexpr uint8_t REQ_SET_VIDEO_SOURCE = 0x70;
inline constexpr uint8_t REQ_SET_QBOX = 0x80;
inline constexpr uint8_t REQ_SET_QUALITY_LEVEL = 0x81;
inline constexpr uint8_t REQ_SET_QBOX_AMBIENT = 0x82;
inline constexpr uint8_t REQ_SET_FOCUS_LEVEL = 0x83;
inline constexpr uint8_t REQ_SET_PTZ = 0x90;  // 6 bytes through the encoder; a 3-byte short form is sent raw
inline constexpr uint8_t REQ_PARAMETERS = 0xA0;

// Option bits of REQ_ONE_FRAME, or-ed with the resolution code (bits 0-2).
inline constexpr uint8_t FRAME_OPT_GRAY = 0x10;
inline constexpr uint8_t FRAME_OPT_PROGRESSIVE = 0x20;

// Text field widths: a text this long or longer is cut and has no terminator.
inline constexpr int VTX_HOST_SIZE = 32;
inline constexpr int AUTH_TEXT_SIZE = 10;

inline constexpr int MAX_REQ_MSG_SIZE = 36;  // REQ_SELECT_CAMERA_VTX
inline constexpr int REQ_SET_PTZ_SHORT_SIZE = 3;

// ---- response types ----
inline constexpr uint8_t RES_NO_VIDEO_INPUT = 0x00;
inline constexpr uint8_t RES_UNAUTHORIZED_IP = 0x01;
inline constexpr uint8_t RES_SERVER_FULL = 0x02;
inline constexpr uint8_t RES_CHANNEL_DISABLED = 0x03;
inline constexpr uint8_t RES_FRAME = 0x30;
inline constexpr uint8_t RES_AUTH_REQUIRED = 0x40;
inline constexpr uint8_t RES_NO_VIDEO_RIGHT = 0x41;
inline constexpr uint8_t RES_NO_PTZ_RIGHT = 0x42;
inline constexpr uint8_t RES_PARAMETERS = 0xA0;

inline constexpr int RES_MSG_HEADER_SIZE = 8;
inline constexpr int CAMERA_PARAMS_SIZE = 156;
inline constexpr int RES_PARAMETERS_MSG_SIZE = RES_MSG_HEADER_SIZE + CAMERA_PARAMS_SIZE;  // 164
inline constexpr int CAMERA_CAPTION_SIZE = 129;

// ---- ImageFlags (header byte 2, VitcInfo byte 14) ----
inline constexpr uint8_t IMG_RES_MASK = 0x07;  // resolution code 0-4; 5-7 are refused
inline constexpr uint8_t IMG_PAL = 0x08;
inline constexpr uint8_t IMG_VALID = 0x20;  // required on a frame without VitcInfo
inline constexpr uint8_t IMG_NO_PANTILT = 0x40;
inline constexpr uint8_t IMG_NO_ZOOM = 0x80;

// ---- ImageFlags2 (header byte 3, VitcInfo byte 15) ----
inline constexpr uint8_t IMG2_ROTATION_MASK = 0x03;  // 0 none, 1 90, 2 180, 3 270 degrees
inline constexpr uint8_t IMG2_ENCRYPTED = 0x04;
inline constexpr uint8_t IMG2_CHANNEL_MASK = 0x38;  // channel = (flags2 & mask) >> IMG2_CHANNEL_SHIFT
inline constexpr int IMG2_CHANNEL_SHIFT = 3;

// ---- request record ----
struct ReqSelectCameraVtx {
    char szHost[VTX_HOST_SIZE];  // zero-filled; not terminated when 32 characters long
    int16_t nPort;
    uint8_t nChannel;
};
struct ReqOneFrame {
    uint8_t nOption;  // resolution | FRAME_OPT_GRAY | FRAME_OPT_PROGRESSIVE
};
struct ReqSetIdleTimeout {
    int16_t nTimeout;
};
struct ReqAuth {
    char szUser[AUTH_TEXT_SIZE];
    char szPassword[AUTH_TEXT_SIZE];
};
struct ReqDisconnect {
    uint8_t nReserved;  // 0
};
struct ReqSetVc {  // REQ_SET_VC_BEGIN and REQ_SET_VC_END
    int32_t nValue;
};
struct ReqSetVideoSource {
    uint8_t nSource;
};
struct ReqSetQbox {
    uint8_t bEnable;  // 1 on, 0 off (coordinates 0)
    int16_t nLeft;
    int16_t nTop;
    int16_t nRight;
    int16_t nBottom;
};
struct ReqSetLevel {  // REQ_SET_QUALITY_LEVEL, REQ_SET_QBOX_AMBIENT, REQ_SET_FOCUS_LEVEL
    uint8_t nLevel;
};
struct ReqSetPtz {
    uint8_t nOperation;
    uint8_t params[4];
};
struct ReqParameters {
    uint8_t reserved[4];  // 0
};

// A type byte and the payload of that type. Zero every byte before filling one in.
struct ReqMsg {
    uint8_t nType;
    union {
        ReqSelectCameraVtx selectCameraVtx;
        ReqOneFrame oneFrame;
        ReqSetIdleTimeout idleTimeout;
        ReqAuth auth;
        ReqDisconnect disconnect;
        ReqSetVc vc;
        ReqSetVideoSource videoSource;
        ReqSetQbox qbox;
        ReqSetLevel level;
        ReqSetPtz ptz;
        ReqParameters parameters;
    } u;
};

// ---- response record ----
struct ResMsgHeader {
    uint8_t nMajorVersion;  // high nibble of the version byte
    uint8_t nMinorVersion;  // low nibble
    uint8_t nType;
    uint8_t ImageFlags;
    uint8_t ImageFlags2;
    int32_t nLength;  // body bytes after the header; negative on a broken stream
};

// Body of RES_PARAMETERS, in wire order (offsets from the start of the body).
struct CameraParams {
    int32_t nQualityLevel;   // 0: 0-9
    uint8_t bQboxEnabled;    // 4
    int32_t nQboxAmbient;    // 5: 1-5
    int32_t nFocusLevel;     // 9: 0-9
    int32_t nReserved1;      // 13
    uint8_t reserved2[8];    // 17
    uint8_t nOverlayFlags;   // 25: bit 0 time stamp, bit 1 channel, bit 2 caption
    uint8_t nTextColor;      // 26: 0 black on white, else white on black
    // 27: 129 bytes on the wire; the extra byte is always 0, so the caption is
    // a terminated text even when a server fills the whole field.
    char szCaption[CAMERA_CAPTION_SIZE + 1];
};

// What CQuelixClient::ReadFrame fills: the header always, the parameters for RES_PARAMETERS.
struct ResMsg {
    ResMsgHeader header;
    CameraParams params;
};

// ---- frame information block ----
// A RES_FRAME body that starts with VITC_MARKER starts with this block; it stays
// part of the frame data. The layout matches the wire on a little-endian host.
inline constexpr uint8_t VITC_MARKER[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40};
inline constexpr int VITC_INFO_SIZE = 16;

struct VitcInfo {
    uint8_t marker[8];       // VITC_MARKER
    int32_t nTime;           // seconds since 1970-01-01 00:00 UTC
    uint16_t nMilliseconds;
    uint8_t ImageFlags;
    uint8_t ImageFlags2;
};
static_assert(std::endian::native == std::endian::little, "VitcInfo is read in place");
static_assert(sizeof(VitcInfo) == VITC_INFO_SIZE);
static_assert(offsetof(VitcInfo, nTime) == 8 && offsetof(VitcInfo, nMilliseconds) == 12 &&
              offsetof(VitcInfo, ImageFlags) == 14 && offsetof(VitcInfo, ImageFlags2) == 15);

// True when data (len bytes) opens with a whole VitcInfo block; copies it to *info when given.
bool GetVitcInfo(const uint8_t* data, int32_t len, VitcInfo* info);

// ---- resolution codes ----
struct ResolutionSize {
    int nWidth;
    int nHeight;
};
inline constexpr int RESOLUTION_COUNT = 5;
struct ResolutionEntry {
    ResolutionSize ntsc;
    ResolutionSize pal;
};
inline constexpr ResolutionEntry RESOLUTION_TABLE[RESOLUTION_COUNT] = {
    {{90, 60}, {90, 72}},
    {{180, 121}, {180, 144}},
    {{360, 243}, {360, 288}},
    {{720, 243}, {720, 288}},
    {{720, 486}, {720, 576}},
};

// The frame size that ImageFlags announce (resolution bits and IMG_PAL).
// False for the codes 5-7, which no owner accepts.
bool GetFrameSize(uint8_t imageFlags, ResolutionSize* size);

// ---- codec ----
// Copies text into a fixed text field of a request: cut to the field's width and
// zero-filled; a text as wide as the field has no terminator there. Null is empty.
void CopyTextField(void* field, size_t width, const char* text);

void PutByte(uint8_t* buf, int32_t& pos, uint8_t value);
uint8_t GetByte(const uint8_t* buf, int32_t& pos);
void PutInt16(uint8_t* buf, int32_t& pos, int16_t value);
void PutInt32(uint8_t* buf, int32_t& pos, int32_t value);
int32_t GetInt32(const uint8_t* buf, int32_t& pos);
void PutBytes(uint8_t* buf, int32_t& pos, const void* src, int32_t len);
void GetBytes(const uint8_t* buf, int32_t& pos, void* dst, int32_t len);

// Writes the request (type byte, then its payload; text fields at full width).
// Returns the bytes written; 0, with pos unchanged, for a type not in the protocol.
int32_t EncodeReqMsg(uint8_t* buf, int32_t& pos, const ReqMsg& msg);

// Reads the 8 header bytes into msg.header, whatever the type. Returns 8.
int32_t DecodeResMsgHeader(const uint8_t* buf, int32_t& pos, ResMsgHeader& header);

// Reads a response: the header, and for RES_PARAMETERS the 156-byte body.
// Returns 8, or 164 for RES_PARAMETERS; 0, with pos unchanged, for a type not in the protocol.
int32_t DecodeResMsg(const uint8_t* buf, int32_t& pos, ResMsg& msg);
