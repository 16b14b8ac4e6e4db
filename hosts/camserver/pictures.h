// What the simulated camera sees: a moving test pattern, or JPEG files shown in turn.
// Pictures are bottom-up rows of 3-byte pixels (blue, green, red), each row padded to 4 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace camserver {

// Blue rises left to right, green bottom to top, red follows the video source; a white bar
// 1/8 of the width wide moves right by width/32 each frame (wrapping), over rows 1/4 to 3/4.
void DrawTestPattern(uint8_t* pixels, int width, int height, uint32_t frame, int source);

// The same pattern in JPEG's colours, for adv1_compress_planes: full-range Y, Cb and Cr planes
// of 4:2:0 (chroma half as wide and half as high, rounded up; each sample the mean of the pixels
// it covers), top row first. Gray: the luma MakeGray gives, neutral chroma. The buffers grow to
// the largest picture drawn and are kept.
struct PatternPlanes {
    std::vector<uint8_t> plane[3];
    int32_t stride[3] = {0, 0, 0};
    std::vector<int32_t> columns;  // per column: luma, blue-difference and red-difference terms
    std::vector<uint8_t> bar;      // per column: under the bar
};
void DrawTestPatternPlanes(PatternPlanes* planes, int width, int height, uint32_t frame, int source, bool gray);

// Gray mode: each pixel's three bytes become its luma.
void MakeGray(uint8_t* pixels, int width, int height);

// Pictures wider or taller than this are refused.
constexpr int kMaxPictureSide = 8192;

// Checks that path is a JPEG picture the simulator can serve; false with a message that
// tells a missing file, a folder, a file that is no JPEG and a too large picture apart.
bool CheckPictureFile(const std::string& path, std::string* error);

class PictureSource {
public:
    // Decodes the files once; false with a message when one cannot be read.
    bool Load(const std::vector<std::string>& files, std::string* error);
    // Picture number `frame` at width x height: the pattern, or the files in turn, scaled.
    void Draw(uint8_t* pixels, int width, int height, uint32_t frame, int source) const;
    // No files: every picture is the test pattern (DrawTestPatternPlanes draws it too).
    bool IsPattern() const { return images_.empty(); }
    // Equal for two frames exactly when Draw gives them the same picture at that size.
    uint64_t Identity(int width, uint32_t frame, int source) const;

private:
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;  // same layout, rows padded
    };
    std::vector<Image> images_;
};

}  // namespace camserver
