// Seeds for the stored-frame harness: the simulator's pattern at every resolution code,
// NTSC and PAL, each quarter turn, sealed and plain, stored statuses, and headers that
// claim more data than they carry.
#include <cstring>
#include <string>
#include <vector>

#include "adv1_encoder.h"
#include "pictures.h"
#include "quelixnet/quelixmsg.h"
#include "seed_writer.h"

namespace {

// Writes the low `bytes` bytes of v little-endian, so Put(b, 2, 0x1234, 2) stores 34 12.
void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Pixel rows are padded to four bytes: a width of 90 needs 270 bytes, rounded to 272. A nonzero
// result from the encoder leaves the payload empty.
std::vector<uint8_t> Payload(int resolution, bool pal, const char* pin) {
    static Adv1Encoder* encoder = adv1_encoder_create();
    int32_t w = 0, h = 0;
    adv1_picture_size(resolution, pal, &w, &h);
    std::vector<uint8_t> pixels(size_t((w * 3 + 3) & ~3) * size_t(h));
    camserver::DrawTestPattern(pixels.data(), w, h, 3, 0);
    std::vector<uint8_t> out(400000);
    size_t written = 0;
    if (adv1_encode_frame(encoder, pixels.data(), resolution, pal ? 1 : 0, pin, 60, out.data(), out.size(), &written))
        written = 0;
    out.resize(written);
    return out;
}

// The 62-byte stored-frame header, the VitcInfo block and the payload.
std::vector<uint8_t> Stored(int resolution, bool pal, int rotation, const char* pin, uint16_t status = 0,
                            uint32_t claimExtra = 0) {
    std::vector<uint8_t> payload = Payload(resolution, pal, pin);
    // The data is the information block plus the payload. Offset 2 holds the whole size and offset
    // 10 the 62-byte header size, while offset 34 holds the data size plus claimExtra, so a seed
    // can claim more than it carries.
    const uint32_t data = uint32_t(payload.size() + VITC_INFO_SIZE);
    std::vector<uint8_t> b(62 + data, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put(b, 2, 62 + data, 4);
    Put(b, 8, status, 2);
    Put(b, 10, 62, 4);
    Put(b, 14, 40, 4);
    // Width and height come from the table entry for the resolution, by PAL or NTSC.
    const ResolutionSize size = pal ? RESOLUTION_TABLE[resolution].pal : RESOLUTION_TABLE[resolution].ntsc;
    Put(b, 18, uint32_t(size.nWidth), 4);
    Put(b, 22, uint32_t(size.nHeight), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, 24, 2);
    std::memcpy(b.data() + 30, "ADV1", 4);
    Put(b, 34, data + claimExtra, 4);
    std::memcpy(b.data() + 62, VITC_MARKER, sizeof VITC_MARKER);
    Put(b, 70, 1700000000, 4);
    Put(b, 74, 123, 2);
    // Byte 76 is valid, the resolution and PAL; byte 77 is the turn with 4 added when a pin seals
    // it.
    b[76] = uint8_t(IMG_VALID | resolution | (pal ? IMG_PAL : 0));
    b[77] = uint8_t(rotation | (pin ? 4 : 0));
    std::memcpy(b.data() + 62 + VITC_INFO_SIZE, payload.data(), payload.size());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    // Resolution codes 0 to 4, each in NTSC and PAL with turn r % 4; files of 131072 bytes or more
    // are skipped, since the harness ignores them.
    for (int r = 0; r < 5; ++r)
        for (bool pal : {false, true}) {
            std::string name = "res" + std::to_string(r) + (pal ? "-pal" : "-ntsc");
            std::vector<uint8_t> plain = Stored(r, pal, r % 4, nullptr);
            if (plain.size() < 131072) out.Write(name + "-turn" + std::to_string(r % 4), plain);
        }
    out.Write("res2-sealed", Stored(2, false, 0, "1234"));
    out.Write("res1-status-64", Stored(1, false, 0, nullptr, 64));
    // Claims 5000 bytes more than the file holds.
    out.Write("res1-claims-more", Stored(1, false, 2, nullptr, 0, 5000));
    return 0;
}
