// The allocator of a program that links test_counting_allocator: it counts every allocation, so
// that tests and benchmarks can show that playing and drawing allocate nothing, and it can refuse
// large ones, so that tests can run out of memory. counting_allocator.cpp replaces every form of
// the global operator new and delete and, where no sanitizer owns them, malloc, calloc and
// realloc as well.
#pragma once

#include <atomic>
#include <cstddef>

namespace testsupport {

extern std::atomic<long> allocations;

// From now on every form of operator new refuses requests of size bytes or more: the throwing
// forms throw std::bad_alloc and the nothrow forms return null. SIZE_MAX lets all through again.
void refuseAllocationsFrom(std::size_t size);

}  // namespace testsupport
