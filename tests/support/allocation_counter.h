// Counts every allocation of the program that includes this header, so that tests and benchmarks
// can show that playing and drawing allocate nothing. Include it in exactly one source file per
// program: it replaces the global operator new and delete and, where no sanitizer owns them,
// malloc, calloc and realloc as well.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {

// Inline, so that there is one counter per program however the header is reached, and atomic
// because threads may allocate at once. It is initialised at compile time, so allocations made
// before main are counted too. Nothing here lowers it: compare two readings to learn what the code
// between them allocated.
inline std::atomic<long> allocations{0};

}  // namespace testsupport

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_SANITIZED 1
#endif

#if defined(TESTSUPPORT_SANITIZED)
namespace testsupport {
// With the address sanitizer malloc stays the sanitizer's own, so just the calls that come through
// operator new are counted.
inline void* rawAlloc(std::size_t size) { return std::malloc(size); }
}  // namespace testsupport
#else
// Qt allocates through malloc as often as through new; count both.
extern "C" {
// The C library's own entry points: the replacements below forward to them, since calling malloc
// from malloc would recurse without end.
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
// Counts the call before it is known to succeed. free is not replaced, as the memory still comes
// from the C library's heap.
void* malloc(std::size_t size) noexcept {
    ++testsupport::allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ++testsupport::allocations;
    return __libc_calloc(count, size);
}
// Each call counts as one allocation, even when the block shrinks or stays where it is.
void* realloc(void* p, std::size_t size) noexcept {
    ++testsupport::allocations;
    return __libc_realloc(p, size);
}
}
namespace testsupport {
// Goes past the malloc above, which would count the same operator new a second time.
inline void* rawAlloc(std::size_t size) { return __libc_malloc(size); }
}  // namespace testsupport
#endif

namespace testsupport {

// A request for 0 bytes asks for 1, because malloc(0) may return null and the callers below would
// take that for a failure.
inline void* countedAlloc(std::size_t size) {
    ++allocations;
    return rawAlloc(size == 0 ? 1 : size);
}

// posix_memalign refuses alignments below the size of a pointer, so a smaller one is raised: with
// 8-byte pointers, 4 becomes 8. Its error code is turned into null for the callers to judge.
inline void* countedAlignedAlloc(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    void* p = nullptr;
    const auto align = static_cast<std::size_t>(alignment);
    return posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align,
                          size == 0 ? 1 : size) == 0
               ? p
               : nullptr;
}

}  // namespace testsupport

void* operator new(std::size_t size) {
    if (void* p = testsupport::countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = testsupport::countedAlloc(size))
        return p;
    throw std::bad_alloc();
}
// The nothrow forms hand the null on instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return testsupport::countedAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return testsupport::countedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = testsupport::countedAlignedAlloc(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = testsupport::countedAlignedAlloc(size, alignment))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return testsupport::countedAlignedAlloc(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return testsupport::countedAlignedAlloc(size, alignment);
}
// Memory from malloc and from posix_memalign may both go to free, so every form of delete does the
// same and ignores size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
