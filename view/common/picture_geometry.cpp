/*
 * Crops, turns and sizes a decoded 24-bit bottom-up bitmap held as a whole file image in a byte
 * buffer. Each operation works on copies of the two headers, reading them, changing fields and
 * writing them back, so the headers and the pixels at bfOffBits must agree before each call.
 * TurnAndSize is the path a frame takes. The PAL crop rewrites only headers, a quarter turn
 * rebuilds the picture in the scratch buffer and copies it back, and a half turn flips and mirrors
 * in place. DisplaySize then gives the window size from the turned header.
 */
#include "view/common/picture_geometry.h"

#include <algorithm>
#include <cstring>

BITMAPFILEHEADER ReadFileHeader(const uint8_t* picture) {
    BITMAPFILEHEADER h;
    std::memcpy(&h, picture, sizeof h);
    return h;
}

void WriteFileHeader(uint8_t* picture, const BITMAPFILEHEADER& header) {
    std::memcpy(picture, &header, sizeof header);
}

BITMAPINFOHEADER ReadInfoHeader(const uint8_t* picture) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, picture + PICTURE_INFO_OFFSET, sizeof h);
    return h;
}

void WriteInfoHeader(uint8_t* picture, const BITMAPINFOHEADER& header) {
    std::memcpy(picture + PICTURE_INFO_OFFSET, &header, sizeof header);
}

namespace {

// One crop: the NTSC size and the bfOffBits that steps past the rows below it.
struct PalCrop {
    int width;
    int height;
    DWORD offBits;
};
// The NTSC picture inside each PAL one; code 0 pictures are 92 pixels wide.
constexpr PalCrop kPalCrops[] = {
    {92, 60, 1718},     // 6 rows of 276 bytes skipped
    {180, 121, 6542},   // 12 of 540
    {360, 243, 23822},  // 22 of 1080
    {720, 243, 47582},  // 22 of 2160
    {720, 486, 97262},  // 45 of 2160
};

}  // namespace

bool PictureFitsFrameRoad(int width, int height) {
    return width > 0 && height > 0 && width <= 720 && height <= 576;
}

void CropPalToNtsc(int resolution, uint8_t* picture) {
    // Codes outside 0 to 4 would index past the table, so they leave the picture unchanged.
    if (resolution < 0 || resolution > 4) return;
    // Each offBits is PICTURE_PIXELS_OFFSET plus the skipped rows: for code 0, 62 + 6 x
    // RowBytes(92) = 62 + 1656 = 1718.
    const PalCrop& crop = kPalCrops[resolution];
    BITMAPINFOHEADER info = ReadInfoHeader(picture);
    info.biWidth = crop.width;
    info.biHeight = crop.height;
    WriteInfoHeader(picture, info);
    BITMAPFILEHEADER file = ReadFileHeader(picture);
    file.bfOffBits = crop.offBits;
    WriteFileHeader(picture, file);
}

// Target row r is source column w-1-r, read upward from the bottom stored row, one source row per
// target pixel. Example, w 4 and h 2: target row 0 takes source column 3 from rows 0 and 1.
void CopyRotate90(uint8_t* target, const uint8_t* source, int w, int h) {
    const int sourceRow = RowBytes(w);
    const int targetRow = RowBytes(h);
    for (int r = 0; r < w; ++r) {
        uint8_t* out = target + (size_t)r * targetRow;
        const uint8_t* in = source + (size_t)(w - 1 - r) * 3;
        for (int c = 0; c < h; ++c, out += 3, in += sourceRow) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

// Target row r is source column r, read downward from the top stored row (h-1), so pixel (r, c)
// comes from source row h-1-c.
void CopyRotate270(uint8_t* target, const uint8_t* source, int w, int h) {
    const int sourceRow = RowBytes(w);
    const int targetRow = RowBytes(h);
    for (int r = 0; r < w; ++r) {
        uint8_t* out = target + (size_t)r * targetRow;
        const uint8_t* in = source + (size_t)(h - 1) * sourceRow + (size_t)r * 3;
        for (int c = 0; c < h; ++c, out += 3, in -= sourceRow) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
}

int RotateQuarter(const PictureTurn& turn, int angle) {
    // Returns before touching either buffer or the sizes when a buffer is missing.
    if (!turn.picture || !turn.scratch) return 0;
    const int w = *turn.width;
    const int h = *turn.height;
    // A turned row holds h pixels, so its padded length comes from the old height.
    const int targetRow = RowBytes(h);
    BITMAPFILEHEADER file = ReadFileHeader(turn.picture);
    const DWORD sourceOff = file.bfOffBits;
    // The turned pixels are packed right after the headers, whatever offset a PAL crop left in the
    // source.
    file.bfOffBits = PICTURE_PIXELS_OFFSET;
    WriteFileHeader(turn.scratch, file);
    BITMAPINFOHEADER info = ReadInfoHeader(turn.picture);
    info.biWidth = h;
    info.biHeight = w;
    // Example: 720 x 243 turned gives 720 rows of RowBytes(243) = 732 bytes, so biSizeImage is
    // 527040.
    info.biSizeImage = (DWORD)(w * targetRow);
    WriteInfoHeader(turn.scratch, info);
    *turn.width = h;
    *turn.height = w;
    // The source is read at its old offset, which a PAL crop may have moved past the bottom rows.
    const uint8_t* source = turn.picture + sourceOff;
    uint8_t* target = turn.scratch + PICTURE_PIXELS_OFFSET;
    if (angle == 90)
        CopyRotate90(target, source, w, h);
    else
        CopyRotate270(target, source, w, h);
    // Copies the headers and the turned pixels back into the picture buffer. Both buffers must
    // hold PICTURE_PIXELS_OFFSET plus w x RowBytes(h) bytes.
    std::memcpy(turn.picture, turn.scratch, PICTURE_PIXELS_OFFSET + (size_t)w * targetRow);
    return 1;
}

int FlipRows(uint8_t* picture) {
    if (!picture) return 0;
    const BITMAPFILEHEADER file = ReadFileHeader(picture);
    const BITMAPINFOHEADER info = ReadInfoHeader(picture);
    const int row = RowBytes(info.biWidth);
    // Only pixel bytes are swapped, and row padding stays put. With an odd height the middle row
    // does not move.
    const int length = info.biWidth * 3;
    uint8_t* pixels = picture + file.bfOffBits;
    for (int i = 0; i < info.biHeight / 2; ++i) {
        uint8_t* a = pixels + (size_t)i * row;
        uint8_t* b = pixels + (size_t)(info.biHeight - 1 - i) * row;
        std::swap_ranges(a, a + length, b);
    }
    return 1;
}

int MirrorRows(uint8_t* picture) {
    if (!picture) return 0;
    const BITMAPFILEHEADER file = ReadFileHeader(picture);
    const BITMAPINFOHEADER info = ReadInfoHeader(picture);
    const int row = RowBytes(info.biWidth);
    uint8_t* pixels = picture + file.bfOffBits;
    for (int y = 0; y < info.biHeight; ++y) {
        uint8_t* line = pixels + (size_t)y * row;
        // Swaps 3-byte pixels from both ends toward the middle; with an odd width the middle pixel
        // stays.
        for (int j = 0; j < info.biWidth / 2; ++j)
            std::swap_ranges(line + j * 3, line + j * 3 + 3, line + (info.biWidth - 1 - j) * 3);
    }
    return 1;
}

int RotateImage(const PictureTurn& turn, int angle) {
    switch (angle) {
    case 90:
    case 270:
        return RotateQuarter(turn, angle);
    case 180:
        // A half turn is an upside-down flip followed by a left-right mirror, and the width and
        // height stay as they were.
        if (!FlipRows(turn.picture)) return 0;
        return MirrorRows(turn.picture);
    default:
        return 0;
    }
}

SIZE DisplaySize(int width, int height, int expand, int rotation) {
    int w = width;
    int h = height;
    // Example: a 243 x 720 picture (720 x 243 turned on its side) shows 486 wide before the scale.
    if (width == 243 && height == 720) w = 486;
    if (width == 720 && height == 243) h = 486;
    // A negative scale would shrink the window to nothing, and with no area left it is
    // never painted again; past 720 every picture is at the limits below anyway.
    const int scale = std::clamp(expand, 0, 719) + 1;
    w *= scale;
    h *= scale;
    // Codes 1 and 3 put the picture on its side, so the width and height limits swap.
    const bool quarter = rotation == 1 || rotation == 3;
    w = std::min(w, quarter ? 486 : 720);
    h = std::min(h, quarter ? 720 : 486);
    return SIZE{w, h};
}

SIZE TurnAndSize(const PictureTurn& turn, int pal, int resolution, int rotation, int expand) {
    // The crop comes first so that the turn and the sizes read the NTSC header.
    if (pal) CropPalToNtsc(resolution, turn.picture);
    const BITMAPINFOHEADER decoded = ReadInfoHeader(turn.picture);
    *turn.width = decoded.biWidth;
    *turn.height = decoded.biHeight;
    static constexpr int kAngles[4] = {0, 90, 180, 270};
    // Code 0 or a code out of range leaves the picture as it is. RotateImage's result is ignored,
    // and the size below is read from whatever header the picture now has.
    if (rotation > 0 && rotation < 4) RotateImage(turn, kAngles[rotation]);
    const BITMAPINFOHEADER turned = ReadInfoHeader(turn.picture);
    return DisplaySize(turned.biWidth, turned.biHeight, expand, rotation);
}

int FixedSizeStretchMode(int fixedWidth, int fixedHeight, int pictureWidth, int pictureHeight) {
    // Example: a 320 x 240 display of a 360 x 243 picture gets HALFTONE, while a 720 x 486 display
    // gets 0.
    return (fixedWidth < pictureWidth || fixedHeight < pictureHeight) ? HALFTONE : 0;
}

int StretchPicture(HDC hdc, const uint8_t* picture, int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader = ReadInfoHeader(picture);
    const BITMAPFILEHEADER file = ReadFileHeader(picture);
    // The picture's own header serves as the BITMAPINFO, so its positive biHeight keeps the
    // bottom-up rows, and the whole picture is the source rectangle.
    return StretchDIBits(hdc, 0, 0, w, h, 0, 0, info.bmiHeader.biWidth, info.bmiHeader.biHeight,
                         picture + file.bfOffBits, &info, DIB_RGB_COLORS, SRCCOPY);
}
