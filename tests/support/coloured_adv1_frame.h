// An ADV1 payload (no VitcInfo) of a picture all of one colour, made with Dud6IVE's own
// encoder. Cut, the JPEG ends halfway through its scan and a fresh check (or seal) is made
// over what is left: the decoder takes the frame, writes the rows those bytes hold and then
// fails, as on a frame damaged before the server checked it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adv1_encoder.h"

struct Bgr {
    uint8_t blue, green, red;
};

inline std::vector<uint8_t> ColouredAdv1Frame(int resolution, int pal, Bgr colour, bool cut = false,
                                              const char* pin = nullptr) {
    int32_t w = 0, h = 0;
    if (adv1_picture_size(resolution, pal, &w, &h) != DUD6_OK) return {};
    const size_t row = size_t((w * 3 + 3) & ~3);
    std::vector<uint8_t> picture(row * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &picture[size_t(y) * row + size_t(x) * 3];
            p[0] = colour.blue;
            p[1] = colour.green;
            p[2] = colour.red;
        }
    Adv1Encoder* e = adv1_encoder_create();
    std::vector<uint8_t> jpeg(1 << 20);
    size_t jpegLength = 0;
    std::vector<uint8_t> out;
    if (adv1_compress_picture(e, picture.data(), resolution, pal, 90, jpeg.data(), jpeg.size(), &jpegLength) == DUD6_OK) {
        if (cut) {
            size_t scan = 0;  // after the start-of-scan marker
            for (size_t i = 0; i + 1 < jpegLength && !scan; ++i)
                if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i + 2;
            jpegLength = scan + (jpegLength - scan) / 2;
        }
        out.resize(jpegLength + 256);
        size_t written = 0;
        if (adv1_wrap_jpeg(e, jpeg.data(), jpegLength, resolution, pal, pin, out.data(), out.size(), &written) == DUD6_OK)
            out.resize(written);
        else
            out.clear();
    }
    adv1_encoder_destroy(e);
    return out;
}
