// Seeds for the image stream harness: stored frames in pieces, two in one delivery,
// an image longer than 65,535 bytes, a bad start, a zero length, an image too large,
// an overflow and a new stream.
#include <vector>

#include "bmp_stream_script.h"
#include "fuzz_input.h"
#include "seed_writer.h"

using namespace bmp_stream_fuzz;
using fuzzing::ScriptWriter;

namespace {

// Fills every byte with i * 31, then overwrites bytes 0 to 5 with "BM" and the little-endian
// claimed length, so length must be at least 6; a claimed value unlike length makes a header that
// disagrees with its own size.
std::vector<uint8_t> Image(uint32_t length, uint32_t claimed) {
    std::vector<uint8_t> img(length, 0);
    for (uint32_t i = 0; i < length; ++i) img[i] = uint8_t(i * 31);
    img[0] = 'B';
    img[1] = 'M';
    for (int i = 0; i < 4; ++i) img[2 + i] = uint8_t(claimed >> (8 * i));
    return img;
}

// One kDeliver step: the U32 count the harness reads as the delivery length, then bytes [from,
// from + count), which must lie inside bytes.
void Deliver(ScriptWriter& s, const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    s.Byte(kDeliver).U32(uint32_t(count));
    s.Bytes(std::vector<uint8_t>(bytes.begin() + long(from), bytes.begin() + long(from + count)));
}

void Whole(ScriptWriter& s, const std::vector<uint8_t>& bytes) { Deliver(s, bytes, 0, bytes.size()); }

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    {
        ScriptWriter s;
        std::vector<uint8_t> img = Image(2000, 2000);
        // The first 10-byte piece holds the whole 6-byte header; the rest of the 2000-byte image
        // follows in 990 and 1000 bytes, with a kWriteReady step between.
        Deliver(s, img, 0, 10);
        Deliver(s, img, 10, 990);
        s.Byte(kWriteReady);
        Deliver(s, img, 1000, 1000);
        out.Write("pieces", s.Get());
    }
    {
        ScriptWriter s;
        std::vector<uint8_t> two = Image(300, 300);
        std::vector<uint8_t> b = Image(70000, 70000);
        // One delivery of 70,300 bytes: a 300-byte image, then a 70,000-byte one whose length
        // needs the header's third byte.
        two.insert(two.end(), b.begin(), b.end());
        Whole(s, two);
        Whole(s, Image(62, 62));
        s.Byte(kNewStream);
        Whole(s, Image(100, 100));
        out.Write("two-and-long", s.Get());
    }
    {
        ScriptWriter s;
        // In order: no "BM" start, a claimed length of 0, an image of exactly 14 bytes, and one
        // claiming 3 of its 20 bytes.
        Whole(s, std::vector<uint8_t>(40, 'x'));
        Whole(s, Image(40, 0));
        Whole(s, Image(14, 14));
        Whole(s, Image(20, 3));
        out.Write("bad-zero-short", s.Get());
    }
    {
        ScriptWriter s;
        std::vector<uint8_t> big = Image(131072, 131072);
        Whole(s, big);
        // 131,072 + 373,216 = 504,288 bytes; the 20,000 after kWriteReady make 524,288, the ring's
        // size, and the 500-byte image then shows whether the stream recovers.
        Whole(s, std::vector<uint8_t>(373216, 0));
        s.Byte(kWriteReady);
        Whole(s, std::vector<uint8_t>(20000, 0));
        Whole(s, Image(500, 500));
        out.Write("too-large-overflow", s.Get());
    }
    return 0;
}
