// Seeds for the ring-buffer harness: fills to the last free byte, wraps at the end of the
// capacity, chunks ending exactly on the last byte, and a save-skip-restore walk.
#include "fuzz_input.h"
#include "seed_writer.h"
#include "streambuf_script.h"

using namespace streambuf_fuzz;
using fuzzing::ScriptWriter;

namespace {
ScriptWriter& Sized(ScriptWriter& s, Op op, int16_t len) { return s.Byte(op).U16(static_cast<uint16_t>(len)); }
}  // namespace

int main(int argc, char** argv) {
    fuzzing::SeedWriter out(argc, argv);
    const uint8_t cap = 10;  // capacity 32
    const int16_t capacity = kMinCapacity + cap * kCapacityStep;
    {
        ScriptWriter s;
        s.Byte(cap);
        Sized(s, kWrite, capacity);      // refused: not below free
        Sized(s, kWrite, capacity - 1);  // the most it holds
        Sized(s, kWrite, 1);             // refused
        Sized(s, kRead, capacity - 1);
        out.Write("fill-to-last-byte", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(cap);
        Sized(s, kWrite, 20);
        Sized(s, kRead, 15);
        Sized(s, kWrite, 20);  // wraps
        Sized(s, kPeek, 25);
        Sized(s, kSkipTo, 10);
        Sized(s, kSkipDrop, 10);
        Sized(s, kRead, 5);
        out.Write("wrap", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(cap);
        Sized(s, kWrite, capacity - 1);
        Sized(s, kRead, capacity - 1);
        Sized(s, kWrite, 1);  // ends exactly on the last byte
        Sized(s, kWrite, 5);
        Sized(s, kRead, 6);
        Sized(s, kRead, 0);
        Sized(s, kRead, -3);
        out.Write("end-on-last-byte", s.Get());
    }
    {
        ScriptWriter s;
        s.Byte(cap);
        Sized(s, kWrite, 25);
        Sized(s, kRead, 20);
        Sized(s, kWrite, 20);
        s.Byte(kSavePos);
        Sized(s, kSkipTo, 8);
        Sized(s, kSkipDrop, 8);
        Sized(s, kPeek, 4);
        s.Byte(kRestorePos);
        Sized(s, kPeek, 25);
        s.Byte(kClear);
        Sized(s, kWrite, 3);
        out.Write("save-skip-restore", s.Get());
    }
    return 0;
}
