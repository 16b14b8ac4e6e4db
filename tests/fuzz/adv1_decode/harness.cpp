// The ADV1 decoder with what a frame response may carry, at the callers' room: the
// output area is exactly DUD6_OUTPUT_ROOM bytes, the input exactly the payload, with and
// without a PIN. A decoded picture must say a size that fits what was written.
#include <sodium.h>

#include <cstring>
#include <vector>

#include "adv1_format.h"
#include "adv1_script.h"
#include "dud6ive.h"
#include "frame_key.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

using namespace adv1_fuzz;

namespace {

// Every sealed frame is given this salt, so the slow key derivation runs once per run.
constexpr uint8_t kSalt[dud6::kSaltSize] = {'q', 'u', 'e', 'l', 'i', 'x', '-', 'f', 'u', 'z', 'z', '-', 's', 'a', 'l', 't'};

struct InfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t rest[4];
    int32_t control[2];  // the control's header is 48 bytes long
};

// A 720 x 486, 24-bit info header as the callers start with.
InfoHeader Info(uint32_t size) {
    InfoHeader h{};
    h.biSize = size;
    h.biWidth = 720;
    h.biHeight = 486;
    h.biPlanes = 1;
    h.biBitCount = 24;
    return h;
}

const uint8_t* Key() {
    static dud6::FrameKeyCache keys;
    static const uint8_t* key = keys.Get(kPin, std::strlen(kPin), kSalt);
    return key;
}

void WriteCheck(const uint8_t* header, const uint8_t* jpeg, size_t length, uint8_t* check) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, dud6::kCheckSize);
    crypto_generichash_update(&state, header, dud6::kHeaderSize);
    crypto_generichash_update(&state, jpeg, length);
    crypto_generichash_final(&state, check, dud6::kCheckSize);
}

// Gives a sealed frame the harness's salt and, when asked, mends the check or the seal.
void Prepare(std::vector<uint8_t>& payload, bool mend) {
    size_t at = 0;
    if (payload.size() >= dud6::kVitcSize && std::memcmp(payload.data(), dud6::kVitcMarker, 8) == 0) at = dud6::kVitcSize;
    dud6::Header header;
    if (payload.size() < at + dud6::kHeaderSize || !dud6::ReadHeader(payload.data() + at, &header)) return;
    uint8_t* head = payload.data() + at;
    uint8_t* body = head + dud6::kHeaderSize;
    const size_t bodyLength = payload.size() - at - dud6::kHeaderSize;
    if (header.flags & dud6::kFlagSealed) {
        const size_t fixed = dud6::kSaltSize + dud6::kNonceSize + dud6::kMacSize;
        if (bodyLength < dud6::kSaltSize) return;
        std::memcpy(body, kSalt, sizeof kSalt);
        if (!mend || bodyLength < fixed) return;
        uint8_t* nonce = body + dud6::kSaltSize;
        uint8_t* jpeg = nonce + dud6::kNonceSize;
        const size_t jpegLength = bodyLength - fixed;
        std::vector<uint8_t> plain(jpeg, jpeg + jpegLength);
        unsigned long long sealed = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(jpeg, &sealed, plain.data(), plain.size(), head,
                                                   dud6::kHeaderSize, nullptr, nonce, Key());
    } else if (mend && bodyLength > dud6::kCheckSize) {
        WriteCheck(head, body + dud6::kCheckSize, bodyLength - dud6::kCheckSize, body);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DUD6HANDLE decoder = init_decompress601();
    static std::vector<uint8_t> output(DUD6_OUTPUT_ROOM);
    FUZZ_CHECK(decoder != nullptr && Key() != nullptr);

    fuzzing::FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    std::vector<uint8_t> payload = in.Rest();
    Prepare(payload, mode & kMend);
    if (payload.empty()) payload.push_back(0);  // a frame response carries at least its block

    const uint32_t headerSize = (mode & kControlHeader) ? 48 : 40;
    InfoHeader input = Info(headerSize);
    input.biCompression = 0x31564441;  // ADV1
    input.biSizeImage = static_cast<uint32_t>(payload.size());
    InfoHeader outputHeader = Info(headerSize);

    const char* pins[] = {nullptr, kPin, "", kLongPinText};
    DecompressParams params{decoder, &input, payload.data(), &outputHeader, output.data(), pins[mode & kPinMask]};
    const int32_t status = decompress601_ex(&params);
    FUZZ_CHECK(status >= DUD6_OK && status <= DUD6_ERR_SYSTEM);
    if (status == DUD6_OK) {
        const size_t pitch = dud6::RowBytes(outputHeader.biWidth);
        FUZZ_CHECK(outputHeader.biWidth > 0 && outputHeader.biHeight > 0);
        FUZZ_CHECK(outputHeader.biSizeImage == pitch * static_cast<size_t>(outputHeader.biHeight));
        FUZZ_CHECK(outputHeader.biSizeImage <= DUD6_OUTPUT_ROOM);
        FUZZ_CHECK(outputHeader.biSize == headerSize);
    }
    return 0;
}
