// One 720 x 486 frame through decompress601_ex, against a bare TurboJPEG decode of the same JPEG.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "adv1_encoder.h"
#include "adv1_format.h"
#include "dud6ive.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 486;
constexpr uint32_t kFourccAdv1 = 0x31564441;
constexpr char kPin[] = "13579";

// Something like a camera picture: soft gradients with rings, no noise.
std::vector<uint8_t> Scene() {
    // Rows lie pitch bytes apart with 3 bytes per pixel. Byte 0 ramps across the width (x = 719
    // gives 254), byte 2 ramps down the rows, and byte 1 rings around the centre.
    const size_t pitch = dud6::RowBytes(kWidth);
    std::vector<uint8_t> pixels(pitch * kHeight);
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
            // The distance is measured from the picture's middle, (720 / 2, 486 / 2).
            double r = std::hypot(x - 360.0, row - 243.0);
            uint8_t* p = pixels.data() + row * pitch + 3 * x;
            p[0] = static_cast<uint8_t>(x * 255 / kWidth);
            // 128 + 100 * sin stays within 28..228, so the cast never wraps; one ring is about 2π
            // * 18 ≈ 113 pixels wide.
            p[1] = static_cast<uint8_t>(128 + 100 * std::sin(r / 18.0));
            p[2] = static_cast<uint8_t>(row * 255 / kHeight);
        }
    }
    return pixels;
}

std::vector<uint8_t> Frame(const char* pin) {
    Adv1Encoder* encoder = adv1_encoder_create();
    std::vector<uint8_t> picture = Scene();
    // The buffer gets 131072 bytes of room, then is cut to the reported length, so frame.size() is
    // the encoded size used as biSizeImage.
    std::vector<uint8_t> frame(131072);
    size_t written = 0;
    // The same pin given here must reach the decoder, which is why Frame takes the benchmark's
    // pin.
    adv1_encode_frame(encoder, picture.data(), 4, 0, pin, 75, frame.data(), frame.size(), &written);
    frame.resize(written);
    adv1_encoder_destroy(encoder);
    return frame;
}

// The fields mirror the 40-byte bitmap info header: 4+4+4+2+2+4+4 bytes, plus 16 in rest for the
// last four 32-bit fields.
struct InfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = kWidth;
    int32_t biHeight = kHeight;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t rest[4] = {};
};

void DecodeThroughLibrary(benchmark::State& state, const char* pin) {
    std::vector<uint8_t> frame = Frame(pin);
    std::vector<uint8_t> out(DUD6_OUTPUT_ROOM);
    InfoHeader in, decoded;
    in.biCompression = kFourccAdv1;
    in.biSizeImage = static_cast<uint32_t>(frame.size());
    DUD6HANDLE handle = init_decompress601();
    DecompressParams params{handle, &in, frame.data(), &decoded, out.data(), pin};
    // One untimed decode checks the frame first; on failure SkipWithError makes the timed loop run
    // no iterations.
    if (decompress601_ex(&params) != DUD6_OK) state.SkipWithError("decode failed");
    for (auto _ : state) {
        // DoNotOptimize on the result and ClobberMemory keep the decode and its writes to out from
        // being optimised away.
        benchmark::DoNotOptimize(decompress601_ex(&params));
        benchmark::ClobberMemory();
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    finalize_decompress601(handle);
}

void BM_Decompress601Ex(benchmark::State& state) { DecodeThroughLibrary(state, nullptr); }
void BM_Decompress601ExSealed(benchmark::State& state) { DecodeThroughLibrary(state, kPin); }

void BM_BareTurboJpeg(benchmark::State& state) {
    std::vector<uint8_t> frame = Frame(nullptr);
    // The header and check bytes are skipped, so TurboJPEG times only the JPEG payload of the same
    // frame.
    const uint8_t* jpeg = frame.data() + dud6::kHeaderSize + dud6::kCheckSize;
    const unsigned long jpegLength = frame.size() - dud6::kHeaderSize - dud6::kCheckSize;
    std::vector<uint8_t> out(DUD6_OUTPUT_ROOM);
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        // The output uses BGR, bottom-up rows and the RowBytes pitch, the same layout the
        // library's output uses; STOPONWARNING turns warnings into errors.
        benchmark::DoNotOptimize(tjDecompress2(tj, jpeg, jpegLength, out.data(), kWidth,
                                               static_cast<int>(dud6::RowBytes(kWidth)), kHeight, TJPF_BGR,
                                               TJFLAG_BOTTOMUP | TJFLAG_STOPONWARNING));
        benchmark::ClobberMemory();
    }
    state.counters["jpeg_bytes"] = static_cast<double>(jpegLength);
    tjDestroy(tj);
}

BENCHMARK(BM_Decompress601Ex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decompress601ExSealed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareTurboJpeg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
