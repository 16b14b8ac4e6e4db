/*
 * Reads what a frame's header bytes say and prepares the header stored in front of a compressed
 * frame. ReadLiveFrameFlags takes the flags from a live response's VitcInfo block when one opens
 * the body, else from the response header, and decodes them with ReadFrameFlags. FrameState::Keep
 * stores decoded flags with any time stamp. SetLiveFrameHeader and TagDecodedSize fill a
 * QlxFileHeader's sizes, picture size and trailing tag.
 */
#include "view/common/frame_info.h"

#include <cstring>

#include "quelixnet/quelixmsg.h"

VersionCheck CheckServerVersion(uint8_t versionByte) {
    const int major = versionByte >> 4;
    const int minor = versionByte & 0x0F;
    // Example: 0x12 is 1.2, current; 0x11 and 0x05 are older; 0x13 and 0x20 are refused.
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

void FrameState::Keep(const FrameFlags& flags, const VitcInfo* vitc) {
    // Only the FrameFlags part is overwritten; the time fields change only when vitc is given.
    static_cast<FrameFlags&>(*this) = flags;
    hasTime = vitc != nullptr;
    if (vitc) {
        time = vitc->nTime;
        milliseconds = vitc->nMilliseconds;
    }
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

LiveFrameFlags ReadLiveFrameFlags(const ResMsgHeader& header, uint8_t* body, int n) {
    LiveFrameFlags out;
    out.flags = header.ImageFlags;
    out.flags2 = header.ImageFlags2;
    out.hasVitc = GetVitcInfo(body, n, nullptr);
    out.cutVitc =
        !out.hasVitc && n >= (int)sizeof VITC_MARKER && std::memcmp(body, VITC_MARKER, sizeof VITC_MARKER) == 0;
    if (out.hasVitc) {
        // The header's flag bytes are written into body[14] and body[15] before the copy, so the
        // caller's buffer changes and the block read back carries them.
        if (VersionByte(header.nMajorVersion, header.nMinorVersion) < 0x20) {
            body[14] = out.flags;
            body[15] = out.flags2;
        }
        std::memcpy(&out.vitc, body, sizeof out.vitc);
        out.flags = out.vitc.ImageFlags;
        out.flags2 = out.vitc.ImageFlags2;
    }
    out.frame = ReadFrameFlags(out.flags, out.flags2);
    return out;
}

void SetLiveFrameHeader(QlxFileHeader* header, int n, uint8_t imageFlags) {
    // For n = 1000 the file size is 1062: the 62-byte header plus the frame.
    header->file.bfSize = (DWORD)(n + QLX_HEADER_SIZE);
    header->info.biSizeImage = (DWORD)n;
    header->file.bfReserved1 = 0;
    header->file.bfReserved2 = 0;
    ResolutionSize size{};
    GetFrameSize(imageFlags, &size);
    header->info.biWidth = size.nWidth;
    header->info.biHeight = size.nHeight;
}

void TagDecodedSize(QlxFileHeader* header, DWORD decodedFileSize) {
    header->decodedTag[0] = 'B';
    header->decodedTag[1] = 'M';
    // Only two bytes fit: a size of 0x12345 is stored as 0x45, 0x23.
    header->decodedTag[2] = (uint8_t)(decodedFileSize & 0xFF);
    header->decodedTag[3] = (uint8_t)((decodedFileSize >> 8) & 0xFF);
}
