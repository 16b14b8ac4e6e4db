/*
 * Builds the frame the benchmarks feed and the bare decode it is read against. Scene draws a
 * padded 24-bit picture, Payload codes it as a plain ADV1 payload behind a VitcInfo block, and
 * Response puts the response header in front. BareDecode keeps its own copy of a plain payload,
 * finds the ADV1 header, check and JPEG at fixed offsets into it, and on each call repeats either
 * the TurboJPEG decode into its own buffer or the BLAKE2b check, so nothing is allocated per call.
 */
#include "frame_payload.h"

#include <sodium.h>

#include <cmath>
#include <cstring>

#include "adv1_encoder.h"
#include "dud6ive.h"
#include "quelixnet/quelixmsg.h"

namespace frame_bench {

std::vector<uint8_t> Scene(int width, int height) {
    // Rows are rounded up to a multiple of 4 bytes: width 721 gives 2163 bytes, stored as 2164.
    const size_t pitch = (width * 3 + 3) & ~3;
    std::vector<uint8_t> pixels(pitch * height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            // Distance from the centre drives the rings; 128 + 100 sin stays within 28 to 228, so
            // the green byte never wraps.
            const double r = std::hypot(x - width / 2.0, row - height / 2.0);
            uint8_t* p = pixels.data() + row * pitch + 3 * x;
            // x * 255 / width stays below 255 because x < width; the same holds for row against
            // height.
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(128 + 100 * std::sin(r / 18.0));
            p[2] = static_cast<uint8_t>(row * 255 / height);
        }
    return pixels;
}

std::vector<uint8_t> Payload(bool pal, int rotation) {
    int w = 0, h = 0;
    // The picture size comes from the encoder's own table for resolution 4, so Scene's buffer
    // matches what adv1_encode_frame reads.
    adv1_picture_size(4, pal, &w, &h);
    std::vector<uint8_t> picture = Scene(w, h);
    std::vector<uint8_t> frame(131072);
    size_t written = 0;
    Adv1Encoder* encoder = adv1_encoder_create();
    // A null PIN gives a plain frame with a check, at JPEG quality 75, written after the room left
    // for VitcInfo.
    adv1_encode_frame(encoder, picture.data(), 4, pal, nullptr, 75, frame.data() + VITC_INFO_SIZE,
                      frame.size() - VITC_INFO_SIZE, &written);
    adv1_encoder_destroy(encoder);
    VitcInfo vitc{};
    std::memcpy(vitc.marker, VITC_MARKER, sizeof VITC_MARKER);
    vitc.nTime = 981195630;
    vitc.nMilliseconds = 456;
    // The resolution code 4 ORed with IMG_PAL; ImageFlags2 carries the rotation plus channel 1 at
    // IMG2_CHANNEL_SHIFT.
    vitc.ImageFlags = (uint8_t)(4 | (pal ? IMG_PAL : 0));
    vitc.ImageFlags2 = (uint8_t)(rotation | (1 << IMG2_CHANNEL_SHIFT));
    std::memcpy(frame.data(), &vitc, sizeof vitc);
    // Trims the 131072-byte room to VitcInfo plus the payload bytes the encoder reported.
    frame.resize(VITC_INFO_SIZE + written);
    return frame;
}

std::vector<uint8_t> Response(const std::vector<uint8_t>& payload, uint8_t flags, uint8_t flags2) {
    // The length goes little-endian into the header's last four bytes: 70000 becomes 0x70, 0x11,
    // 0x01, 0x00.
    const uint32_t n = (uint32_t)payload.size();
    std::vector<uint8_t> m(RES_MSG_HEADER_SIZE + payload.size());
    const uint8_t header[RES_MSG_HEADER_SIZE] = {0x12,         RES_FRAME,           flags,                flags2,
                                                 (uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16), (uint8_t)(n >> 24)};
    std::memcpy(m.data(), header, sizeof header);
    std::memcpy(m.data() + RES_MSG_HEADER_SIZE, payload.data(), payload.size());
    return m;
}

BareDecode::BareDecode(std::vector<uint8_t> payload) : payload_(std::move(payload)), out_(DUD6_OUTPUT_ROOM) {
    // VitcInfo, the ADV1 header (16 bytes), the check (16 bytes), the JPEG.
    header_ = payload_.data() + VITC_INFO_SIZE;
    check_ = header_ + 16;
    jpeg_ = check_ + 16;
    // Everything after VitcInfo, the 16-byte header and the 16-byte check.
    jpegLength_ = payload_.size() - VITC_INFO_SIZE - 32;
    tj_ = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    tjDecompressHeader3(tj_, jpeg_, jpegLength_, &width_, &height_, &subsampling, &colorspace);
    // If libsodium cannot start, the JPEG length becomes zero, so both the decode and the check
    // run on zero bytes.
    if (sodium_init() < 0) jpegLength_ = 0;
}

BareDecode::~BareDecode() { tjDestroy(tj_); }

bool BareDecode::operator()() {
    // True only when tjDecompress2 returns 0; TJFLAG_STOPONWARNING turns warnings into failures
    // too.
    return tjDecompress2(tj_, jpeg_, jpegLength_, out_.data(), width_, (width_ * 3 + 3) & ~3, height_, TJPF_BGR,
                         TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING) == 0;
}

bool BareDecode::Check() const {
    crypto_generichash_state state;
    uint8_t digest[16];
    // Unkeyed 16-byte BLAKE2b over the header and then the JPEG, skipping the stored check between
    // them; sodium_memcmp compares in constant time.
    crypto_generichash_init(&state, nullptr, 0, sizeof digest);
    crypto_generichash_update(&state, header_, 16);
    crypto_generichash_update(&state, jpeg_, jpegLength_);
    crypto_generichash_final(&state, digest, sizeof digest);
    return sodium_memcmp(digest, check_, sizeof digest) == 0;
}

}  // namespace frame_bench
