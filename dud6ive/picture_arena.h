// Memory for one JPEG picture at a time, served to the JPEG library in place of its own
// per-picture allocations and given back all at once when the picture ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace dud6 {

// The library's SIMD code reads and writes up to 32-byte boundaries past what it asked for, and
// its sample rows are sized to 64 samples; the area keeps that alignment and that padding.
inline constexpr size_t kPictureAlign = 64;
// Larger single requests are refused, as the library refuses them (and no sum can wrap).
inline constexpr size_t kMaxPictureRequest = size_t{1} << 30;

inline size_t RoundUp(size_t n, size_t to) { return (n + to - 1) & ~(to - 1); }

// The pieces of a picture come from one block; when they do not fit, extra blocks serve this
// picture and the next one finds a single block that holds them all. So a warm decode of a
// picture of the same kind allocates nothing.
class PictureArena {
public:
    PictureArena() = default;
    PictureArena(const PictureArena&) = delete;
    PictureArena& operator=(const PictureArena&) = delete;
    ~PictureArena() { Release(); }

    // Null when the system has no memory for it.
    void* Take(size_t bytes) {
        if (bytes > kMaxPictureRequest) return nullptr;
        bytes = RoundUp(bytes, kPictureAlign);
        taken_ += bytes;
        if (main_.base && main_.size - main_.used >= bytes) return Bump(main_, bytes);
        if (extras_ > 0 && extra_[extras_ - 1].size - extra_[extras_ - 1].used >= bytes)
            return Bump(extra_[extras_ - 1], bytes);
        if (extras_ == kMaxExtras) return nullptr;
        size_t size = extras_ > 0 ? extra_[extras_ - 1].size * 2 : kFirstExtra;
        if (size < bytes) size = bytes;
        Block& b = extra_[extras_];
        b.base = static_cast<uint8_t*>(std::aligned_alloc(kPictureAlign, size));
        if (!b.base) return nullptr;
        b.size = size;
        b.used = 0;
        ++extras_;
        return Bump(b, bytes);
    }

    // Every piece of the picture is given back.
    void Reset() {
        if (extras_ > 0 || taken_ > kKeep) {
            const size_t need = taken_;
            Release();
            if (need <= kKeep) {
                main_.base = static_cast<uint8_t*>(std::aligned_alloc(kPictureAlign, RoundUp(need, kPictureAlign)));
                if (main_.base) main_.size = RoundUp(need, kPictureAlign);
            }
        }
        main_.used = 0;
        taken_ = 0;
    }

private:
    struct Block {
        uint8_t* base = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    // What the area keeps between pictures; a larger picture's memory is given back after it.
    static constexpr size_t kKeep = size_t{8} << 20;
    static constexpr size_t kFirstExtra = size_t{64} << 10;
    static constexpr int kMaxExtras = 24;  // doubling from 64 KiB passes any request first

    static void* Bump(Block& b, size_t bytes) {
        void* p = b.base + b.used;
        b.used += bytes;
        return p;
    }
    void Release() {
        std::free(main_.base);
        main_ = Block{};
        for (int i = 0; i < extras_; ++i) std::free(extra_[i].base);
        extras_ = 0;
    }

    Block main_;
    Block extra_[kMaxExtras];
    int extras_ = 0;
    size_t taken_ = 0;  // bytes handed out for this picture
};

}  // namespace dud6
