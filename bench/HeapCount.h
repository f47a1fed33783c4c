#pragma once
// Counts every heap allocation of the process: malloc, calloc, realloc and aligned allocations, whoever
// asks (operator new, the C libraries, the game). Include it in one file of a benchmark program only: it
// defines the allocation functions themselves, handing each request on to the C library's own allocator.
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace bench {

inline std::atomic<int64_t> g_heap_allocs{0};

// Allocations so far; the difference of two readings is what happened between them.
inline int64_t heap_allocs() {
    return g_heap_allocs.load(std::memory_order_relaxed);
}

}  // namespace bench

extern "C" {

void* malloc(size_t n) noexcept {
    bench::g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) noexcept {
    bench::g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) noexcept {
    bench::g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) noexcept {
    __libc_free(p);
}
void* memalign(size_t a, size_t n) noexcept {
    bench::g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) noexcept {
    bench::g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) noexcept {
    bench::g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(a, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
