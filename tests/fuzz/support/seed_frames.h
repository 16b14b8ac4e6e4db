// Frames as the camera server simulator makes them: its test pattern through the ADV1
// encoder, wrapped in its RES_FRAME response. For the seed writers (link camserverlib).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "adv1_encoder.h"
#include "pictures.h"
#include "quelixnet/quelixmsg.h"
#include "server_protocol.h"

namespace fuzzing {

// The ADV1 payload of the pattern at a resolution code; sealed under pin when given.
inline std::vector<uint8_t> EncodePattern(int resolution, bool pal, const char* pin, int quality,
                                          Adv1Encoder* encoder = nullptr) {
    static Adv1Encoder* shared = adv1_encoder_create();  // one salt for every sealed seed
    if (encoder == nullptr) encoder = shared;
    int32_t width = 0, height = 0;
    adv1_picture_size(resolution, pal, &width, &height);
    std::vector<uint8_t> pixels(static_cast<size_t>((width * 3 + 3) & ~3) * static_cast<size_t>(height));
    camserver::DrawTestPattern(pixels.data(), width, height, 3, 0);
    std::vector<uint8_t> out(400000);
    size_t written = 0;
    if (adv1_encode_frame(encoder, pixels.data(), resolution, pal, pin, quality, out.data(), out.size(),
                          &written) != DUD6_OK) {
        std::fprintf(stderr, "seed frame not encoded\n");
        std::exit(1);
    }
    out.resize(written);
    return out;
}

// The RES_FRAME response the simulator sends for it.
inline std::vector<uint8_t> FrameResponse(const std::vector<uint8_t>& payload, uint8_t imageFlags,
                                          uint8_t imageFlags2, bool vitc, uint8_t version = 0x12) {
    camserver::FrameHeader h;
    h.version = version;
    h.imageFlags = imageFlags;
    h.imageFlags2 = imageFlags2;
    h.vitc = vitc;
    h.timeMs = 1700000000123;
    return camserver::FrameResponse(h, payload.data(), payload.size());
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace fuzzing
