// The encoder exported beside the decoding calls.
#include <sodium.h>
#include <turbojpeg.h>

#include <cstring>
#include <new>
#include <vector>

#include "adv1_encoder.h"
#include "adv1_format.h"
#include "frame_key.h"

// Per-encoder state: one TurboJPEG compressor, a salt drawn once at creation and written into
// every sealed frame, the key cache for that salt, and a scratch buffer that the compress calls
// write into without growing it.
struct Adv1Encoder {
    tjhandle jpeg = nullptr;
    uint8_t salt[dud6::kSaltSize] = {};
    dud6::FrameKeyCache keys;
    std::vector<uint8_t> scratch;  // JPEG of the largest picture, allocated once
};

namespace {

struct Size {
    int width, height;
};
// Picture sizes indexed by resolution 0 to 4, NTSC then PAL; resolution 2 with pal set gives 360 x
// 288.
constexpr Size kNtsc[5] = {{90, 60}, {180, 121}, {360, 243}, {720, 243}, {720, 486}};
constexpr Size kPal[5] = {{92, 72}, {180, 144}, {360, 288}, {720, 288}, {720, 576}};

// Unkeyed BLAKE2b, kCheckSize bytes long, over the header followed by the JPEG, so a change to
// either one changes the check.
void WriteCheck(const uint8_t* header, const uint8_t* jpeg, size_t jpegLength, uint8_t* check) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, dud6::kCheckSize);
    crypto_generichash_update(&state, header, dud6::kHeaderSize);
    crypto_generichash_update(&state, jpeg, jpegLength);
    crypto_generichash_final(&state, check, dud6::kCheckSize);
}

}  // namespace

extern "C" {

// sodium_init must succeed before any randombytes or pwhash call. The scratch buffer is sized by
// tjBufSize for the largest picture at 4:4:4, a bound that also covers the 4:2:0 JPEGs written
// into it, so later compressions allocate nothing.
Adv1Encoder* adv1_encoder_create(void) {
    if (sodium_init() < 0) return nullptr;
    auto* e = new (std::nothrow) Adv1Encoder;
    if (!e) return nullptr;
    try {
        e->scratch.resize(tjBufSize(dud6::kMaxWidth, dud6::kMaxHeight, TJSAMP_444));
    } catch (const std::bad_alloc&) {
        delete e;
        return nullptr;
    }
    e->jpeg = tjInitCompress();
    if (!e->jpeg) {
        delete e;
        return nullptr;
    }
    // One salt per encoder: every sealed frame it makes carries the same salt, so the key cache
    // derives once per PIN.
    randombytes_buf(e->salt, sizeof e->salt);
    return e;
}

// Deleting the encoder runs the key cache's destructor, which wipes the cached PIN and key.
void adv1_encoder_destroy(Adv1Encoder* encoder) {
    if (!encoder) return;
    if (encoder->jpeg) tjDestroy(encoder->jpeg);
    delete encoder;
}

// DUD6_ERR_PARAMS for a resolution outside 0..4 or a null out pointer; any nonzero pal selects the
// PAL table.
int32_t adv1_picture_size(int32_t resolution, int32_t pal, int32_t* width, int32_t* height) {
    if (resolution < 0 || resolution > 4 || !width || !height) return DUD6_ERR_PARAMS;
    const Size& s = pal ? kPal[resolution] : kNtsc[resolution];
    *width = s.width;
    *height = s.height;
    return DUD6_OK;
}

int32_t adv1_compress_picture(Adv1Encoder* encoder, const uint8_t* pixels, int32_t resolution, int32_t pal,
                              int32_t quality, uint8_t* out, size_t room, size_t* written) {
    int32_t width = 0, height = 0;
    if (!encoder || !pixels || !out || !written || quality < 1 || quality > 100 ||
        adv1_picture_size(resolution, pal, &width, &height) != DUD6_OK) {
        return DUD6_ERR_PARAMS;
    }
    // Into the scratch area, which holds the largest JPEG of any picture.
    unsigned char* jpeg = encoder->scratch.data();
    unsigned long jpegLength = encoder->scratch.size();
    // The pixels are bottom-up BGR rows RowBytes(width) apart. jpegLength starts at the scratch
    // size to give the room, and TJFLAG_NOREALLOC makes TurboJPEG fail rather than replace that
    // buffer.
    if (tjCompress2(encoder->jpeg, pixels, width, static_cast<int>(dud6::RowBytes(width)), height, TJPF_BGR,
                    &jpeg, &jpegLength, TJSAMP_420, quality, TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC) != 0) {
        return DUD6_ERR_SYSTEM;
    }
    // The room is only known to be short after compressing, which then reports DUD6_ERR_TOO_LARGE.
    if (jpegLength > room) return DUD6_ERR_TOO_LARGE;
    // adv1_encode_frame passes the scratch buffer itself as out; the copy is then skipped.
    if (out != jpeg) std::memcpy(out, jpeg, jpegLength);
    *written = jpegLength;
    return DUD6_OK;
}

int32_t adv1_compress_planes(Adv1Encoder* encoder, const uint8_t* const planes[3], const int32_t strides[3],
                             int32_t resolution, int32_t pal, int32_t quality, uint8_t* out, size_t room,
                             size_t* written) {
    int32_t width = 0, height = 0;
    if (!encoder || !planes || !planes[0] || !planes[1] || !planes[2] || !strides || !out || !written ||
        quality < 1 || quality > 100 || adv1_picture_size(resolution, pal, &width, &height) != DUD6_OK) {
        return DUD6_ERR_PARAMS;
    }
    // Each stride must cover its plane's 4:2:0 width: for width 720, 720 for luma and 360 for each
    // chroma plane.
    for (int i = 0; i < 3; ++i)
        if (strides[i] < tjPlaneWidth(i, width, TJSAMP_420)) return DUD6_ERR_PARAMS;
    unsigned char* jpeg = encoder->scratch.data();
    unsigned long jpegLength = encoder->scratch.size();
    const unsigned char* source[3] = {planes[0], planes[1], planes[2]};
    const int rowBytes[3] = {strides[0], strides[1], strides[2]};
    if (tjCompressFromYUVPlanes(encoder->jpeg, source, width, rowBytes, height, TJSAMP_420, &jpeg, &jpegLength,
                                quality, TJFLAG_NOREALLOC) != 0) {
        return DUD6_ERR_SYSTEM;
    }
    if (jpegLength > room) return DUD6_ERR_TOO_LARGE;
    if (out != jpeg) std::memcpy(out, jpeg, jpegLength);
    *written = jpegLength;
    return DUD6_OK;
}

int32_t adv1_wrap_jpeg(Adv1Encoder* encoder, const uint8_t* jpeg, size_t jpegLength, int32_t resolution,
                       int32_t pal, const char* pin, uint8_t* out, size_t room, size_t* written) {
    int32_t width = 0, height = 0;
    if (!encoder || !jpeg || jpegLength == 0 || !out || !written ||
        adv1_picture_size(resolution, pal, &width, &height) != DUD6_OK) {
        return DUD6_ERR_PARAMS;
    }
    size_t pinLength = 0;
    if (pin) {
        // strnlen reads at most 12 bytes; an empty PIN or one of 12 or more characters is refused.
        // A null PIN means an unsealed frame.
        pinLength = strnlen(pin, DUD6_MAX_PIN + 1);
        if (pinLength == 0 || pinLength > DUD6_MAX_PIN) return DUD6_ERR_NO_PIN;
    }

    dud6::Header header;
    header.width = static_cast<uint16_t>(width);
    header.height = static_cast<uint16_t>(height);
    // Sealed body: salt, nonce, then ciphertext with its MAC. Plain body: the check, then the
    // JPEG.
    const size_t bodyLength = pin ? dud6::kSaltSize + dud6::kNonceSize + jpegLength + dud6::kMacSize
                                  : dud6::kCheckSize + jpegLength;
    // The header holds the body length in 32 bits.
    if (bodyLength > UINT32_MAX) return DUD6_ERR_TOO_LARGE;
    header.flags = pin ? dud6::kFlagSealed : 0;
    header.bodyLength = static_cast<uint32_t>(bodyLength);
    // The room is checked before any byte of out is written.
    if (room < dud6::kHeaderSize + bodyLength) return DUD6_ERR_TOO_LARGE;
    dud6::WriteHeader(out, header);
    uint8_t* body = out + dud6::kHeaderSize;

    if (!pin) {
        // The check covers the header just written and the JPEG before the JPEG is moved; memmove
        // allows the JPEG and its destination to overlap.
        WriteCheck(out, jpeg, jpegLength, body);
        std::memmove(body + dud6::kCheckSize, jpeg, jpegLength);
    } else {
        // Every frame gets a nonce of its own, also when its picture was sealed before.
        const uint8_t* key = encoder->keys.Get(pin, pinLength, encoder->salt);
        if (!key) return DUD6_ERR_SYSTEM;
        uint8_t* nonce = body + dud6::kSaltSize;
        std::memcpy(body, encoder->salt, dud6::kSaltSize);
        randombytes_buf(nonce, dud6::kNonceSize);
        unsigned long long sealedLength = 0;
        // The header is the additional data: authenticated, not encrypted, so decryption fails if
        // the header differs.
        crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + dud6::kNonceSize, &sealedLength, jpeg, jpegLength,
                                                   out, dud6::kHeaderSize, nullptr, nonce, key);
    }
    *written = dud6::kHeaderSize + bodyLength;
    return DUD6_OK;
}

int32_t adv1_encode_frame(Adv1Encoder* encoder, const uint8_t* pixels, int32_t resolution, int32_t pal,
                          const char* pin, int32_t quality, uint8_t* out, size_t room, size_t* written) {
    int32_t width = 0, height = 0;
    if (!encoder || !pixels || !out || !written || quality < 1 || quality > 100 ||
        adv1_picture_size(resolution, pal, &width, &height) != DUD6_OK) {
        return DUD6_ERR_PARAMS;
    }
    // The PIN is checked before compressing, so a bad PIN costs no JPEG work.
    if (pin) {
        size_t pinLength = strnlen(pin, DUD6_MAX_PIN + 1);
        if (pinLength == 0 || pinLength > DUD6_MAX_PIN) return DUD6_ERR_NO_PIN;
    }
    uint8_t* jpeg = encoder->scratch.data();
    size_t jpegLength = 0;
    // The JPEG goes into the scratch buffer and is then wrapped from there into out.
    int32_t status =
        adv1_compress_picture(encoder, pixels, resolution, pal, quality, jpeg, encoder->scratch.size(), &jpegLength);
    if (status != DUD6_OK) return status;
    return adv1_wrap_jpeg(encoder, jpeg, jpegLength, resolution, pal, pin, out, room, written);
}

}  // extern "C"
