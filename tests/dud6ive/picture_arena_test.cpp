// The JPEG reader's picture area: every piece it hands out keeps the 64-byte alignment the
// JPEG library's SIMD code assumes, from its first block, its extra blocks and after a reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "picture_arena.h"

namespace {

TEST(PictureArena, EveryPieceIsAlignedTo64Bytes) {
    dud6::PictureArena arena;
    // Odd sizes, sizes around the alignment, and ones past the first extra block of 64 KiB.
    const size_t sizes[] = {1, 3, 63, 64, 65, 100, 1000, 4095, 40000, 70000, 200000, 17, 5};
    for (int picture = 0; picture < 3; ++picture) {
        SCOPED_TRACE(picture);
        std::vector<std::pair<uint8_t*, size_t>> pieces;
        for (size_t size : sizes) {
            auto* p = static_cast<uint8_t*>(arena.Take(size));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << size;
            for (const auto& [q, n] : pieces) EXPECT_TRUE(p >= q + n || q >= p + size) << "pieces do not overlap";
            pieces.emplace_back(p, size);
        }
        arena.Reset();  // the next picture comes from the one block this one needed
    }
}

}  // namespace
