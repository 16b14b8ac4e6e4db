// A decoded frame saved as a 24-bit BMP file. The file holds the decode buffer's
// pixel area as the display described it: for an unrotated or upside-down PAL frame
// every PAL row, with the offset and height of the NTSC-high middle that was shown.
#pragma once

#include <cstddef>

#include "gdi/gdi.h"
#include "view/common/save_file.h"

// Sizes of the file's pixel area: rows of `nStride` pixels, `nRows` of them.
struct BmpLayout {
    int nStride;
    int nRows;
    int nOffset;  // bfOffBits
    long long nPixels;  // stride x rows
};

// w, h: the picture last drawn (after the PAL crop and the turn).
BmpLayout ComputeBmpLayout(int w, int h, BOOL pal, int resolution, int rotation);

struct BitmapSaveSource {
    BITMAPFILEHEADER* pFileHeader;  // the window's decoded file header: gets "BM" and bfSize (0: nothing decoded)
    BITMAPINFOHEADER* pInfoHeader;  // its decoded info header: gets the width, height, size
    const BYTE* pPixels;            // the decode buffer's first pixel
    size_t nPixelCapacity;          // bytes of the decode buffer from pPixels on
    int nFrameLength;               // 0: no frame yet
    int nWidth;
    int nHeight;
    BOOL bPal;
    int nResolution;
    int nRotation;
};

// NoFrame also before the first decoded picture, and when the picture's size asks for
// more bytes than the buffer holds (a size that no decoded frame set).
SaveOutcome WriteBitmapFile(const char* path, const BitmapSaveSource& src);
