// The ADV1 encoder that comes with Dud6IVE, for camera servers and tests.
// Kept apart from the decoding calls: viewers never need it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "dud6ive.h"

#ifdef __cplusplus
extern "C" {
#endif

// One per stream: the JPEG compressor, the stream's random salt and the key derived for it.
typedef struct Adv1Encoder Adv1Encoder;

DUD6IVE_API Adv1Encoder* adv1_encoder_create(void);
DUD6IVE_API void adv1_encoder_destroy(Adv1Encoder* encoder);

// Size of the picture of a resolution code (0-4) as the decoder delivers it: the protocol's
// frame size, except PAL code 0, which is 92 pixels wide. Returns DUD6_OK or DUD6_ERR_PARAMS.
DUD6IVE_API int32_t adv1_picture_size(int32_t resolution, int32_t pal, int32_t* width, int32_t* height);

// Encodes a picture of adv1_picture_size(resolution, pal): bottom-up rows of 3-byte pixels
// (blue, green, red), each row padded to 4 bytes. quality 1-100 (JPEG). pin null: plain
// frame; else 1 to DUD6_MAX_PIN characters and the frame is sealed under it. Writes the
// payload (without VitcInfo) to out and its length to *written. Returns DUD6_OK,
// DUD6_ERR_PARAMS, DUD6_ERR_NO_PIN (empty or too long PIN), DUD6_ERR_TOO_LARGE (room)
// or DUD6_ERR_SYSTEM.
DUD6IVE_API int32_t adv1_encode_frame(Adv1Encoder* encoder, const uint8_t* pixels, int32_t resolution,
                                      int32_t pal, const char* pin, int32_t quality, uint8_t* out,
                                      size_t room, size_t* written);

// The two halves of adv1_encode_frame, for a server that sends one picture many times.
// adv1_compress_picture writes the JPEG of a picture to out (DUD6_ERR_TOO_LARGE when it
// needs more than room bytes); adv1_wrap_jpeg writes the payload around such a JPEG, with
// a fresh check, or a fresh seal under pin, on every call. Returns as adv1_encode_frame.
DUD6IVE_API int32_t adv1_compress_picture(Adv1Encoder* encoder, const uint8_t* pixels, int32_t resolution,
                                          int32_t pal, int32_t quality, uint8_t* out, size_t room,
                                          size_t* written);
// adv1_compress_picture from a picture already in JPEG's colours (full-range Y, Cb, Cr):
// three 8-bit planes of 4:2:0, the luma plane of an even number of rows (an odd height one row
// more, which the JPEG library reads), the chroma planes half as wide and half as high (rounded up),
// top row first, the rows of plane i strides[i] bytes apart. For a server that draws its
// pictures in those colours and so saves the conversion.
DUD6IVE_API int32_t adv1_compress_planes(Adv1Encoder* encoder, const uint8_t* const planes[3],
                                         const int32_t strides[3], int32_t resolution, int32_t pal,
                                         int32_t quality, uint8_t* out, size_t room, size_t* written);
DUD6IVE_API int32_t adv1_wrap_jpeg(Adv1Encoder* encoder, const uint8_t* jpeg, size_t jpegLength,
                                   int32_t resolution, int32_t pal, const char* pin, uint8_t* out, size_t room,
                                   size_t* written);

#ifdef __cplusplus
}
#endif
