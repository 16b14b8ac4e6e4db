// The BMP-framed image stream: images laid end to end, each opening with a 14-byte
// BMP file header whose bytes 2-5 give the image's whole length. This takes the
// image at the head of a ring buffer once all of it is there.
#pragma once

#include <cstdint>

#include "quelixnet/mystreambuf.h"

inline constexpr int32_t BMP_STREAM_HEADER_SIZE = 14;
inline constexpr int32_t BMP_STREAM_IMAGE_MAX = 131072;  // an image must be smaller
inline constexpr char BMP_STREAM_BAD_FORMAT_TEXT[] = "Image Data Error - Bad Image Format";

enum class CutResult {
    Waiting,    // no whole image yet
    TooLarge,   // the head is an image too big for the image buffer: left in place
    Image,      // *length bytes were taken into the image buffer
    BadFormat,  // the head is no image: the ring was emptied
    Empty,      // an image of length 0: the ring was emptied
};

// The length of the image at the head of the ring when all of it is there and CutImage
// would take it; 0 otherwise. The ring is not changed.
int32_t WholeImageLength(CMyStreamBuf* ring, int32_t capacity = BMP_STREAM_IMAGE_MAX);

// image: capacity bytes; an image must be smaller than that.
CutResult CutImage(CMyStreamBuf* ring, uint8_t* image, int32_t* length, int32_t capacity = BMP_STREAM_IMAGE_MAX);
