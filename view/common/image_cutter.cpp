/*
 * Takes whole images off the head of a ring buffer, checking the "BM" marker and the little-endian
 * length field before reading; WholeImageLength makes the same checks without changing the ring.
 */
#include "view/common/image_cutter.h"

CutResult CutImage(CMyStreamBuf* ring, uint8_t* image, int32_t* length, int32_t capacity) {
    *length = 0;
    // Exactly 14 bytes still counts as waiting, because more than the header must be there.
    if (!ring || ring->GetUsed() <= BMP_STREAM_HEADER_SIZE) return CutResult::Waiting;
    uint8_t head[BMP_STREAM_HEADER_SIZE];
    ring->Peek(head, BMP_STREAM_HEADER_SIZE);
    if (head[0] != 'B' || head[1] != 'M') {
        ring->Clear();
        return CutResult::BadFormat;
    }
    uint32_t total = uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 |
                     uint32_t(head[5]) << 24;
    if (total == 0) {
        ring->Clear();
        return CutResult::Empty;
    }
    // An image that is too large stays in the ring, so each later call returns TooLarge again.
    if (capacity <= 0 || total >= uint32_t(capacity)) return CutResult::TooLarge;
    if (uint32_t(ring->GetUsed()) < total) return CutResult::Waiting;
    // A short read leaves length at 0.
    if (ring->Read(image, int32_t(total)) != int32_t(total)) return CutResult::Waiting;
    *length = int32_t(total);
    return CutResult::Image;
}

int32_t WholeImageLength(CMyStreamBuf* ring, int32_t capacity) {
    if (!ring || ring->GetUsed() <= BMP_STREAM_HEADER_SIZE) return 0;
    uint8_t head[BMP_STREAM_HEADER_SIZE];
    ring->Peek(head, BMP_STREAM_HEADER_SIZE);
    if (head[0] != 'B' || head[1] != 'M') return 0;
    const uint32_t total = uint32_t(head[2]) | uint32_t(head[3]) << 8 | uint32_t(head[4]) << 16 |
                           uint32_t(head[5]) << 24;
    if (total == 0 || capacity <= 0 || total >= uint32_t(capacity) || uint32_t(ring->GetUsed()) < total) return 0;
    return int32_t(total);
}
