// The decoding calls of the library.
#include <sodium.h>

#include <cstring>
#include <new>
#include <vector>

#include "adv1_format.h"
#include "dud6ive.h"
#include "frame_key.h"
#include "jpeg_reader.h"

// The state behind a handle: one JPEG reader and key cache per decoder, and the buffer Open fills,
// so a sealed frame's JPEG lives in opened and is overwritten by the next sealed decode on the
// same handle.
struct Dud6Decoder {
    dud6::JpegReader jpeg;
    dud6::FrameKeyCache keys;
    std::vector<uint8_t> opened;  // the JPEG of a sealed frame; grows to the largest seen
};

namespace {

// BITMAPINFOHEADER offsets; the headers are the callers' and may be 40 or 48 bytes long.
constexpr size_t kBiWidth = 4;
constexpr size_t kBiHeight = 8;
constexpr size_t kBiCompression = 16;
constexpr size_t kBiSizeImage = 20;
constexpr uint32_t kFourccAdv1 = 0x31564441;

// memcpy reads an unaligned field of the caller's header in host byte order.
uint32_t ReadField(const void* header, size_t offset) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(header) + offset, sizeof v);
    return v;
}

void WriteField(void* header, size_t offset, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(header) + offset, &v, sizeof v);
}

// Hashes the 16-byte header and then the JPEG, the same order the encoder uses; sodium_memcmp
// compares in constant time.
bool CheckMatches(const uint8_t* header, const uint8_t* jpeg, size_t jpegLength, const uint8_t* check) {
    crypto_generichash_state state;
    uint8_t digest[dud6::kCheckSize];
    crypto_generichash_init(&state, nullptr, 0, sizeof digest);
    crypto_generichash_update(&state, header, dud6::kHeaderSize);
    crypto_generichash_update(&state, jpeg, jpegLength);
    crypto_generichash_final(&state, digest, sizeof digest);
    return sodium_memcmp(digest, check, sizeof digest) == 0;
}

// Opens a sealed body into the decoder's scratch area.
int32_t Open(Dud6Decoder* d, const uint8_t* header, const uint8_t* body, size_t bodyLength,
             const char* pin, const uint8_t** jpeg, size_t* jpegLength) {
    // The body must be longer than salt, nonce and tag together (16 + 24 + 16 = 56 bytes), so at
    // least one byte is left to open.
    if (bodyLength <= dud6::kSaltSize + dud6::kNonceSize + dud6::kMacSize) return DUD6_ERR_FORMAT;
    // strnlen stops one byte past DUD6_MAX_PIN, so a longer PIN counts as too long; a null or
    // empty PIN gives DUD6_ERR_NO_PIN.
    size_t pinLength = pin ? strnlen(pin, DUD6_MAX_PIN + 1) : 0;
    if (pinLength == 0 || pinLength > DUD6_MAX_PIN) return DUD6_ERR_NO_PIN;

    const uint8_t* salt = body;
    const uint8_t* nonce = salt + dud6::kSaltSize;
    const uint8_t* sealed = nonce + dud6::kNonceSize;
    // The sealed length still includes the 16-byte tag, so opened gets 16 bytes more room than the
    // JPEG needs.
    size_t sealedLength = bodyLength - dud6::kSaltSize - dud6::kNonceSize;
    const uint8_t* key = d->keys.Get(pin, pinLength, salt);
    if (!key) return DUD6_ERR_SYSTEM;
    try {
        // The buffer only grows, so a steady stream of sealed frames stops allocating after its
        // largest frame.
        if (d->opened.size() < sealedLength) d->opened.resize(sealedLength);
    } catch (const std::bad_alloc&) {
        return DUD6_ERR_SYSTEM;
    }
    unsigned long long openedLength = 0;
    // A wrong PIN and a damaged frame look the same here: the tag does not match.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(d->opened.data(), &openedLength, nullptr, sealed,
                                                   sealedLength, header, dud6::kHeaderSize, nonce,
                                                   key) != 0) {
        return DUD6_ERR_WRONG_PIN;
    }
    *jpeg = d->opened.data();
    *jpegLength = static_cast<size_t>(openedLength);
    return DUD6_OK;
}

int32_t Decode(DecompressParams* p) {
    Dud6Decoder* d = p->hDecoder;
    if (!d || !p->lpbiInput || !p->lpInput || !p->lpbiOutput || !p->lpOutput) return DUD6_ERR_PARAMS;
    if (ReadField(p->lpbiInput, kBiCompression) != kFourccAdv1) return DUD6_ERR_PARAMS;

    const uint8_t* data = static_cast<const uint8_t*>(p->lpInput);
    // The length is taken from the input header's biSizeImage, not from the data itself.
    size_t length = ReadField(p->lpbiInput, kBiSizeImage);
    // VitcInfo is skipped only when its 8-byte marker matches; otherwise the ADV1 header is read
    // from the first byte.
    if (length >= dud6::kVitcSize && std::memcmp(data, dud6::kVitcMarker, sizeof dud6::kVitcMarker) == 0) {
        data += dud6::kVitcSize;
        length -= dud6::kVitcSize;
    }
    dud6::Header header;
    if (length < dud6::kHeaderSize || !dud6::ReadHeader(data, &header)) return DUD6_ERR_FORMAT;
    // The body must fill exactly what remains after the header; extra or missing bytes are a
    // format error.
    if (header.bodyLength != length - dud6::kHeaderSize) return DUD6_ERR_FORMAT;
    if (header.width == 0 || header.height == 0) return DUD6_ERR_FORMAT;
    const size_t pitch = dud6::RowBytes(header.width);
    // At 720 x 576 this is 2160 x 576 = 1,244,160 bytes, which must fit DUD6_OUTPUT_ROOM.
    const size_t pictureBytes = pitch * header.height;
    if (pictureBytes > DUD6_OUTPUT_ROOM) return DUD6_ERR_TOO_LARGE;

    const uint8_t* body = data + dud6::kHeaderSize;
    const uint8_t* jpeg = nullptr;
    size_t jpegLength = 0;
    if (header.flags & dud6::kFlagSealed) {
        int32_t status = Open(d, data, body, header.bodyLength, p->lpszKey, &jpeg, &jpegLength);
        if (status != DUD6_OK) return status;
    } else {
        // A plain body needs more bytes than its 16-byte check.
        if (header.bodyLength <= dud6::kCheckSize) return DUD6_ERR_FORMAT;
        jpeg = body + dud6::kCheckSize;
        jpegLength = header.bodyLength - dud6::kCheckSize;
        // A check mismatch is reported as DUD6_ERR_CORRUPT, before any JPEG decoding is done.
        if (!CheckMatches(data, jpeg, jpegLength, body)) return DUD6_ERR_CORRUPT;
    }

    const int width = header.width, height = header.height;
    uint8_t* out = static_cast<uint8_t*>(p->lpOutput);
    if (!d->jpeg.Decode(jpeg, jpegLength, width, height, out, pitch)) return DUD6_ERR_CORRUPT;
    const size_t used = static_cast<size_t>(width) * 3;
    // Padding bytes at the end of each row are zeroed: width 721 uses 2163 of 2164 bytes, leaving
    // one zero per row.
    if (pitch != used) {
        for (int row = 0; row < height; ++row) std::memset(out + row * pitch + used, 0, pitch - used);
    }
    // The output header is written only after a successful decode: width, height and the padded
    // picture size.
    WriteField(p->lpbiOutput, kBiWidth, static_cast<uint32_t>(width));
    WriteField(p->lpbiOutput, kBiHeight, static_cast<uint32_t>(height));
    WriteField(p->lpbiOutput, kBiSizeImage, static_cast<uint32_t>(pictureBytes));
    return DUD6_OK;
}

}  // namespace

extern "C" {

DUD6HANDLE init_decompress601(void) {
    // libsodium must start first; any failure here returns null rather than a partly built
    // decoder.
    if (sodium_init() < 0) return nullptr;
    auto* d = new (std::nothrow) Dud6Decoder;
    if (!d) return nullptr;
    if (!d->jpeg.Ready()) {
        delete d;
        return nullptr;
    }
    return d;
}

// The v2 entry ignores both arguments.
DUD6HANDLE init_decompress601_v2(int32_t, int32_t) { return init_decompress601(); }

int32_t decompress601_ex(DecompressParams* params) {
    if (!params) return DUD6_ERR_PARAMS;
    return Decode(params);
}

int32_t finalize_decompress601(DUD6HANDLE handle) {
    if (!handle) return DUD6_ERR_PARAMS;
    // Wipes the opened buffer, which may hold a decrypted JPEG, before freeing the decoder.
    if (!handle->opened.empty()) sodium_memzero(handle->opened.data(), handle->opened.size());
    delete handle;
    return DUD6_OK;
}

int32_t finalize_decompress601_v2(DUD6HANDLE handle) { return finalize_decompress601(handle); }

}  // extern "C"
