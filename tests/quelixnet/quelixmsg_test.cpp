/*
 * Checks the byte layout of request encoding, response decoding and two frame helpers against
 * hand-written wire bytes. EncodeReqMsg writes a ReqMsg at the caller's position, advances that
 * position by the count written and returns the count. Each request type has one fixed size
 * whatever its values, with multi-byte integers little-endian. DecodeResMsg reads an 8-byte header
 * and, for a parameters response, a 156-byte body into ResMsg, advancing the position the same
 * way. For an unknown type both functions return 0 and leave the position alone.
 */
#include "quelixnet/quelixmsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// fill sets only the fields a case needs; everything else stays zero from the memset before it,
// and wire is the exact expected output.
struct EncodeCase {
    const char* name;
    std::function<void(ReqMsg&)> fill;
    Bytes wire;
};

// Concatenates byte pieces so expected messages read as header, fields and padding.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Copies the characters without the terminator, as fixed-width text fields are compared.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }
Bytes Zeros(size_t n) { return Bytes(n, 0); }

TEST(EncodeReqMsg, WritesEachTypeLittleEndianAtItsFixedSize) {
    const std::vector<EncodeCase> cases = {
        {"one frame, resolution 2, gray and progressive",
         [](ReqMsg& m) {
             m.nType = REQ_ONE_FRAME;
             m.u.oneFrame.nOption = 2 | FRAME_OPT_GRAY | FRAME_OPT_PROGRESSIVE;
         },
         {0x30, 0x32}},
        {"quality box on",
         [](ReqMsg& m) {
             m.nType = REQ_SET_QBOX;
             // One enable byte, then four 16-bit little-endian values: 10 gives 0x0A 0x00 and 220
             // gives 0xDC 0x00, ten bytes in all.
             m.u.qbox = {1, 10, 20, 110, 220};
         },
         {0x80, 0x01, 0x0A, 0x00, 0x14, 0x00, 0x6E, 0x00, 0xDC, 0x00}},
        {"quality box off", [](ReqMsg& m) { m.nType = REQ_SET_QBOX; }, Cat({{0x80, 0x00}, Zeros(8)})},
        {"VC begin 1",
         [](ReqMsg& m) {
             m.nType = REQ_SET_VC_BEGIN;
             m.u.vc.nValue = 1;
         },
         {0x60, 0x01, 0x00, 0x00, 0x00}},
        {"VC end negative",
         [](ReqMsg& m) {
             m.nType = REQ_SET_VC_END;
             // -2 as a 32-bit two's complement value, little-endian, is FE FF FF FF.
             m.u.vc.nValue = -2;
         },
         {0x50, 0xFE, 0xFF, 0xFF, 0xFF}},
        {"camera through the relay server",
         [](ReqMsg& m) {
             m.nType = REQ_SELECT_CAMERA_VTX;
             // The host field is 32 bytes: 8 characters, then 24 zeros. Port 8839 = 0x2287 goes
             // out as 0x87 0x22, and the channel is one byte.
             std::memcpy(m.u.selectCameraVtx.szHost, "10.0.0.7", 8);
             m.u.selectCameraVtx.nPort = 8839;
             m.u.selectCameraVtx.nChannel = 1;
         },
         Cat({{0x20}, Text("10.0.0.7"), Zeros(24), {0x87, 0x22, 0x01}})},
        {"authentication, user field full width without terminator",
         [](ReqMsg& m) {
             m.nType = REQ_AUTH;
             // The user field is 10 bytes with no room for a terminator, so a full-width name is
             // written as is and the password field starts right after it, padded to 10 bytes with
             // zeros.
             std::memcpy(m.u.auth.szUser, "abcdefghij", 10);
             std::memcpy(m.u.auth.szPassword, "pw", 2);
         },
         Cat({{0x32}, Text("abcdefghij"), Text("pw"), Zeros(8)})},
        {"idle timeout",
         [](ReqMsg& m) {
             m.nType = REQ_SET_IDLE_TIMEOUT;
             // 0x1234 is written low byte first: 0x34 0x12.
             m.u.idleTimeout.nTimeout = 0x1234;
         },
         {0x31, 0x34, 0x12}},
        {"disconnect", [](ReqMsg& m) { m.nType = REQ_DISCONNECT; }, {0x40, 0x00}},
        {"video source",
         [](ReqMsg& m) {
             m.nType = REQ_SET_VIDEO_SOURCE;
             m.u.videoSource.nSource = 3;
         },
         {0x70, 0x03}},
        {"quality level",
         [](ReqMsg& m) {
             m.nType = REQ_SET_QUALITY_LEVEL;
             m.u.level.nLevel = 9;
         },
         {0x81, 0x09}},
        {"ambient level",
         [](ReqMsg& m) {
             m.nType = REQ_SET_QBOX_AMBIENT;
             m.u.level.nLevel = 5;
         },
         {0x82, 0x05}},
        {"focus level",
         [](ReqMsg& m) {
             m.nType = REQ_SET_FOCUS_LEVEL;
             m.u.level.nLevel = 0;
         },
         {0x83, 0x00}},
        {"pan/tilt/zoom, always the long form",
         [](ReqMsg& m) {
             m.nType = REQ_SET_PTZ;
             // Always six bytes: type, one value byte, then four more bytes.
             m.u.ptz = {7, {1, 2, 3, 4}};
         },
         {0x90, 0x07, 0x01, 0x02, 0x03, 0x04}},
        {"parameters", [](ReqMsg& m) { m.nType = REQ_PARAMETERS; }, {0xA0, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReqMsg msg;
        // Zeroing the whole message makes the union bytes a case leaves unset encode as zeros,
        // which the expected bytes rely on.
        std::memset(&msg, 0, sizeof msg);
        c.fill(msg);
        uint8_t buf[64];
        // The 0xCC fill and the start at offset 3 check that output begins at the given position
        // and ends exactly after n bytes.
        std::memset(buf, 0xCC, sizeof buf);
        int32_t pos = 3;  // encoding starts wherever the caller's position is
        const int32_t n = EncodeReqMsg(buf, pos, msg);
        ASSERT_EQ(n, static_cast<int32_t>(c.wire.size()));
        // Every encoded type must fit within MAX_REQ_MSG_SIZE.
        EXPECT_LE(n, MAX_REQ_MSG_SIZE);
        EXPECT_EQ(pos, 3 + n);
        EXPECT_EQ(Bytes(buf + 3, buf + 3 + n), c.wire);
        EXPECT_EQ(buf[3 + n], 0xCC) << "wrote past the message";
    }
}

TEST(EncodeReqMsg, UnknownTypeWritesNothingAndKeepsThePosition) {
    ReqMsg msg;
    std::memset(&msg, 0, sizeof msg);
    msg.nType = 0x99;
    uint8_t buf[8] = {};
    int32_t pos = 2;
    EXPECT_EQ(EncodeReqMsg(buf, pos, msg), 0);
    EXPECT_EQ(pos, 2);
}

Bytes ParametersMessage(uint8_t version) {
    // The header is a version byte, the type, two flag bytes, then the body length 156 as a 32-bit
    // little-endian value.
    Bytes m = {version, RES_PARAMETERS, 0, 0, 156, 0, 0, 0};
    Bytes body(156, 0);
    // Body offsets traced from the fields: 0, 5, 9 and 13 start 32-bit values (each next field
    // sits 4 bytes on), 4, 25 and 26 are single bytes, 17 to 24 is an 8-byte array, and the
    // caption starts at 27.
    body[0] = 7;                              // quality level
    body[4] = 1;                              // QBOX on
    body[5] = 3;                              // ambient
    body[9] = 4;                              // focus
    body[13] = 0xAA;                          // reserved int32
    // Distinct values, so a copy shifted by one byte would fail the check on reserved2[7].
    for (int i = 0; i < 8; ++i) body[17 + i] = static_cast<uint8_t>(0xB0 + i);
    body[25] = 0x07;                          // overlay flags
    body[26] = 1;                             // white on black
    std::memcpy(&body[27], "Gate &#35;2", 11);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

TEST(DecodeResMsg, ParametersResponseReadsHeaderAndEveryField) {
    const Bytes wire = ParametersMessage(0x12);
    ResMsg msg;
    // The 0xEE fill means any field the decoder skips fails its check.
    std::memset(&msg, 0xEE, sizeof msg);
    int32_t pos = 0;
    // 8 header bytes plus 156 body bytes gives 164, which is RES_PARAMETERS_MSG_SIZE.
    ASSERT_EQ(DecodeResMsg(wire.data(), pos, msg), RES_PARAMETERS_MSG_SIZE);
    EXPECT_EQ(pos, 164);
    // The version byte 0x12 splits into nibbles: high nibble major 1, low nibble minor 2.
    EXPECT_EQ(msg.header.nMajorVersion, 1);
    EXPECT_EQ(msg.header.nMinorVersion, 2);
    EXPECT_EQ(msg.header.nType, RES_PARAMETERS);
    EXPECT_EQ(msg.header.nLength, 156);
    EXPECT_EQ(msg.params.nQualityLevel, 7);
    EXPECT_EQ(msg.params.bQboxEnabled, 1);
    EXPECT_EQ(msg.params.nQboxAmbient, 3);
    EXPECT_EQ(msg.params.nFocusLevel, 4);
    EXPECT_EQ(msg.params.nReserved1, 0xAA);
    EXPECT_EQ(msg.params.reserved2[7], 0xB7);
    EXPECT_EQ(msg.params.nOverlayFlags, 7);
    EXPECT_EQ(msg.params.nTextColor, 1);
    EXPECT_STREQ(msg.params.szCaption, "Gate &#35;2");
}

TEST(DecodeResMsg, CaptionFillingTheWholeFieldStaysTerminated) {
    Bytes wire = ParametersMessage(0x12);
    // The caption field is filled to its full width with no zero inside it; szCaption must have
    // room for one more byte to terminate the string.
    std::memset(&wire[8 + 27], 'x', CAMERA_CAPTION_SIZE);
    ResMsg msg;
    int32_t pos = 0;
    ASSERT_EQ(DecodeResMsg(wire.data(), pos, msg), 164);
    EXPECT_EQ(std::string(msg.params.szCaption), std::string(CAMERA_CAPTION_SIZE, 'x'));
}

struct HeaderCase {
    Bytes wire;
    int32_t result;
    // Expected header fields after decoding each wire case.
    uint8_t major, minor, type, flags, flags2;
    int32_t length;
};

TEST(DecodeResMsg, HeadersByType) {
    const std::vector<HeaderCase> cases = {
        {{0x10, RES_FRAME, 0x2A, 0x0D, 0x70, 0x11, 0x01, 0x00}, 8, 1, 0, RES_FRAME, 0x2A, 0x0D, 0x11170},
        {{0x05, RES_AUTH_REQUIRED, 0, 0, 0, 0, 0, 0}, 8, 0, 5, RES_AUTH_REQUIRED, 0, 0, 0},
        {{0x11, RES_NO_PTZ_RIGHT, 0, 0, 0, 0, 0, 0}, 8, 1, 1, RES_NO_PTZ_RIGHT, 0, 0, 0},
        {{0x00, RES_FRAME, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 8, 0, 0, RES_FRAME, 0, 0, -1},
    };
    for (const HeaderCase& c : cases) {
        ResMsg msg;
        int32_t pos = 0;
        // Responses other than parameters decode only the 8-byte header, so the return and the new
        // position are both 8.
        ASSERT_EQ(DecodeResMsg(c.wire.data(), pos, msg), c.result);
        EXPECT_EQ(pos, c.result);
        EXPECT_EQ(msg.header.nMajorVersion, c.major);
        EXPECT_EQ(msg.header.nMinorVersion, c.minor);
        EXPECT_EQ(msg.header.nType, c.type);
        EXPECT_EQ(msg.header.ImageFlags, c.flags);
        EXPECT_EQ(msg.header.ImageFlags2, c.flags2);
        EXPECT_EQ(msg.header.nLength, c.length);
    }
}

TEST(DecodeResMsg, UnknownTypeReadsNothingAndKeepsThePosition) {
    const Bytes wire = {0x00, 0x00, 0x12, 0x77, 0, 0, 0, 0, 0};
    ResMsg msg;
    // Decoding starts at position 1, so the type byte read is wire[2]; the zero return must leave
    // the position at 1.
    int32_t pos = 1;
    EXPECT_EQ(DecodeResMsg(wire.data(), pos, msg), 0);
    EXPECT_EQ(pos, 1);
}

TEST(VitcInfo, BlockAtTheStartOfAFrameBody) {
    // A 16-byte block: 8-byte marker, 32-bit time, 16-bit milliseconds, and two flag bytes,
    // followed by one more byte of body. 0x80 0x51 0x01 0x00 is 0x15180 = 86400, and 0xE7 0x03 is
    // 999.
    const Bytes body = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x40,  // marker
                        0x80, 0x51, 0x01, 0x00,                          // time 86400
                        0xE7, 0x03,                                      // 999 ms
                        0x2C, 0x0E,                                      // flags, flags2
                        0x55};
    VitcInfo info;
    ASSERT_TRUE(GetVitcInfo(body.data(), static_cast<int32_t>(body.size()), &info));
    EXPECT_EQ(info.nTime, 86400);
    EXPECT_EQ(info.nMilliseconds, 999);
    EXPECT_EQ(info.ImageFlags, 0x2C);
    EXPECT_EQ(info.ImageFlags2, 0x0E);
    EXPECT_EQ((info.ImageFlags2 & IMG2_CHANNEL_MASK) >> IMG2_CHANNEL_SHIFT, 1);
    EXPECT_EQ(info.ImageFlags2 & IMG2_ROTATION_MASK, 2);
    EXPECT_TRUE(info.ImageFlags2 & IMG2_ENCRYPTED);

    // A length of 15 is one byte short of the 16-byte block.
    EXPECT_FALSE(GetVitcInfo(body.data(), 15, nullptr)) << "too short for a whole block";
    Bytes other = body;
    // Changing the last marker byte must make the match fail.
    other[7] = 0x41;
    EXPECT_FALSE(GetVitcInfo(other.data(), static_cast<int32_t>(other.size()), nullptr));
}

TEST(GetFrameSize, ResolutionBitsAndPal) {
    struct Case {
        uint8_t flags;
        bool known;
        int width, height;
    };
    const Case cases[] = {
        {0x2A, true, 360, 288},  // resolution 2, PAL, valid, with pan/tilt and zoom
        {0x20, true, 90, 60},   {0x28, true, 90, 72},    {0xE1, true, 180, 121},
        {0x2B, true, 720, 288}, {0x24, true, 720, 486},  {0x2C, true, 720, 576},
        {0x25, false, 0, 0},    {0x2F, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << int(c.flags));
        // size starts at 0 by 0; for the unknown resolutions the call returns false and the size
        // must still read 0 by 0.
        ResolutionSize size{0, 0};
        ASSERT_EQ(GetFrameSize(c.flags, &size), c.known);
        EXPECT_EQ(size.nWidth, c.width);
        EXPECT_EQ(size.nHeight, c.height);
    }
}

}  // namespace
