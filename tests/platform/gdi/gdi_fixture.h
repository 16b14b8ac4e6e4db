// Helpers for drawing tests: a memory DC with a bitmap (tests/support), and 24-bit bottom-up pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/gdi.h"
#include "memory_canvas.h"

namespace gditest {

using ::MemoryCanvas;  // tests/support

// A 24-bit bottom-up picture with rows padded to 4 bytes; padding bytes hold 0xEE
// so that reading them shows up as a wrong colour.
struct Picture {
    Picture(int w, int h) : width(w), height(h), stride(((w * 3) + 3) & ~3), bits((size_t)stride * h, 0xEE) {
        std::memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = (DWORD)bits.size();
    }
    // (x, y) with y counted from the top of the picture, as it is seen.
    void Set(int x, int y, uint32_t rgb) {
        uint8_t* p = &bits[(size_t)(height - 1 - y) * stride + (size_t)x * 3];
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
    }
    uint32_t Get(int x, int y) const {
        const uint8_t* p = &bits[(size_t)(height - 1 - y) * stride + (size_t)x * 3];
        return ((uint32_t)p[2] << 16) | ((uint32_t)p[1] << 8) | p[0];
    }
    // Every pixel a different colour.
    void Pattern() {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, (uint32_t)(((x * 37 + 11) & 0xFF) << 16 | ((y * 53 + 7) & 0xFF) << 8 | ((x ^ y) & 0xFF)));
    }

    int width, height, stride;
    std::vector<uint8_t> bits;
    BITMAPINFO info;
};

inline int CountColour(const qplatform::Pixels& p, uint32_t rgb, const RECT& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += p.At(x, y) == rgb;
    return n;
}

}  // namespace gditest
