// glibc's own statistics count chunks parked in its per-thread cache as in
// use, so they cannot tell a leak from a cached free. Instead the allocator's
// entry points are replaced here by thin wrappers that count live blocks and
// hand every call on to glibc's allocator. Under a sanitizer, which has its
// own allocator and its own exact count, that count is used instead.
#include "heap_count.h"

#include <atomic>
#include <stddef.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_COUNT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_COUNT_SANITIZED 1
#endif

#ifdef HEAP_COUNT_SANITIZED
// Both GCC's and Clang's sanitizer runtimes have it; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);

long long HeapInUse() { return (long long)__sanitizer_get_current_allocated_bytes(); }

#else

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *block);
}

static std::atomic<long long> LiveBlocks{0};

static void *Counted(void *block) {
    if (block != nullptr)
        LiveBlocks++;
    return block;
}

extern "C" {
void *malloc(size_t size) { return Counted(__libc_malloc(size)); }
void *calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void *memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

int posix_memalign(void **out, size_t alignment, size_t size) {
    void *block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return 12;  // ENOMEM
    *out = Counted(block);
    return 0;
}

void *realloc(void *block, size_t size) {
    void *moved = __libc_realloc(block, size);
    if (block == nullptr)
        return Counted(moved);
    if (size == 0 && moved == nullptr)
        LiveBlocks--;  // glibc frees the block for a size of 0
    return moved;
}

void free(void *block) {
    if (block != nullptr)
        LiveBlocks--;
    __libc_free(block);
}
}

long long HeapInUse() { return LiveBlocks.load(); }

#endif
