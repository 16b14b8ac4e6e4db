#include "view/common/bmp_writer.h"

#include <cstring>

namespace {

constexpr int BMP_HEADERS_SIZE = 54;
constexpr int RESOLUTION_CODES = 5;
// By resolution code: the PAL picture's height, and where its NTSC-high middle starts.
constexpr int PAL_ROWS[RESOLUTION_CODES] = {72, 144, 288, 288, 576};
constexpr int PAL_OFFSET[RESOLUTION_CODES] = {1710, 6534, 23814, 47574, 97254};

void PutLE(BYTE* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = BYTE(v >> (8 * i));
}

}  // namespace

BmpLayout ComputeBmpLayout(int w, int h, BOOL pal, int resolution, int rotation) {
    BmpLayout l{w > 0 ? (w + 3) / 4 * 4 : w, h, BMP_HEADERS_SIZE, 0};
    if (pal && resolution >= 0 && resolution < RESOLUTION_CODES) {
        if (rotation == 0 || rotation == 2) {
            l.nRows = PAL_ROWS[resolution];
            l.nOffset = PAL_OFFSET[resolution];
        } else {
            l.nStride = PAL_ROWS[resolution];
        }
    }
    l.nPixels = (long long)l.nStride * l.nRows;
    return l;
}

SaveOutcome WriteBitmapFile(const char* path, const BitmapSaveSource& src) {
    if (!path) return SaveOutcome::NoPath;
    // The decoded file header's bfSize stays 0 until a frame is decoded: before that
    // the buffer holds no picture, whatever frames were received.
    if (src.nFrameLength == 0 || src.pFileHeader->bfSize == 0) return SaveOutcome::NoFrame;
    BmpLayout l = ComputeBmpLayout(src.nWidth, src.nHeight, src.bPal, src.nResolution, src.nRotation);
    if (l.nStride <= 0 || l.nRows <= 0 || !src.pPixels || size_t(l.nPixels) * 3 > src.nPixelCapacity)
        return SaveOutcome::NoFrame;
    const uint32_t pixelBytes = uint32_t(l.nPixels * 3);

    src.pFileHeader->bfType = 0x4D42;  // "BM"
    src.pFileHeader->bfSize = pixelBytes + BMP_HEADERS_SIZE;
    src.pInfoHeader->biWidth = src.nWidth;
    src.pInfoHeader->biHeight = src.nHeight;
    src.pInfoHeader->biSizeImage = pixelBytes;

    BYTE headers[BMP_HEADERS_SIZE] = {'B', 'M'};
    PutLE(headers + 2, src.pFileHeader->bfSize, 4);
    PutLE(headers + 10, uint32_t(l.nOffset), 4);
    BITMAPINFOHEADER info = *src.pInfoHeader;
    info.biSize = sizeof(BITMAPINFOHEADER);  // what the file holds, whatever the window keeps
    std::memcpy(headers + 14, &info, sizeof info);

    const FilePart parts[] = {{headers, sizeof headers}, {src.pPixels, pixelBytes}};
    return WriteFileParts(path, parts, 2);
}
