/*
 * Keeps a byte ring in one locked global memory block. Write copies in at m_pWrite; Read, Skip and
 * Peek copy out from m_pRead through CopyOut. Every public call except SavePos and RestorePos
 * first recomputes the used and free counts from the two positions with UpdateCounts. Equal
 * positions mean empty, which is why Write always leaves one byte free. SavePos and RestorePos
 * store and put back both positions, so a caller can walk the held bytes with Skip and then undo
 * the walk.
 */
#include "quelixnet/mystreambuf.h"

#include <cstring>

namespace {
// Slack behind the capacity; never written.
constexpr int32_t kStoreSlack = 100;
}  // namespace

// A capacity of 0 or less, or a failed allocation or lock, leaves every pointer null and every
// count 0. Write, Read, Skip and Peek then refuse every call.
CMyStreamBuf::CMyStreamBuf(int32_t capacity) {
    if (capacity <= 0) return;  // an empty buffer that refuses every operation
    // GHND gives zero-filled moveable memory. The block stays locked until the destructor, so the
    // byte pointers taken from it stay valid.
    m_hStore = GlobalAlloc(GHND, static_cast<size_t>(capacity) + kStoreSlack);
    if (m_hStore == nullptr) return;
    m_pStore = static_cast<BYTE*>(GlobalLock(m_hStore));
    if (m_pStore == nullptr) {
        GlobalFree(m_hStore);
        m_hStore = nullptr;
        return;
    }
    m_nCapacity = capacity;
    m_pFirst = m_pStore;
    m_pLast = m_pFirst + capacity - 1;
    m_pWrite = m_pFirst;
    m_pRead = m_pFirst;
    m_nUsed = 0;
    m_nFree = capacity;
}

CMyStreamBuf::~CMyStreamBuf() {
    if (m_pStore != nullptr) {
        GlobalUnlock(m_hStore);
        GlobalFree(m_hStore);
        m_pStore = nullptr;
    }
}

void CMyStreamBuf::UpdateCounts() {
    // When the write position has wrapped behind the read position, the used bytes are the tail
    // from m_pRead to m_pLast plus the head up to m_pWrite. For example, with capacity 10, read at
    // index 7 and write at 2: 2 + 2 + 1 = 5 used.
    if (m_pRead == m_pWrite)
        m_nUsed = 0;
    else if (m_pWrite > m_pRead)
        m_nUsed = static_cast<int32_t>(m_pWrite - m_pRead);
    else
        m_nUsed = static_cast<int32_t>((m_pLast - m_pRead) + (m_pWrite - m_pFirst) + 1);
    m_nFree = m_nCapacity - m_nUsed;
}

int32_t CMyStreamBuf::Write(const void* src, int32_t len) {
    UpdateCounts();
    if (src == nullptr || len <= 0 || len >= m_nFree) return 0;
    const BYTE* from = static_cast<const BYTE*>(src);
    if (m_pWrite < m_pRead) {
        std::memcpy(m_pWrite, from, static_cast<size_t>(len));
        m_pWrite += len;
    } else {
        // k is the room from the write position to the end of the capacity. With capacity 10,
        // write at index 8 and len 4, k = 2: two bytes go to 8 and 9, the other two to the start,
        // and the write position ends at index 2.
        const int32_t k = static_cast<int32_t>(m_pLast - m_pWrite + 1);
        if (k < len) {
            if (k > 0) std::memcpy(m_pWrite, from, static_cast<size_t>(k));
            std::memcpy(m_pFirst, from + k, static_cast<size_t>(len - k));
            m_pWrite = m_pFirst + (len - k);
        } else {
            std::memcpy(m_pWrite, from, static_cast<size_t>(len));
            m_pWrite += len;
        }
    }
    UpdateCounts();
    return len;
}

void CMyStreamBuf::CopyOut(BYTE** pos, BYTE* dst, int32_t n, bool advance, bool zero) {
    BYTE* p = *pos;
    // One part when contiguous, else up to the end of the capacity and the rest from the start.
    int32_t first_part = n;
    // Held bytes that start at or after the write position wrap, so only the part up to m_pLast is
    // contiguous.
    if (p >= m_pWrite) {
        const int32_t k = static_cast<int32_t>(m_pLast - p + 1);
        if (k < n) first_part = k;
    }
    const int32_t second_part = n - first_part;
    if (first_part > 0) {
        if (dst != nullptr) std::memcpy(dst, p, static_cast<size_t>(first_part));
        if (zero) std::memset(p, 0, static_cast<size_t>(first_part));
    }
    if (second_part > 0) {
        if (dst != nullptr) std::memcpy(dst + first_part, m_pFirst, static_cast<size_t>(second_part));
        if (zero) std::memset(m_pFirst, 0, static_cast<size_t>(second_part));
    }
    if (advance) *pos = second_part > 0 ? m_pFirst + second_part : p + first_part;
}

int32_t CMyStreamBuf::Read(void* dst, int32_t len) {
    UpdateCounts();
    if (dst == nullptr || len <= 0 || len > m_nUsed) return 0;
    CopyOut(&m_pRead, static_cast<BYTE*>(dst), len, true, true);
    UpdateCounts();
    return len;
}

int32_t CMyStreamBuf::Skip(void* dst, int32_t len) {
    UpdateCounts();
    if (len <= 0 || len > m_nUsed) return 0;
    CopyOut(&m_pRead, static_cast<BYTE*>(dst), len, true, false);
    UpdateCounts();
    return len;
}

int32_t CMyStreamBuf::Peek(void* dst, int32_t len) {
    UpdateCounts();
    if (dst == nullptr || len <= 0 || len > m_nUsed) return 0;
    BYTE* pos = m_pRead;
    CopyOut(&pos, static_cast<BYTE*>(dst), len, false, false);
    return len;
}

int32_t CMyStreamBuf::GetUsed() {
    UpdateCounts();
    return m_nUsed;
}

int32_t CMyStreamBuf::GetFree() {
    UpdateCounts();
    return m_nFree;
}

void CMyStreamBuf::Clear() {
    UpdateCounts();
    m_pRead = m_pWrite;
    UpdateCounts();
}

void CMyStreamBuf::SavePos() {
    // RestorePos puts the pointers back without recounting; the next public call's UpdateCounts
    // brings the counts in line.
    m_pSavedWrite = m_pWrite;
    m_pSavedRead = m_pRead;
}

void CMyStreamBuf::RestorePos() {
    m_pWrite = m_pSavedWrite;
    m_pRead = m_pSavedRead;
}
