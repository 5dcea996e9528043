#ifndef KVOI_BENCH_ALLOC_COUNTER_HPP
#define KVOI_BENCH_ALLOC_COUNTER_HPP

// Counts the storage that the calling thread asks for. The benchmark
// executable replaces every form of the global operator new and new[]
// (plain, nothrow, aligned), so that requests from the executable and from
// the libraries it loads (kvoi, the peers) are counted alike; on glibc it
// also counts the C allocation calls (malloc, calloc, realloc), which is
// where C libraries, and the replaced operator new itself, take storage.

#include <cstdint>

namespace kvoi_bench {

struct AllocationCount {
  std::uint64_t news = 0;    // calls of any form of operator new or new[]
  std::uint64_t mallocs = 0; // calls of malloc, calloc, realloc (0 where not counted)
};

// The calling thread's counts since it started.
AllocationCount allocationsSoFar();

// Whether the C allocation calls are counted on this platform.
bool countsCAllocations();

// The counts of one scope of the calling thread.
class AllocationScope {
public:
  AllocationScope() : start_(allocationsSoFar()) {}
  AllocationCount counted() const {
    const AllocationCount now = allocationsSoFar();
    return {now.news - start_.news, now.mallocs - start_.mallocs};
  }

private:
  AllocationCount start_;
};

} // namespace kvoi_bench

#endif
