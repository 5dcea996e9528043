#include "alloc_counter.hpp"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KVOI_BENCH_COUNT_C_ALLOCATIONS 1
// glibc's own allocator, under the names it keeps beside malloc and free.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}
#else
#define KVOI_BENCH_COUNT_C_ALLOCATIONS 0
#endif

namespace {
// Per thread, so that counting costs a plain increment and the threaded
// cases do not share a counter.
thread_local std::uint64_t newCalls = 0;
thread_local std::uint64_t cCalls = 0;

// Storage for operator new: a heap block too, counted as such, taken from
// glibc's allocator directly so that counting adds no call to it.
void* take(std::size_t size) {
  ++newCalls;
  const std::size_t length = size == 0 ? 1 : size;
#if KVOI_BENCH_COUNT_C_ALLOCATIONS
  ++cCalls;
  return __libc_malloc(length);
#else
  return std::malloc(length);
#endif
}

void release(void* block) {
#if KVOI_BENCH_COUNT_C_ALLOCATIONS
  __libc_free(block);
#else
  std::free(block);
#endif
}

void* takeAligned(std::size_t size, std::align_val_t alignment) {
  ++newCalls;
#if KVOI_BENCH_COUNT_C_ALLOCATIONS
  ++cCalls;
#endif
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}
} // namespace

namespace kvoi_bench {

AllocationCount allocationsSoFar() { return {newCalls, cCalls}; }

bool countsCAllocations() { return KVOI_BENCH_COUNT_C_ALLOCATIONS != 0; }

} // namespace kvoi_bench

void* operator new(std::size_t size) {
  if (void* block = take(size)) {
    return block;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  if (void* block = take(size)) {
    return block;
  }
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* block = takeAligned(size, alignment)) {
    return block;
  }
  throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* block = takeAligned(size, alignment)) {
    return block;
  }
  throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return takeAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return takeAligned(size, alignment);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}

#if KVOI_BENCH_COUNT_C_ALLOCATIONS
// glibc lets a program replace malloc, calloc, realloc and free; these count
// and hand every call to glibc's own allocator, so that blocks from either
// side may be freed by the other.
extern "C" {
void* malloc(std::size_t size) {
  ++cCalls;
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  ++cCalls;
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  ++cCalls;
  return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }
}
#endif
