// The simulator's request framing, as its connections use it: bytes arrive in pieces, each
// whole request is cut off the front, a short PTZ form is taken when no more came in time,
// and an unknown type ends the connection. Each request must have its type's size (3 or 6
// for REQ_SET_PTZ), lie within what arrived, and nothing may be lost or taken twice.
// Input: PTZ form byte, bytes per arrival byte, then the bytes a client sent.
#include <algorithm>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "quelixnet/quelixmsg.h"
#include "server_protocol.h"

using camserver::Framing;
using camserver::PtzForm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    const PtzForm form = static_cast<PtzForm>(in.Byte() % 3);
    const size_t chunk = in.Byte() % 64 + 1;
    const std::vector<uint8_t> stream = in.Rest();

    std::vector<uint8_t> received;
    size_t consumed = 0;
    for (size_t at = 0; at < stream.size() || !received.empty();) {
        const bool last = at >= stream.size();  // the client has closed: the wait is over
        if (!last) {
            const size_t n = std::min(chunk, stream.size() - at);
            received.insert(received.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
        for (;;) {
            // Exactly what arrived, so a read past it shows.
            const std::vector<uint8_t> buffer(received);
            size_t length = 0;
            const Framing framing = camserver::FrameRequest(buffer.data(), buffer.size(), form, last, &length);
            if (framing == Framing::kUnknown) {
                FUZZ_CHECK(camserver::RequestSize(buffer[0]) == 0);
                return 0;  // the connection ends here
            }
            if (framing == Framing::kNeedMore) {
                FUZZ_CHECK(buffer.size() < static_cast<size_t>(camserver::RequestSize(buffer[0])));
                if (buffer[0] == REQ_SET_PTZ && form != PtzForm::kLong && last)
                    FUZZ_CHECK(buffer.size() < static_cast<size_t>(camserver::kPtzShortSize));
                break;
            }
            const uint8_t type = buffer[0];
            FUZZ_CHECK(length <= buffer.size());
            if (type == REQ_SET_PTZ) {
                FUZZ_CHECK(length == 6 || length == camserver::kPtzShortSize);
                FUZZ_CHECK(form != PtzForm::kShort || length == camserver::kPtzShortSize);
                FUZZ_CHECK(form != PtzForm::kLong || length == 6);
            } else {
                FUZZ_CHECK(length == static_cast<size_t>(camserver::RequestSize(type)));
            }
            consumed += length;
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(length));
            if (received.empty()) break;
        }
        if (last) break;  // what stays is an unfinished request the closed connection drops
    }
    FUZZ_CHECK(consumed + received.size() == stream.size());
    return 0;
}
