// The picture a frame decodes into, laid out as a bitmap file in memory (file
// header at 0, info header at 14, bottom-up 24-bit rows from bfOffBits), and what
// the frame road does to it before the stretch: the PAL crop, the turns and the
// display size. Both video modules run these on their own buffers.
#pragma once

#include <cstdint>

#include "gdi/gdi.h"

// 720 x 576 x 3 bytes and room for the headers.
inline constexpr int PICTURE_BUFFER_SIZE = 1244416;
inline constexpr int PICTURE_INFO_OFFSET = 14;
inline constexpr int PICTURE_PIXELS_OFFSET = 62;

// The headers sit unaligned in the buffer, so they are read and written as copies.
BITMAPFILEHEADER ReadFileHeader(const uint8_t* picture);
void WriteFileHeader(uint8_t* picture, const BITMAPFILEHEADER& header);
BITMAPINFOHEADER ReadInfoHeader(const uint8_t* picture);
void WriteInfoHeader(uint8_t* picture, const BITMAPINFOHEADER& header);

// Bytes of one stored row of 24-bit pixels: width x 3 raised to a multiple of 4.
inline int RowBytes(int width) { return (width * 3 + 3) & ~3; }

// Whether a decoded picture is one the frame road can crop and turn inside its buffers:
// at most 720 x 576, the largest frame of the protocol. The decoder delivers whatever
// size the frame's own header names, and a long thin picture turned by a quarter would
// need more than the buffer.
bool PictureFitsFrameRoad(int width, int height);

// Keeps the middle rows of a PAL picture: the header gets the NTSC size and bfOffBits
// skips the bottom rows; the pixels stay where they are. Other codes change nothing.
void CropPalToNtsc(int resolution, uint8_t* picture);

// A picture buffer, the scratch buffer the quarter turns need, and the picture's
// width and height (swapped by a quarter turn).
struct PictureTurn {
    uint8_t* picture;
    uint8_t* scratch;
    int* width;
    int* height;
};

// 90, 180 or 270 degrees clockwise; non-zero when turned, 0 for another angle or a missing buffer.
int RotateImage(const PictureTurn& turn, int angle);
// 90 or 270; both buffers needed.
int RotateQuarter(const PictureTurn& turn, int angle);
// Pixel loops of the quarter turns from a w x h picture; the filler bytes at the
// target's row ends are not written.
void CopyRotate90(uint8_t* target, const uint8_t* source, int w, int h);
void CopyRotate270(uint8_t* target, const uint8_t* source, int w, int h);
// Upside down and left to right, in place, on stored rows (padding honoured).
int FlipRows(uint8_t* picture);
int MirrorRows(uint8_t* picture);

// Display size of a turned picture: a 243 x 720 picture shows 486 wide, a 720 x 243
// one 486 high; then times (expand + 1), limited to 720 x 486 (486 x 720 when turned
// by a quarter). An expand below 0 counts as 0.
SIZE DisplaySize(int width, int height, int expand, int rotation);

// What the frame road does to a decoded picture before the stretch: the PAL crop,
// the frame's turn (rotation code 1-3), the picture's size kept in turn; returns the
// display size.
SIZE TurnAndSize(const PictureTurn& turn, int pal, int resolution, int rotation, int expand);

// Stretch mode of a fixed-size display: HALFTONE when the picture is shrunk in either
// direction (nearest-pixel shrinking drops whole rows and columns), else 0 (keep the
// context's own mode).
int FixedSizeStretchMode(int fixedWidth, int fixedHeight, int pictureWidth, int pictureHeight);

// Stretches the picture (at its bfOffBits) into (0, 0, w, h) of the context.
int StretchPicture(HDC hdc, const uint8_t* picture, int w, int h);
