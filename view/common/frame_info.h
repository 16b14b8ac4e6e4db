// What a frame's header and flag bytes say: the server version test, the flags
// kept from every frame, and the compressed-frame header in front of stored frames.
#pragma once

#include <cstdint>

#include "gdi/gdi.h"
#include "quelixnet/quelixmsg.h"

// The version byte of a response header: major in the high nibble, minor in the low.
enum class VersionCheck { kRefused, kOlder, kCurrent };
// Major 0, or 1.0 to 1.2, is accepted; anything but 1.2 is an older server.
VersionCheck CheckServerVersion(uint8_t versionByte);
inline uint8_t VersionByte(uint8_t major, uint8_t minor) { return (uint8_t)((major << 4) | (minor & 0x0F)); }

// The flags a frame carries in ImageFlags and ImageFlags2.
struct FrameFlags {
    int resolution = 0;   // 0-7; above 4 is refused
    int pal = 0;
    int panTiltPresent = 1;
    int zoomPresent = 1;
    int rotation = 0;     // 0 none, 1 90, 2 180, 3 270 degrees
    int encrypted = 0;
    int channel = 0;
};
FrameFlags ReadFrameFlags(uint8_t imageFlags, uint8_t imageFlags2);

// What a video window keeps of the last frame whose flags it read: the flags, and
// the time stamp of a frame with a VitcInfo block. Read by the overlay, the camera
// commands, the context menu, the quality box and saving.
struct FrameState : FrameFlags {
    int hasTime = 0;
    int32_t time = 0;
    int milliseconds = 0;
    // A frame without VitcInfo has no time stamp; the last one's values stay.
    void Keep(const FrameFlags& flags, const VitcInfo* vitc);
};

// The 62-byte header of a stored compressed frame: a bitmap file header and a
// 48-byte info block (the 40-byte info header and 8 bytes more) whose
// compression is ADV1; the frame's bytes follow.
inline constexpr int QLX_HEADER_SIZE = 62;
inline constexpr int QLX_INFO_BLOCK_SIZE = 48;
inline constexpr uint32_t FOURCC_ADV1 = 0x31564441;  // bytes 41 44 56 31

#pragma pack(push, 1)
struct QlxFileHeader {
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    uint32_t reserved;     // 0
    uint8_t decodedTag[4]; // "BM" and the low 16 bits of the last decoded bfSize
};
#pragma pack(pop)
static_assert(sizeof(QlxFileHeader) == QLX_HEADER_SIZE);

// The headers a frame buffer starts with before the first frame: "BM", bfOffBits 62;
// 720 x 486, 24 bits, the given compression.
BITMAPFILEHEADER InitialFileHeader();
BITMAPINFOHEADER InitialInfoHeader(uint32_t compression);

// A live frame response of n bytes: the flag bytes of its VitcInfo block when it
// opens with one (a server below 2.0 puts them only in the header, so the header's
// are first written over the block's), else those of the header.
struct LiveFrameFlags {
    bool hasVitc = false;
    // Opens with VITC_MARKER but is too short for the block: a frame that claims one,
    // read with the header's flags and no time, nothing past the payload.
    bool cutVitc = false;
    VitcInfo vitc{};
    uint8_t flags = 0;
    uint8_t flags2 = 0;
    FrameFlags frame;
};
LiveFrameFlags ReadLiveFrameFlags(const ResMsgHeader& header, uint8_t* body, int n);

// The compressed-frame header of a live frame of n bytes: sizes, no status, and
// the picture size its ImageFlags announce.
void SetLiveFrameHeader(QlxFileHeader* header, int n, uint8_t imageFlags);
// The last four bytes of a compressed-frame header: "BM" and the low 16 bits of
// the decoded picture's file size.
void TagDecodedSize(QlxFileHeader* header, DWORD decodedFileSize);
