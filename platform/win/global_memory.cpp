// Global memory blocks. Handles are checked against the live set, so a stale or
// foreign handle is refused rather than dereferenced.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win/system.h"

namespace {

struct Block {
    void* data;
    size_t size;
    int locks;
};

struct Heap {
    std::mutex mutex;
    std::unordered_map<HGLOBAL, Block> blocks;
};

Heap& H() {
    static Heap* h = new Heap;
    return *h;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
    void* data = (flags & GMEM_ZEROINIT) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A large block comes fresh from the kernel with its pages not yet mapped; the system commits
    // them at once, and so do we (one write a page), so that a ring written piece by piece does not
    // take a page fault every few frames of its first round.
    volatile char* page = static_cast<char*>(data);
    for (size_t at = 0; at < bytes; at += 4096) page[at] = page[at];
    // Fixed blocks are their own address, as the system does; moveable ones get a handle of their own.
    HGLOBAL handle = (flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(new char) : data;
    std::lock_guard<std::mutex> lock(H().mutex);
    H().blocks[handle] = Block{data, bytes, 0};
    return handle;
}

LPVOID GlobalLock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(H().mutex);
    auto it = H().blocks.find(mem);
    if (it == H().blocks.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ++it->second.locks;
    return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(H().mutex);
    auto it = H().blocks.find(mem);
    if (it == H().blocks.end() || it->second.locks == 0) return FALSE;
    return --it->second.locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    Block b;
    {
        std::lock_guard<std::mutex> lock(H().mutex);
        auto it = H().blocks.find(mem);
        if (it == H().blocks.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return mem;
        }
        b = it->second;
        H().blocks.erase(it);
    }
    if (mem != b.data) delete static_cast<char*>(mem);
    free(b.data);
    return nullptr;
}

size_t GlobalSize(HGLOBAL mem) {
    std::lock_guard<std::mutex> lock(H().mutex);
    auto it = H().blocks.find(mem);
    return it == H().blocks.end() ? 0 : it->second.size;
}
