/*
 * Produces the simulated camera's pictures in one of three ways: a moving test pattern drawn
 * straight into a bottom-up BGR buffer with rows padded to 4 bytes, the same pattern computed
 * directly as 4:2:0 Y, Cb and Cr planes, or JPEG files decoded once and scaled to each requested
 * size. PictureSource::Load fills images_ through ReadJpeg and TurboJPEG. Draw and Identity then
 * read images_ and fall back to the pattern when it is empty. Apart from the size, the pattern
 * depends only on the bar position from BarLeft and the low three bits of the source, and those
 * two are what Identity packs. ReadJpeg also backs CheckPictureFile, so a file that passes the
 * check meets the same limits as one that is loaded.
 */
#include "pictures.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "input_files.h"

namespace camserver {

namespace {

// Bytes in one padded row: three per pixel, rounded up to a multiple of 4. Width 5 gives 15 + 3 =
// 18, which the mask brings down to 16.
size_t RowBytes(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

// Where the moving bar starts in frame number `frame`.
int BarLeft(int width, uint32_t frame) {
    // The bar moves width/32 pixels per frame, and at least 1 when the width is under 32. At width
    // 640 the step is 20, so frame 40 puts the bar at 800 % 640 = 160, and the positions repeat
    // every 32 frames.
    const int step = width / 32 > 0 ? width / 32 : 1;
    // The product is formed in 64 bits, so a large frame count times the step cannot overflow
    // before the modulo.
    return static_cast<int>((static_cast<uint64_t>(frame) * step) % static_cast<uint64_t>(width));
}

// Room for the largest picture's JPEG with plenty to spare.
constexpr size_t kMaxJpegBytes = 256u << 20;

// Reads a JPEG file and its size with the decoder `tj`; false with a message.
bool ReadJpeg(tjhandle tj, const std::string& path, std::string* jpeg, int* width, int* height, std::string* error) {
    std::string why;
    // The file is read whole, up to kMaxJpegBytes, and the reader's own reason is added after the
    // path.
    if (!ReadInputFile(path, kMaxJpegBytes, jpeg, &why)) {
        *error = "cannot read the JPEG file " + path + ": " + why;
        return false;
    }
    // Only the width and height are used afterwards; subsampling and colorspace are there because
    // the header call fills them.
    int subsampling = 0, colorspace = 0;
    // An empty file is refused before the header call, and a header with a zero or negative side
    // also counts as not a JPEG.
    if (jpeg->empty() ||
        tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(jpeg->data()), jpeg->size(), width, height,
                            &subsampling, &colorspace) != 0 ||
        *width <= 0 || *height <= 0) {
        *error = path + " is not a JPEG file";
        return false;
    }
    // Either side over kMaxPictureSide refuses the file, and the message gives the measured size;
    // no pixels are decoded here.
    if (*width > kMaxPictureSide || *height > kMaxPictureSide) {
        *error = path + " is larger than " + std::to_string(kMaxPictureSide) + " pixels (" + std::to_string(*width) +
                 " x " + std::to_string(*height) + ")";
        return false;
    }
    return true;
}

}  // namespace

bool CheckPictureFile(const std::string& path, std::string* error) {
    // Each check makes its own decoder and destroys it whether the read succeeds or fails. Nothing
    // is kept between calls, and the JPEG bytes that were read are dropped.
    tjhandle tj = tjInitDecompress();
    if (!tj) {
        *error = "cannot start the JPEG decoder";
        return false;
    }
    std::string jpeg;
    int w = 0, h = 0;
    const bool ok = ReadJpeg(tj, path, &jpeg, &w, &h, error);
    tjDestroy(tj);
    return ok;
}

// Writes height rows of RowBytes(width) bytes starting at pixels. Row 0 is the bottom of the
// picture, so green, which grows with the row, rises upward.
void DrawTestPattern(uint8_t* pixels, int width, int height, uint32_t frame, int source) {
    const size_t pitch = RowBytes(width);
    const int barWidth = width / 8 > 0 ? width / 8 : 1;
    const int barLeft = BarLeft(width, frame);
    const int barEnd = barLeft + barWidth;  // past the width: the rest of the bar is at the left
    // Red depends only on source & 7: 64 + 24k runs from 64 for source 0 up to 232 for source 7.
    const uint8_t red = static_cast<uint8_t>(64 + 24 * (source & 7));
    // across and down are the last column and last row index, held at least at 1 so a picture one
    // pixel wide or high divides by 1, not 0.
    const int across = width > 1 ? width - 1 : 1;
    const int down = height > 1 ? height - 1 : 1;
    auto white = [](uint8_t* from, int pixelCount) { std::memset(from, 255, 3 * static_cast<size_t>(pixelCount)); };
    for (int row = 0; row < height; ++row) {
        uint8_t* p = pixels + row * pitch;
        const uint8_t green = static_cast<uint8_t>(row * 255 / down);
        // blue = x * 255 / across, stepped without dividing
        int blue = 0, rest = 0;
        for (int x = 0; x < width; ++x) {
            // Bytes go blue, green, red, the same TJPF_BGR order that Load decodes files into.
            p[3 * x] = static_cast<uint8_t>(blue);
            p[3 * x + 1] = green;
            p[3 * x + 2] = red;
            // Adding the quotient and carrying the remainder keeps blue equal to x*255/across.
            // Width 3 (across 2) steps by 127 with remainder 1, giving 0, then 127, then 254 plus
            // a carry, which is 255.
            blue += 255 / across;
            rest += 255 % across;
            if (rest >= across) {
                ++blue;
                rest -= across;
            }
        }
        // Rows from height/4 up to, but not including, height*3/4 carry the bar. Any part of the
        // bar past the right edge is drawn from column 0: at width 640 a bar 80 wide starting at
        // 600 covers columns 600-639 and 0-39.
        if (row >= height / 4 && row < height * 3 / 4) {
            white(p + 3 * barLeft, std::min(barEnd, width) - barLeft);
            if (barEnd > width) white(p, barEnd - width);
        }
        // The padding at the end of each row is zeroed, so every byte of the buffer is written.
        std::memset(p + 3 * width, 0, pitch - 3 * width);
    }
}

// Splits each colour value into a row part (red and green) and a column part (blue), so each luma
// sample costs one add and a shift. The luma weights 19595, 38470 and 7471 add up to 65536, and
// the gray weights 77, 150 and 29 add up to 256, so white still comes out as 255.
void DrawTestPatternPlanes(PatternPlanes* planes, int width, int height, uint32_t frame, int source, bool gray) {
    // JPEG's conversion in 16-bit fixed point, as the JPEG library does it; MakeGray's luma for gray.
    constexpr int32_t kHalf = 1 << 15, kNeutral = 128 << 16;
    const int32_t red = 64 + 24 * (source & 7);
    const int across = width > 1 ? width - 1 : 1;
    const int down = height > 1 ? height - 1 : 1;
    const int barWidth = width / 8 > 0 ? width / 8 : 1;
    const int barLeft = BarLeft(width, frame);
    const int barEnd = barLeft + barWidth;
    // Chroma sizes round up: width 5 gives 3 chroma columns, and the last one covers only pixel
    // column 4.
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    planes->stride[0] = width;
    planes->stride[1] = planes->stride[2] = chromaWidth;
    // The JPEG library reads luma in whole 2-row strips for 4:2:0: an odd height gets one more row.
    const int lumaRows = height + (height & 1);
    // The vectors only grow or keep their size between calls. Every sample is rewritten below, so
    // leftovers from a larger earlier picture do not matter.
    planes->plane[0].resize(static_cast<size_t>(width) * lumaRows);
    for (int i = 1; i < 3; ++i) planes->plane[i].resize(static_cast<size_t>(chromaWidth) * chromaHeight);
    planes->columns.resize(3 * static_cast<size_t>(width));
    planes->bar.resize(static_cast<size_t>(width));
    // columns holds three arrays of width entries back to back: the blue part of luma, of Cb and
    // of Cr for each column.
    int32_t* luma = planes->columns.data();
    int32_t* blueDiff = luma + width;
    int32_t* redDiff = blueDiff + width;
    uint8_t* bar = planes->bar.data();
    for (int x = 0, blue = 0, rest = 0; x < width; ++x) {
        // In gray mode only the luma term is kept, with MakeGray's weight 29 and no 16-bit
        // scaling.
        luma[x] = gray ? 29 * blue : 7471 * blue;
        blueDiff[x] = 32768 * blue;
        redDiff[x] = -5329 * blue;
        // A column is under the bar when it lies in [barLeft, barEnd), or, for a bar that wraps
        // past the right edge, when it is below barEnd - width.
        bar[x] = (x >= barLeft && x < barEnd) || x < barEnd - width;
        blue += 255 / across;
        rest += 255 % across;
        if (rest >= across) {
            ++blue;
            rest -= across;
        }
    }
    auto green = [&](int row) { return row * 255 / down; };  // rows counted from the bottom, as drawn
    auto barRow = [&](int row) { return row >= height / 4 && row < height * 3 / 4; };
    // t counts output rows from the top while row counts pattern rows from the bottom, so plane
    // row 0 is the top of the picture DrawTestPattern draws.
    for (int t = 0; t < height; ++t) {
        const int row = height - 1 - t;
        // Colour luma adds kHalf so the 16-bit shift rounds to nearest. Gray adds nothing, because
        // MakeGray truncates its shift.
        const int32_t term = gray ? 150 * green(row) + 77 * red : 19595 * red + 38470 * green(row) + kHalf;
        const int shift = gray ? 8 : 16;
        uint8_t* y = planes->plane[0].data() + static_cast<size_t>(t) * width;
        for (int x = 0; x < width; ++x) y[x] = static_cast<uint8_t>((term + luma[x]) >> shift);
        if (barRow(row)) {
            // Bar pixels are pure white, so their luma is set to 255 instead of being computed.
            std::memset(y + barLeft, 255, static_cast<size_t>(std::min(barEnd, width) - barLeft));
            if (barEnd > width) std::memset(y, 255, static_cast<size_t>(barEnd - width));
        }
    }
    if (lumaRows > height) {  // the extra row repeats the last one, so the strip's filter sees no edge
        uint8_t* last = planes->plane[0].data() + static_cast<size_t>(height - 1) * width;
        std::memcpy(last + width, last, static_cast<size_t>(width));
    }
    uint8_t* cb = planes->plane[1].data();
    uint8_t* cr = planes->plane[2].data();
    // A gray picture carries no colour, so every chroma sample is the neutral 128 and the column
    // pairing below is skipped.
    if (gray) {
        std::memset(cb, 128, planes->plane[1].size());
        std::memset(cr, 128, planes->plane[2].size());
        return;
    }
    // Chroma samples away from the bar are the mean of their pixels' terms, row and column apart;
    // those the bar touches are worked out pixel by pixel.
    int32_t* blueDiffPair = blueDiff;  // the pair of columns of each chroma column, in place
    int32_t* redDiffPair = redDiff;
    // Writing the pair for cx at index cx only overwrites a column that has already been read,
    // since it reads columns 2cx and 2cx+1, both at or after cx. With an odd width, the last
    // chroma column counts its lone pixel column twice.
    for (int cx = 0; cx < chromaWidth; ++cx) {
        const int x0 = 2 * cx, x1 = std::min(2 * cx + 1, width - 1);
        blueDiffPair[cx] = blueDiff[x0] + blueDiff[x1];
        redDiffPair[cx] = redDiff[x0] + redDiff[x1];
    }
    // For a chroma sample the bar touches, the four pixels are converted one by one. Each is
    // rounded as a single pixel would be, bar pixels give exactly 128, and the four are averaged
    // with (sum + 2) >> 2. The row and column terms cannot give a white pixel's chroma.
    auto exact = [&](int ct, int cx, const int rows[2], const bool band[2]) {
        int b = 0, r = 0;
        for (int k = 0; k < 2; ++k)
            for (int x : {2 * cx, std::min(2 * cx + 1, width - 1)}) {
                const int32_t blue = x * 255 / across;
                if (band[k] && bar[x]) {
                    b += 128;
                    r += 128;
                } else {
                    b += (-11059 * red - 21709 * green(rows[k]) + 32768 * blue + kNeutral + kHalf - 1) >> 16;
                    r += (32768 * red - 27439 * green(rows[k]) - 5329 * blue + kNeutral + kHalf - 1) >> 16;
                }
            }
        cb[static_cast<size_t>(ct) * chromaWidth + cx] = static_cast<uint8_t>((b + 2) >> 2);
        cr[static_cast<size_t>(ct) * chromaWidth + cx] = static_cast<uint8_t>((r + 2) >> 2);
    };
    for (int ct = 0; ct < chromaHeight; ++ct) {
        // The two pattern rows behind chroma row ct, counted from the bottom; with an odd height
        // the last chroma row uses its lone row twice.
        const int rows[2] = {height - 1 - 2 * ct, height - 1 - std::min(2 * ct + 1, height - 1)};
        const bool band[2] = {barRow(rows[0]), barRow(rows[1])};
        // cbRows and crRows are half the row parts (red, green, offset and rounding) summed over
        // the four pixels. Doubling them and adding twice the column pair's blue sum gives the
        // full four-pixel sum, and >> 18 then divides by 4 and by 65536.
        const int32_t cbRows = 2 * (-11059 * red + kNeutral + kHalf - 1) - 21709 * (green(rows[0]) + green(rows[1]));
        const int32_t crRows = 2 * (32768 * red + kNeutral + kHalf - 1) - 27439 * (green(rows[0]) + green(rows[1]));
        uint8_t* cbOut = cb + static_cast<size_t>(ct) * chromaWidth;
        uint8_t* crOut = cr + static_cast<size_t>(ct) * chromaWidth;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            cbOut[cx] = static_cast<uint8_t>((2 * cbRows + 2 * blueDiffPair[cx]) >> 18);
            crOut[cx] = static_cast<uint8_t>((2 * crRows + 2 * redDiffPair[cx]) >> 18);
        }
        // Chroma rows that miss the bar band keep the averaged values.
        if (!band[0] && !band[1]) continue;
        // Only chroma columns that cover bar pixels are redone. With barLeft 601 and barEnd 681 at
        // width 640, this loop redoes columns 300-319 and the next one redoes 0-20 for pixels
        // 0-40.
        for (int cx = barLeft / 2; cx <= (std::min(barEnd, width) - 1) / 2; ++cx) exact(ct, cx, rows, band);
        // The barEnd > width test is needed because, when barEnd - width - 1 is -1, the division
        // truncates to 0 and would still admit column 0.
        for (int cx = 0; cx <= (barEnd - width - 1) / 2 && barEnd > width; ++cx) exact(ct, cx, rows, band);
    }
}

// Works in place on the padded bottom-up layout. The weights 29, 150 and 77 for blue, green and
// red add up to 256, so a pixel of 255 in all three bytes stays 255.
void MakeGray(uint8_t* pixels, int width, int height) {
    const size_t pitch = RowBytes(width);
    for (int row = 0; row < height; ++row) {
        uint8_t* p = pixels + row * pitch;
        for (int x = 0; x < width; ++x, p += 3) {
            const uint8_t y = static_cast<uint8_t>((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
            p[0] = p[1] = p[2] = y;
        }
    }
}

// Decodes every file with one shared decoder. The first failure stops the loop, and images_ is
// then cleared, so a failed load leaves only the test pattern. An empty list succeeds and also
// leaves the pattern.
bool PictureSource::Load(const std::vector<std::string>& files, std::string* error) {
    // Clearing first keeps pictures from an earlier load from mixing with these.
    images_.clear();
    tjhandle tj = tjInitDecompress();
    if (!tj) {
        *error = "cannot start the JPEG decoder";
        return false;
    }
    bool ok = true;
    for (const std::string& file : files) {
        std::string jpeg;
        int w = 0, h = 0;
        if (!ReadJpeg(tj, file, &jpeg, &w, &h, error)) {
            ok = false;
            break;
        }
        Image image;
        image.width = w;
        image.height = h;
        // The buffer uses the padded pitch, which is also passed to the decoder as its row stride,
        // so Draw can step through rows with RowBytes. TJFLAG_BOTTOMUP puts the bottom row first,
        // as the pattern does.
        image.pixels.assign(RowBytes(w) * h, 0);
        if (tjDecompress2(tj, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), image.pixels.data(), w,
                          static_cast<int>(RowBytes(w)), h, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
            *error = "cannot decode the JPEG file " + file + ": " + tjGetErrorStr2(tj);
            ok = false;
            break;
        }
        images_.push_back(std::move(image));
    }
    tjDestroy(tj);
    if (!ok) images_.clear();
    return ok;
}

// Files repeat with the file count. For the pattern, the identity holds the source's low three
// bits and the bar position, the only inputs besides the size that the pattern uses, so at width
// 640 frames 0 and 32 share an identity.
uint64_t PictureSource::Identity(int width, uint32_t frame, int source) const {
    if (!images_.empty()) return frame % images_.size();
    // The source bits sit at bit 32 and above and the bar column below it, so different pairs
    // never give the same number.
    return static_cast<uint64_t>(source & 7) << 32 | static_cast<uint32_t>(BarLeft(width, frame));
}

// Nearest-neighbour scaling copies source pixel x*image.width/width from source row
// row*image.height/height, computed in 64 bits. Scaling 1000 columns to 640 maps column 639 to
// 998. Both buffers are bottom-up, so rows map without flipping.
void PictureSource::Draw(uint8_t* pixels, int width, int height, uint32_t frame, int source) const {
    if (images_.empty()) {
        DrawTestPattern(pixels, width, height, frame, source);
        return;
    }
    // Nearest pixel is enough for a test camera.
    const Image& image = images_[frame % images_.size()];
    const size_t pitch = RowBytes(width);
    const size_t sourcePitch = RowBytes(image.width);
    for (int row = 0; row < height; ++row) {
        const int sourceRow = static_cast<int>(static_cast<int64_t>(row) * image.height / height);
        const uint8_t* from = image.pixels.data() + sourceRow * sourcePitch;
        uint8_t* to = pixels + row * pitch;
        for (int x = 0; x < width; ++x) {
            const int sourceX = static_cast<int>(static_cast<int64_t>(x) * image.width / width);
            std::memcpy(to + 3 * x, from + 3 * sourceX, 3);
        }
        // The padding of each output row is zeroed, as DrawTestPattern does.
        std::memset(to + 3 * width, 0, pitch - 3 * width);
    }
}

}  // namespace camserver
