// A fixed-capacity byte ring with one read and one write position. Every
// operation is all or nothing: one that cannot be done in full changes
// nothing and returns 0. No lock: a user on two threads serialises calls.
#pragma once

#include <cstdint>

#include "win/system.h"

class CMyStreamBuf {
public:
    explicit CMyStreamBuf(int32_t capacity);
    virtual ~CMyStreamBuf();

    CMyStreamBuf(const CMyStreamBuf&) = delete;
    CMyStreamBuf& operator=(const CMyStreamBuf&) = delete;

    // Appends len bytes; refused when len <= 0 or len >= GetFree(), so at
    // least one byte always stays free.
    int32_t Write(const void* src, int32_t len);
    // Moves len bytes out and zeroes them in the store.
    int32_t Read(void* dst, int32_t len);
    // Like Read, but the store keeps its bytes; a null dst just drops them.
    int32_t Skip(void* dst, int32_t len);
    // Copies len bytes without moving the read position.
    int32_t Peek(void* dst, int32_t len);

    int32_t GetUsed();
    int32_t GetFree();
    // Drops everything held; the write position and the store stay as they are.
    void Clear();
    void UpdateCounts();

    // SavePos, any Skip and Peek calls, RestorePos: the buffer is as before.
    void SavePos();
    void RestorePos();

private:
    // Copies n bytes out from *pos (wrapping at the end) and advances *pos
    // when advance is set; zeroes what it took when zero is set.
    void CopyOut(BYTE** pos, BYTE* dst, int32_t n, bool advance, bool zero);

    HGLOBAL m_hStore = nullptr;
    BYTE* m_pStore = nullptr;
    BYTE* m_pFirst = nullptr;
    BYTE* m_pLast = nullptr;
    BYTE* m_pWrite = nullptr;
    BYTE* m_pRead = nullptr;
    int32_t m_nCapacity = 0;
    int32_t m_nUsed = 0;
    int32_t m_nFree = 0;
    BYTE* m_pSavedWrite = nullptr;
    BYTE* m_pSavedRead = nullptr;
};
