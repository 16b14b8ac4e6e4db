// The frame the frame-road benchmarks feed: a 720 x 486 (or PAL 720 x 576) picture
// like a camera's, coded as ADV1 behind its VitcInfo, and the response around it; and
// the bare work each frame road is read against: TurboJPEG's tjDecompress2 of the JPEG
// inside that frame into a buffer of the decoder's output layout.
#pragma once

#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace frame_bench {

// Something like a camera picture: soft gradients with rings, no noise.
std::vector<uint8_t> Scene(int width, int height);
// A frame payload at resolution 4: VitcInfo with the flags, then the ADV1 bytes.
std::vector<uint8_t> Payload(bool pal, int rotation);
// A RES_FRAME response of a version 1.2 server around the payload.
std::vector<uint8_t> Response(const std::vector<uint8_t>& payload, uint8_t flags, uint8_t flags2);

// The JPEG of a plain payload (after VitcInfo, the ADV1 header and its check) and its decode.
class BareDecode {
public:
    explicit BareDecode(std::vector<uint8_t> payload);
    ~BareDecode();
    // 24-bit bottom-up rows padded to 4 bytes, as the decoder hands them over; false on failure.
    bool operator()();
    // The payload's check alone (BLAKE2b-128 of the ADV1 header and the JPEG), as the decoder
    // computes it for every frame; false when it does not match.
    bool Check() const;
    size_t JpegBytes() const { return jpegLength_; }

private:
    std::vector<uint8_t> payload_;
    const uint8_t* header_;
    const uint8_t* check_;
    const uint8_t* jpeg_;
    size_t jpegLength_;
    int width_ = 0, height_ = 0;
    tjhandle tj_;
    std::vector<uint8_t> out_;
};

}  // namespace frame_bench
