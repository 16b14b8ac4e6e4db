// Reading back files the tests made: their bytes, little-endian fields, and what an
// independent reader (ImageMagick, found at its own path) makes of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace file_check {

inline std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// "<format> <width> <height>" as ImageMagick reads the file.
inline std::string Identify(const std::string& path) {
    return Shell("/usr/bin/identify -format '%m %w %h' '" + path + "' 2>&1");
}

// A picture as ImageMagick reads it: its size and red, green, blue of each pixel, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// Empty when the reader cannot open the file.
inline Picture ReadPicture(const std::string& path) {
    const std::string ppm = Shell("/usr/bin/convert '" + path + "' -depth 8 ppm:- 2>/dev/null");
    Picture p;
    int max = 0, used = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &max, &used) != 3 || max != 255) return {};
    const size_t bytes = size_t(p.width) * size_t(p.height) * 3;
    if (ppm.size() != size_t(used) + 1 + bytes) return {};
    p.rgb.assign(ppm.begin() + used + 1, ppm.end());
    return p;
}

// Pixels of the picture further than tolerance from red, green, blue in any channel.
inline int PixelsOff(const Picture& p, int red, int green, int blue, int tolerance) {
    int off = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        off += std::abs(p.rgb[i] - red) > tolerance || std::abs(p.rgb[i + 1] - green) > tolerance ||
               std::abs(p.rgb[i + 2] - blue) > tolerance;
    return off;
}

}  // namespace file_check
