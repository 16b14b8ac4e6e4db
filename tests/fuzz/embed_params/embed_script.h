// The script of the EMBED attribute harness: attributes as a page gives them, then names asked for.
#pragma once

#include <cstdint>

namespace embed_fuzz {

enum Op : uint8_t {
    kAttribute,  // name length byte, name, value length byte, value (a zero byte ends a text early)
    kMissing,    // an attribute whose name or value the browser gives as null (byte: which)
    kSequence,   // u16 count, prefix byte: that many names "<prefix><number>" in ascending order
    kAsk,        // name length byte, name: a lookup of a name that may not be stored
    kOpCount
};

constexpr int kMaxSequence = 50000;

}  // namespace embed_fuzz
