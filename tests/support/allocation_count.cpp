/*
 * Counts heap allocations by defining malloc, calloc, realloc, aligned_alloc, memalign and
 * posix_memalign over glibc's __libc_ entry points, each adding one to a shared atomic before it
 * forwards. AllocationCount reads that total. AllocationsCounted reports whether these definitions
 * are built, which they are not under AddressSanitizer.
 */
#include "allocation_count.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

// gcc says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUELIX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELIX_ADDRESS_SANITIZER 1
#endif
#endif

namespace {
// Relaxed increments are enough: only the total is read, never ordered against other memory.
std::atomic<long> g_allocations{0};
}

long quelix_support::AllocationCount() { return g_allocations.load(); }

bool quelix_support::AllocationsCounted() {
#if defined(QUELIX_ADDRESS_SANITIZER)
    return false;
#else
    return true;
#endif
}

#if !defined(QUELIX_ADDRESS_SANITIZER)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    // Counted on every call, whatever __libc_realloc then does with p and n.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* memalign(size_t alignment, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(alignment, n);
    // A null block is reported as ENOMEM; *out is set either way.
    return *out ? 0 : ENOMEM;
}
// Not counted, so the total only ever grows.
void free(void* p) { __libc_free(p); }
}
#endif
