// The ring buffer against a plain queue: every operation's result, the bytes it hands
// out and the counts must match, wrapping at the end of the capacity included.
#include <cstring>
#include <deque>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "quelixnet/mystreambuf.h"
#include "streambuf_script.h"

using namespace streambuf_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput in(data, size);
    // From 2 (byte 0) to 767 bytes (byte 255).
    const int32_t capacity = kMinCapacity + in.Byte() * kCapacityStep;
    CMyStreamBuf ring(capacity);
    std::deque<uint8_t> model;
    std::deque<uint8_t> saved;
    bool positionSaved = false;  // between SavePos and RestorePos only Skip and Peek may run
    uint8_t next = 1;            // written bytes count up, so order and content show

    // Lengths reach capacity + 1, and the spare room keeps the byte past any of them readable for
    // the 0xEE check.
    std::vector<uint8_t> buf(static_cast<size_t>(capacity) + 16);
    while (!in.Empty()) {
        const uint8_t op = in.Byte() % kOpCount;
        int32_t len = 0;
        // The int16 cast allows negative lengths and % keeps the sign, so lengths run from
        // -(capacity + 1) to capacity + 1; with capacity 32, 0xFFFD gives -3.
        if (op <= kPeek) len = static_cast<int16_t>(in.U16()) % (capacity + 2);
        const int32_t used = static_cast<int32_t>(model.size());
        switch (op) {
        case kWrite: {
            if (positionSaved) break;
            // A write is taken only when it is strictly below the free space, so an empty 32-byte
            // ring takes at most 31 bytes; otherwise nothing is written and 0 is returned.
            const bool fits = len > 0 && len < capacity - used;
            for (int32_t i = 0; i < len; ++i) buf[static_cast<size_t>(i)] = static_cast<uint8_t>(next + i);
            FUZZ_CHECK(ring.Write(buf.data(), len) == (fits ? len : 0));
            if (fits) {
                model.insert(model.end(), buf.begin(), buf.begin() + len);
                next = static_cast<uint8_t>(next + len);
            }
            break;
        }
        case kRead:
        case kSkipTo:
        case kSkipDrop:
        case kPeek: {
            if (op == kRead && positionSaved) break;
            // Read, skip and peek succeed only for 1 to used bytes; anything else returns 0 and
            // changes nothing.
            const bool ok = len > 0 && len <= used;
            std::memset(buf.data(), 0xEE, buf.size());
            int32_t got = 0;
            if (op == kRead) got = ring.Read(buf.data(), len);
            if (op == kSkipTo) got = ring.Skip(buf.data(), len);
            if (op == kSkipDrop) got = ring.Skip(nullptr, len);
            if (op == kPeek) got = ring.Peek(buf.data(), len);
            FUZZ_CHECK(got == (ok ? len : 0));
            if (!ok) break;
            // Skip without a buffer hands out nothing, so only its count and its removal are
            // checked; Peek leaves the bytes in place.
            if (op != kSkipDrop) FUZZ_CHECK(std::equal(model.begin(), model.begin() + len, buf.begin()));
            FUZZ_CHECK(buf[static_cast<size_t>(len)] == 0xEE);  // nothing past what was asked
            if (op != kPeek) model.erase(model.begin(), model.begin() + len);
            break;
        }
        case kClear:
            if (positionSaved) break;
            ring.Clear();
            model.clear();
            break;
        case kSavePos:
            if (positionSaved) break;
            ring.SavePos();
            // RestorePos must bring back exactly these bytes, including those skipped after the
            // save.
            saved = model;
            positionSaved = true;
            break;
        case kRestorePos:
            if (!positionSaved) break;
            ring.RestorePos();
            model = saved;
            positionSaved = false;
            break;
        default: break;
        }
        FUZZ_CHECK(ring.GetUsed() == static_cast<int32_t>(model.size()));
        // Free space is always capacity minus used, even though a write can never fill the last
        // byte.
        FUZZ_CHECK(ring.GetFree() == capacity - static_cast<int32_t>(model.size()));
    }
    // Reading the rest gives back exactly what the model holds.
    if (positionSaved) {
        // Restored before draining, so the final read also brings back what was skipped after the
        // last save.
        ring.RestorePos();
        model = saved;
    }
    const int32_t rest = static_cast<int32_t>(model.size());
    if (rest > 0) {
        FUZZ_CHECK(ring.Read(buf.data(), rest) == rest);
        FUZZ_CHECK(std::equal(model.begin(), model.end(), buf.begin()));
    }
    FUZZ_CHECK(ring.GetUsed() == 0 && ring.GetFree() == capacity);
    return 0;
}
