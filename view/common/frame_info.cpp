#include "view/common/frame_info.h"

#include "quelixnet/quelixmsg.h"

VersionCheck CheckServerVersion(uint8_t versionByte) {
    const int major = versionByte >> 4;
    const int minor = versionByte & 0x0F;
    if (major == 1 && minor == 2) return VersionCheck::kCurrent;
    if (major == 0 || (major == 1 && minor <= 2)) return VersionCheck::kOlder;
    return VersionCheck::kRefused;
}

FrameFlags ReadFrameFlags(uint8_t imageFlags, uint8_t imageFlags2) {
    FrameFlags f;
    f.resolution = imageFlags & IMG_RES_MASK;
    f.pal = (imageFlags & IMG_PAL) ? 1 : 0;
    f.panTiltPresent = (imageFlags & IMG_NO_PANTILT) ? 0 : 1;
    f.zoomPresent = (imageFlags & IMG_NO_ZOOM) ? 0 : 1;
    f.rotation = imageFlags2 & IMG2_ROTATION_MASK;
    f.encrypted = (imageFlags2 & IMG2_ENCRYPTED) ? 1 : 0;
    f.channel = (imageFlags2 & IMG2_CHANNEL_MASK) >> IMG2_CHANNEL_SHIFT;
    return f;
}

BITMAPFILEHEADER InitialFileHeader() {
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = QLX_HEADER_SIZE;
    return file;
}

BITMAPINFOHEADER InitialInfoHeader(uint32_t compression) {
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = 720;
    info.biHeight = 486;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = compression;
    return info;
}
