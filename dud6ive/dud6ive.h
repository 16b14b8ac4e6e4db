// Dud6IVE: turns one compressed ADV1 frame into a 24-bit bottom-up picture.
#pragma once

#include <stdint.h>

#if defined(DUD6IVE_BUILD)
#define DUD6IVE_API __attribute__((visibility("default")))
#else
#define DUD6IVE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Opaque decoder: the JPEG decompressor, the key derived for the last salt and PIN,
// and a scratch area, so that a warmed-up handle allocates nothing of its own. The JPEG
// library still takes its working memory for each image inside its decode call (about
// nine blocks for a 720 x 486 frame) and gives it back before returning; its interface
// offers no way to hand it memory.
typedef struct Dud6Decoder* DUD6HANDLE;

// Pointer-sized fields, in the order the callers fill them. The info headers are the
// callers' BITMAPINFOHEADERs (40 or 48 bytes).
typedef struct DecompressParams {
    DUD6HANDLE hDecoder;
    const void* lpbiInput;   // biSizeImage: number of compressed bytes at lpInput
    const void* lpInput;     // frame payload, with its VitcInfo block when it has one
    void* lpbiOutput;        // receives biWidth, biHeight, biSizeImage on success
    void* lpOutput;          // DUD6_OUTPUT_ROOM bytes of room
    const char* lpszKey;     // PIN (at most DUD6_MAX_PIN characters) or null
} DecompressParams;

// The room every caller gives for the output pixels (its decode buffer after the
// 62 bytes of headers). Nothing is ever written past it.
#define DUD6_OUTPUT_ROOM 1244354
#define DUD6_MAX_PIN 11

// decompress601_ex results.
#define DUD6_OK 0
#define DUD6_ERR_PARAMS 1        // a null handle or pointer, or an input header that is not ADV1
#define DUD6_ERR_FORMAT 2        // not an ADV1 payload, truncated, or bytes left over
#define DUD6_ERR_CORRUPT 3       // the check of an unencrypted frame fails, or the JPEG is bad
#define DUD6_ERR_TOO_LARGE 4     // the picture would not fit DUD6_OUTPUT_ROOM
#define DUD6_ERR_NO_PIN 5        // an encrypted frame with a null, empty or too long PIN
#define DUD6_ERR_WRONG_PIN 6     // an encrypted frame that does not open under the PIN
#define DUD6_ERR_SYSTEM 7        // out of memory, or the crypto library failed to start

DUD6IVE_API DUD6HANDLE init_decompress601(void);
// Both arguments are reserved; callers pass zeros.
DUD6IVE_API DUD6HANDLE init_decompress601_v2(int32_t reserved1, int32_t reserved2);
DUD6IVE_API int32_t decompress601_ex(DecompressParams* params);
DUD6IVE_API int32_t finalize_decompress601(DUD6HANDLE handle);
DUD6IVE_API int32_t finalize_decompress601_v2(DUD6HANDLE handle);

#ifdef __cplusplus
}
#endif
