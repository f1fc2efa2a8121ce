#include "counting_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// Every form of new takes its memory from malloc or posix_memalign and every form of delete gives
// it back with free, so that no pair of them can mismatch, whichever form a library calls. They
// live here, in a source of their own, so that no caller sees new and free meet.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_SANITIZED 1
#endif

namespace testsupport {

std::atomic<long> allocations{0};

namespace {

std::atomic<std::size_t> refusedFrom{SIZE_MAX};

}  // namespace

void refuseAllocationsFrom(std::size_t size) { refusedFrom = size; }

}  // namespace testsupport

#if defined(TESTSUPPORT_SANITIZED)
namespace {
void* rawAlloc(std::size_t size) { return std::malloc(size); }
}  // namespace
#else
// Qt allocates through malloc as often as through new; count both. The sanitizers keep malloc.
extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
void* malloc(std::size_t size) noexcept {
    ++testsupport::allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    ++testsupport::allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    ++testsupport::allocations;
    return __libc_realloc(p, size);
}
}
namespace {
void* rawAlloc(std::size_t size) { return __libc_malloc(size); }
}  // namespace
#endif

namespace {

// Null when the request is refused or the memory is not there.
void* countedAlloc(std::size_t size) {
    if (size >= testsupport::refusedFrom)
        return nullptr;
    ++testsupport::allocations;
    return rawAlloc(size == 0 ? 1 : size);
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t alignment) {
    if (size >= testsupport::refusedFrom)
        return nullptr;
    ++testsupport::allocations;
    void* p = nullptr;
    const auto align = static_cast<std::size_t>(alignment);
    return posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align,
                          size == 0 ? 1 : size) == 0
               ? p
               : nullptr;
}

void* orThrow(void* p) {
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(std::size_t size) { return orThrow(countedAlloc(size)); }
void* operator new[](std::size_t size) { return orThrow(countedAlloc(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return orThrow(countedAlignedAlloc(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return orThrow(countedAlignedAlloc(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(size, alignment);
}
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
