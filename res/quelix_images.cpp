// Bitmap 1 (the toolbox bitmap, 16 x 15) and icon 1 (the module icon, 32 x 32): a
// camera lens on a dark body, drawn when first asked for.
#include <array>

#include "res/quelix_resource.h"

namespace quelix_res {

namespace {
template <int W, int H>
struct Picture {
    std::array<uint32_t, W * H> pixels{};
    Picture() {
        const int cx = W / 2, cy = H / 2, r = (W < H ? W : H) * 3 / 8;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int dx = x - cx, dy = y - cy, d = dx * dx + dy * dy;
                uint32_t c = 0x303840;                        // body
                if (d <= r * r) c = 0x1060C0;                 // lens
                if (d <= (r / 2) * (r / 2)) c = 0x90D0FF;     // glint
                if (y < H / 6 && x > W * 2 / 3) c = 0xE03020; // the red light
                pixels[y * W + x] = c;
            }
    }
};
}  // namespace

const Image& ToolboxBitmap() {
    static const Picture<16, 15> p;
    static const Image image{16, 15, p.pixels.data()};
    return image;
}

const Image& ModuleIcon() {
    static const Picture<32, 32> p;
    static const Image image{32, 32, p.pixels.data()};
    return image;
}

}  // namespace quelix_res
