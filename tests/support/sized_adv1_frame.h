// A plain ADV1 payload (no VitcInfo) of a grey picture of any size, made here with the
// JPEG library and the frame check's hash, so that sizes no camera sends can be tried.
// Users link libjpeg-turbo's TurboJPEG and libsodium and see Dud6IVE's sources.
#pragma once

#include <sodium.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "adv1_format.h"

inline std::vector<uint8_t> SizedAdv1Frame(int width, int height) {
    std::vector<uint8_t> picture((size_t)width * 3 * height, 0x80);
    tjhandle jpeg = tjInitCompress();
    unsigned char* compressed = nullptr;
    unsigned long compressedLength = 0;
    tjCompress2(jpeg, picture.data(), width, 0, height, TJPF_BGR, &compressed, &compressedLength, TJSAMP_420, 75, 0);
    tjDestroy(jpeg);
    const uint32_t bodyLength = (uint32_t)(dud6::kCheckSize + compressedLength);
    const uint8_t header[dud6::kHeaderSize] = {
        dud6::kMagic[0], dud6::kMagic[1], dud6::kMagic[2], dud6::kMagic[3], dud6::kVersion, 0,
        (uint8_t)width, (uint8_t)(width >> 8), (uint8_t)height, (uint8_t)(height >> 8), 0, 0,
        (uint8_t)bodyLength, (uint8_t)(bodyLength >> 8), (uint8_t)(bodyLength >> 16), (uint8_t)(bodyLength >> 24)};
    std::vector<uint8_t> out(header, header + sizeof header);
    out.resize(dud6::kHeaderSize + bodyLength);
    uint8_t* check = out.data() + dud6::kHeaderSize;
    std::memcpy(check + dud6::kCheckSize, compressed, compressedLength);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, dud6::kCheckSize);
    crypto_generichash_update(&state, out.data(), dud6::kHeaderSize);
    crypto_generichash_update(&state, compressed, compressedLength);
    crypto_generichash_final(&state, check, dud6::kCheckSize);
    tjFree(compressed);
    return out;
}
