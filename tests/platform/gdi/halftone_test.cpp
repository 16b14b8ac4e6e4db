// HALFTONE stretching over up-, down- and mixed scalings, clipped and partial: on camera-like
// pictures within one level per channel of the pixman box-filter stretch it replaced; on
// pictures with hard edges, and far down, within one level of the exact area average. (pixman
// rounds its filter's position to 1/16 pixel, so a hard edge leaks up to 1/16 into its
// neighbour; and far down its per-tap weights round to nothing, darkening the picture.)
#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>

#include "gdi_fixture.h"

using gditest::MemoryCanvas;
using gditest::Picture;

namespace {

// The previous stretch: a 32-bit copy of the source rectangle, scaled by pixman with a
// separable box convolution, edges padded.
std::vector<uint32_t> PixmanReference(const Picture& pic, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                                      int dh, int cw, int ch) {
    std::vector<uint32_t> src((size_t)sw * sh);
    for (int t = 0; t < sh; ++t)
        for (int u = 0; u < sw; ++u) src[(size_t)t * sw + u] = pic.Get(sx + u, sy + t);
    std::vector<uint32_t> dst((size_t)cw * ch, 0);
    pixman_image_t* in = pixman_image_create_bits(PIXMAN_x8r8g8b8, sw, sh, src.data(), sw * 4);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, cw, ch, dst.data(), cw * 4);
    pixman_fixed_t scale_x = pixman_double_to_fixed((double)sw / dw);
    pixman_fixed_t scale_y = pixman_double_to_fixed((double)sh / dh);
    pixman_transform_t tr;
    pixman_transform_init_scale(&tr, scale_x, scale_y);
    pixman_image_set_transform(in, &tr);
    int n = 0;
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n, scale_x, scale_y, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
    pixman_image_set_filter(in, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    free(params);
    pixman_image_set_repeat(in, PIXMAN_REPEAT_PAD);
    int left = std::max(dx, 0), top = std::max(dy, 0);
    int right = std::min(dx + dw, cw), bottom = std::min(dy + dh, ch);
    pixman_image_composite32(PIXMAN_OP_SRC, in, nullptr, out, left - dx, top - dy, 0, 0, left, top, right - left,
                             bottom - top);
    pixman_image_unref(in);
    pixman_image_unref(out);
    for (uint32_t& p : dst) p &= 0xFFFFFF;
    return dst;
}

// Each destination pixel the average of the source area it covers, in floating point.
std::vector<uint32_t> AreaReference(const Picture& pic, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                                    int dh, int cw, int ch) {
    std::vector<uint32_t> dst((size_t)cw * ch, 0);
    auto cover = [](int i, int sn, int dn, int k) {  // of source pixel k by destination i, in source pixels
        double a = (double)i * sn / dn, b = (double)(i + 1) * sn / dn;
        return std::max(0.0, std::min(b, k + 1.0) - std::max(a, (double)k));
    };
    for (int y = std::max(dy, 0); y < std::min(dy + dh, ch); ++y)
        for (int x = std::max(dx, 0); x < std::min(dx + dw, cw); ++x) {
            double sum[3] = {0, 0, 0}, area = 0;
            for (int t = 0; t < sh; ++t) {
                double cy = cover(y - dy, sh, dh, t);
                if (cy == 0) continue;
                for (int u = 0; u < sw; ++u) {
                    double a = cy * cover(x - dx, sw, dw, u);
                    if (a == 0) continue;
                    uint32_t p = pic.Get(sx + u, sy + t);
                    for (int c = 0; c < 3; ++c) sum[c] += a * ((p >> (8 * c)) & 0xFF);
                    area += a;
                }
            }
            uint32_t v = 0;
            for (int c = 0; c < 3; ++c) v |= (uint32_t)std::lround(sum[c] / area) << (8 * c);
            dst[(size_t)y * cw + x] = v;
        }
    return dst;
}

// Soft gradients with rings, as a camera sees; and one with every pixel a different colour.
void Scene(Picture& pic) {
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            double r = std::hypot(x - pic.width / 2.0, y - pic.height / 2.0);
            pic.Set(x, y, (uint32_t)(y * 255 / pic.height) << 16 | (uint32_t)(128 + 100 * std::sin(r / 18.0)) << 8 |
                              (uint32_t)(x * 255 / pic.width));
        }
}

struct HalftoneCase {
    const char* name;
    int picW, picH;
    int sx, sy, sw, sh;  // source rectangle, sy counted from the top as the picture is seen
    int dx, dy, dw, dh;
    int canvasW, canvasH;
    bool sharp;  // a picture with hard edges (else soft, as a camera sees)
    bool exact;  // against the exact area average (else the pixman stretch)
};

class HalftoneTest : public ::testing::TestWithParam<HalftoneCase> {};

TEST_P(HalftoneTest, StaysWithinOneLevelOfTheReference) {
    const HalftoneCase c = GetParam();
    Picture pic(c.picW, c.picH);
    if (c.sharp)
        pic.Pattern();
    else
        Scene(pic);
    MemoryCanvas canvas(c.canvasW, c.canvasH);
    SetStretchBltMode(canvas.dc, HALFTONE);
    int ySrc = c.picH - (c.sy + c.sh);  // bottom-up source rows count from the bottom
    ASSERT_EQ(StretchDIBits(canvas.dc, c.dx, c.dy, c.dw, c.dh, c.sx, ySrc, c.sw, c.sh, pic.bits.data(), &pic.info,
                            DIB_RGB_COLORS, SRCCOPY),
              c.sh);
    std::vector<uint32_t> want = (c.exact ? AreaReference : PixmanReference)(pic, c.sx, c.sy, c.sw, c.sh, c.dx, c.dy, c.dw, c.dh, c.canvasW, c.canvasH);
    qplatform::Pixels got = canvas.Read();
    int worst = 0, wx = 0, wy = 0;
    for (int y = 0; y < c.canvasH; ++y)
        for (int x = 0; x < c.canvasW; ++x)
            for (int shift = 0; shift <= 16; shift += 8) {
                int d = std::abs((int)((got.At(x, y) >> shift) & 0xFF) - (int)((want[(size_t)y * c.canvasW + x] >> shift) & 0xFF));
                if (d > worst) worst = d, wx = x, wy = y;
            }
    EXPECT_LE(worst, 1) << c.name << ": worst at " << wx << "," << wy;
}

INSTANTIATE_TEST_SUITE_P(
    Scalings, HalftoneTest,
    ::testing::Values(HalftoneCase{"same_size", 720, 486, 0, 0, 720, 486, 0, 0, 720, 486, 720, 486, false, false},
                      HalftoneCase{"double", 720, 486, 0, 0, 720, 486, 0, 0, 1440, 972, 1440, 972, false, false},
                      HalftoneCase{"half", 720, 486, 0, 0, 720, 486, 0, 0, 360, 243, 360, 243, false, false},
                      HalftoneCase{"down_to_640x480", 720, 486, 0, 0, 720, 486, 0, 0, 640, 480, 640, 480, false, false},
                      HalftoneCase{"up_from_cif", 352, 240, 0, 0, 352, 240, 0, 0, 720, 486, 720, 486, false, false},
                      HalftoneCase{"far_down", 720, 486, 0, 0, 720, 486, 0, 0, 3, 2, 3, 2, false, true},
                      HalftoneCase{"sharp_same_size", 40, 30, 0, 0, 40, 30, 0, 0, 40, 30, 40, 30, true, true},
                      HalftoneCase{"sharp_down", 31, 17, 0, 0, 31, 17, 0, 0, 9, 5, 9, 5, true, true},
                      HalftoneCase{"sharp_far_down", 400, 300, 0, 0, 400, 300, 0, 0, 2, 1, 2, 1, true, true},
                      HalftoneCase{"sharp_up_and_down", 7, 9, 0, 0, 7, 9, 0, 0, 23, 4, 23, 4, true, true},
                      HalftoneCase{"sharp_up_odd", 5, 3, 0, 0, 5, 3, 0, 0, 17, 11, 17, 11, true, true},
                      HalftoneCase{"part_clipped", 160, 120, 10, 20, 100, 80, -15, 7, 130, 150, 100, 100, false, false},
                      HalftoneCase{"part_clipped_sharp", 60, 50, 3, 4, 50, 40, 5, -9, 35, 70, 30, 40, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
