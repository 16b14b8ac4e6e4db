// Seeds for the ADV1 decoder harness: the simulator's pattern at every resolution, NTSC
// and PAL, with and without VitcInfo, plain and sealed (as the encoder seals it, and in
// the form the harness seals itself), under each kind of PIN.
#include <cstring>

#include "adv1_format.h"
#include "adv1_script.h"
#include "fuzz_input.h"
#include "seed_frames.h"
#include "seed_writer.h"

using namespace adv1_fuzz;
using fuzzing::ScriptWriter;

namespace {

std::vector<uint8_t> WithVitc(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(VITC_INFO_SIZE, 0);
    std::memcpy(out.data(), VITC_MARKER, sizeof VITC_MARKER);
    out[14] = IMG_VALID | 2;
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A plain frame turned into the sealed form the harness mends: the JPEG between the
// nonce and 16 bytes left for the tag.
std::vector<uint8_t> SealedForMending(const std::vector<uint8_t>& plain) {
    dud6::Header header;
    dud6::ReadHeader(plain.data(), &header);
    const std::vector<uint8_t> jpeg(plain.begin() + dud6::kHeaderSize + dud6::kCheckSize, plain.end());
    header.flags = dud6::kFlagSealed;
    header.bodyLength = static_cast<uint32_t>(dud6::kSaltSize + dud6::kNonceSize + jpeg.size() + dud6::kMacSize);
    std::vector<uint8_t> out(dud6::kHeaderSize + header.bodyLength, 0);
    dud6::WriteHeader(out.data(), header);
    std::memcpy(out.data() + dud6::kHeaderSize + dud6::kSaltSize + dud6::kNonceSize, jpeg.data(), jpeg.size());
    return out;
}

std::vector<uint8_t> Seed(uint8_t mode, const std::vector<uint8_t>& payload) {
    return ScriptWriter().Byte(mode).Bytes(payload).Get();
}

}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    for (int resolution = 0; resolution <= 4; ++resolution) {
        for (bool pal : {false, true}) {
            if (resolution >= 3 && !pal) continue;  // the large ones once
            const int quality = resolution >= 3 ? 5 : 40;
            const auto plain = fuzzing::EncodePattern(resolution, pal, nullptr, quality);
            const std::string name = "res" + std::to_string(resolution) + (pal ? "-pal" : "-ntsc");
            out.Write(name + "-plain", Seed(kNoPin, resolution % 2 ? WithVitc(plain) : plain));
            if (resolution <= 1) {
                out.Write(name + "-plain-control", Seed(kRightPin | kControlHeader, WithVitc(plain)));
                out.Write(name + "-sealed-mended", Seed(kRightPin | kMend, WithVitc(SealedForMending(plain))));
            }
        }
    }
    const auto sealed = fuzzing::EncodePattern(0, false, kPin, 40);
    out.Write("sealed-by-encoder-right-pin", Seed(kRightPin, sealed));
    out.Write("sealed-by-encoder-no-pin", Seed(kNoPin, WithVitc(sealed)));
    out.Write("sealed-by-encoder-empty-pin", Seed(kEmptyPin, sealed));
    out.Write("sealed-by-encoder-long-pin", Seed(kLongPin, sealed));
    out.Write("vitc-only", Seed(kNoPin, WithVitc({})));
    return 0;
}
