// Seeds for the frame painter: live frames with and without VitcInfo, status, rights
// and authentication responses, a refused version, stored frames with each status,
// a stored frame whose size field claims more than it holds, PAL and turned frames.
#include <cstring>
#include <string>
#include <vector>

#include "adv1_encoder.h"
#include "quelixnet/quelixmsg.h"
#include "seed_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes one frame of a colour ramp at the picture size the encoder gives for this resolution and
// standard. Rows are 24-bit and padded to 4 bytes: a width of 5 needs 15 bytes and rounds up to
// 16.
Bytes Picture(int resolution, bool pal) {
    int w = 0, h = 0;
    adv1_picture_size(resolution, pal, &w, &h);
    const size_t pitch = (w * 3 + 3) & ~3;
    Bytes pixels(pitch * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = pixels.data() + y * pitch + 3 * x;
            px[0] = (uint8_t)(x * 4);
            px[1] = (uint8_t)(y * 4);
            px[2] = 90;
        }
    // The encoder writes into a 131072-byte buffer; the result is cut to the count it reports.
    Bytes out(131072);
    size_t written = 0;
    Adv1Encoder* encoder = adv1_encoder_create();
    adv1_encode_frame(encoder, pixels.data(), resolution, pal, nullptr, 50, out.data(), out.size(), &written);
    adv1_encoder_destroy(encoder);
    out.resize(written);
    return out;
}

// The bytes of a VitcInfo in its own layout: the marker, a fixed time and the frame's two image
// flag bytes.
Bytes Vitc(uint8_t flags, uint8_t flags2) {
    VitcInfo v{};
    std::memcpy(v.marker, VITC_MARKER, sizeof VITC_MARKER);
    v.nTime = 981195630;
    v.nMilliseconds = 456;
    v.ImageFlags = flags;
    v.ImageFlags2 = flags2;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&v);
    return Bytes(raw, raw + sizeof v);
}

// An 8-byte header (version, type, two flag bytes, the body length as little-endian u32), then the
// body. A 300-byte body gives length bytes 0x2C, 0x01, 0, 0.
Bytes Response(uint8_t version, uint8_t type, uint8_t flags, uint8_t flags2, const Bytes& body) {
    Bytes m = {version, type, flags, flags2, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) m[4 + i] = (uint8_t)(body.size() >> (8 * i));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A 62-byte BMP-framed header over the data: total size at byte 2, data offset 62 at 10, a 40-byte
// info header, width and height 0, one plane, 24 bits, a fixed code at 30, the claimed size at 34,
// reserved2 at bytes 8-9.
Bytes Stored(uint16_t reserved2, const Bytes& data, uint32_t claimed) {
    Bytes h(62, 0);
    h[0] = 'B';
    h[1] = 'M';
    const uint32_t fields[][2] = {{2, (uint32_t)(62 + data.size())}, {10, 62}, {14, 40}, {18, 0}, {22, 0},
                                  {30, 0x31564441}, {34, claimed}};
    for (const auto& [at, v] : fields)
        for (int i = 0; i < 4; ++i) h[at + i] = (uint8_t)(v >> (8 * i));
    h[8] = (uint8_t)reserved2;
    h[9] = (uint8_t)(reserved2 >> 8);
    h[26] = 1;
    h[28] = 24;
    return Cat({h, data});
}

}  // namespace

// Each seed opens with the harness's mode byte: bit 0 takes a stored frame instead of live
// responses, bit 5 shows text, and bits 6-7 set the expansion. So 0x20 shows text, 0x40 sets
// expansion 1, and 0x01 takes a stored frame.
int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    const Bytes small = Picture(0, false);
    const Bytes withVitc = Cat({Vitc(0x20, 0x08), small});
    out.Write("live-vitc", Cat({{0x00}, Response(0x12, RES_FRAME, 0x20, 0x08, withVitc)}));
    out.Write("live-no-vitc", Cat({{0x20}, Response(0x11, RES_FRAME, 0x20, 0x01, small)}));
    out.Write("live-pal-turned", Cat({{0x40}, Response(0x12, RES_FRAME, 0x29, 0x03,
                                                       Cat({Vitc(0x29, 0x03), Picture(1, true)}))}));
    // Several whole responses fill the ring at once; the harness paints once for each, up to 64.
    out.Write("live-statuses", Cat({{0x00}, Response(0x12, RES_NO_VIDEO_INPUT, 0, 0, {}),
                                    Response(0x12, RES_AUTH_REQUIRED, 0, 0, {}),
                                    Response(0x12, RES_AUTH_REQUIRED, 0, 0, {}),
                                    Response(0x12, RES_NO_VIDEO_RIGHT, 0, 0, {}),
                                    Response(0x12, RES_FRAME, 0x26, 0, {}),
                                    Response(0x12, RES_PARAMETERS, 0, 0, Bytes(CAMERA_PARAMS_SIZE, 1))}));
    out.Write("live-refused-version", Cat({{0x00}, Response(0x20, RES_FRAME, 0x20, 0, withVitc)}));
    out.Write("stored-frame", Cat({{0x01}, Stored(0, withVitc, (uint32_t)withVitc.size())}));
    // reserved2 64 with no data behind the header.
    out.Write("stored-status", Cat({{0x01}, Stored(64, {}, 0)}));
    // The header's total size matches the data, but the size field at byte 34 claims 0x7FFFFFFF.
    out.Write("stored-overclaimed", Cat({{0x01}, Stored(0, withVitc, 0x7FFFFFFF)}));
    return 0;
}
