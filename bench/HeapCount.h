#pragma once
// Counts every heap allocation of the process: malloc, calloc, realloc and aligned allocations, whoever
// asks (operator new, the C libraries, the game), in all and by the calling thread. Include it in one file of
// a benchmark program only: it defines the allocation functions themselves, handing each request on to the C
// library's own allocator.
#include <link.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace bench {

inline std::atomic<int64_t> g_heap_allocs{0};
// The calling thread's (a software rasterizer's worker threads allocate for themselves), and of those the
// ones asked for by code outside the libraries marked as foreign.
inline thread_local int64_t t_heap_allocs = 0;
inline thread_local int64_t t_own_allocs = 0;

struct CodeRange {
    uintptr_t lo = 0, hi = 0;
};
inline CodeRange g_foreign[64];
inline std::atomic<int> g_foreign_n{0};

// Allocations so far; the difference of two readings is what happened between them.
inline int64_t heap_allocs() {
    return g_heap_allocs.load(std::memory_order_relaxed);
}
// Allocations the calling thread made so far.
inline int64_t thread_heap_allocs() {
    return t_heap_allocs;
}
// The calling thread's allocations so far without those the foreign libraries asked for themselves.
inline int64_t own_heap_allocs() {
    return t_own_allocs;
}

// Marks the code of every loaded library whose file name holds one of the words as foreign (the GL driver,
// the window system's client libraries): what they allocate is not the program's own. Call it once they
// are loaded (after the window opened).
inline void mark_foreign_libraries(std::initializer_list<const char*> words) {
    struct Ask {
        std::initializer_list<const char*> words;
        int n = 0;
    } ask{words};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* a = static_cast<Ask*>(data);
            bool match = false;
            for (const char* w : a->words)
                match = match || (info->dlpi_name && std::strstr(info->dlpi_name, w));
            if (!match) return 0;
            for (int i = 0; i < info->dlpi_phnum && a->n < 64; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
                const uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
                g_foreign[a->n++] = CodeRange{lo, lo + ph.p_memsz};
            }
            return 0;
        },
        &ask);
    g_foreign_n.store(ask.n, std::memory_order_release);
}

inline void count_alloc(const void* caller) {
    g_heap_allocs.fetch_add(1, std::memory_order_relaxed);
    ++t_heap_allocs;
    const auto at = reinterpret_cast<uintptr_t>(caller);
    const int n = g_foreign_n.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (at >= g_foreign[i].lo && at < g_foreign[i].hi) return;
    ++t_own_allocs;
}

}  // namespace bench

extern "C" {

void* malloc(size_t n) noexcept {
    bench::count_alloc(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s) noexcept {
    bench::count_alloc(__builtin_return_address(0));
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n) noexcept {
    bench::count_alloc(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
void free(void* p) noexcept {
    __libc_free(p);
}
void* memalign(size_t a, size_t n) noexcept {
    bench::count_alloc(__builtin_return_address(0));
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) noexcept {
    bench::count_alloc(__builtin_return_address(0));
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) noexcept {
    bench::count_alloc(__builtin_return_address(0));
    void* p = __libc_memalign(a, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}
