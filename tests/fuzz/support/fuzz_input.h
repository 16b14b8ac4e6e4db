// Reads a fuzzer's bytes as the small scripts the harnesses take. Past the end every
// read gives zeros, so each input is a valid script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzing {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : p_(data), n_(size) {}

    bool Empty() const { return n_ == 0; }
    size_t Left() const { return n_; }

    uint8_t Byte() {
        if (n_ == 0) return 0;
        --n_;
        return *p_++;
    }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }
    // A value in [lo, hi] from as few bytes as the range needs.
    uint32_t Range(uint32_t lo, uint32_t hi) {
        const uint32_t span = hi - lo;
        uint32_t v = span <= 0xFF ? Byte() : span <= 0xFFFF ? U16() : U32();
        return span == UINT32_MAX ? v : lo + v % (span + 1);
    }
    // Up to n bytes, fewer at the end of the input.
    std::vector<uint8_t> Bytes(size_t n) {
        if (n > n_) n = n_;
        std::vector<uint8_t> out(p_, p_ + n);
        p_ += n;
        n_ -= n;
        return out;
    }
    std::vector<uint8_t> Rest() { return Bytes(n_); }

private:
    const uint8_t* p_;
    size_t n_;
};

// Writes the scripts FuzzInput reads, for the seed writers.
class ScriptWriter {
public:
    ScriptWriter& Byte(uint8_t v) {
        out_.push_back(v);
        return *this;
    }
    ScriptWriter& U16(uint16_t v) { return Byte(static_cast<uint8_t>(v)).Byte(static_cast<uint8_t>(v >> 8)); }
    ScriptWriter& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    ScriptWriter& Bytes(const std::vector<uint8_t>& v) {
        out_.insert(out_.end(), v.begin(), v.end());
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return out_; }

private:
    std::vector<uint8_t> out_;
};

}  // namespace fuzzing
