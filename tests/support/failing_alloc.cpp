#include "support/failing_alloc.hpp"

#include <atomic>
#include <cstddef>
#include <new>

#include <kvoi/kvocac.hpp>

namespace {
std::atomic<long> target{0};
std::atomic<long> counted{0};
std::atomic<bool> failed{false};
thread_local int uncounted = 0;
} // namespace

// Weak where the platform allows it: a sanitizer run time that links its own
// allocator statically (clang's) then wins, and the tests that need injected
// failures skip instead of the link failing on two definitions.
#if defined(_WIN32)
#define KVOI_TEST_REPLACEMENT
#else
#define KVOI_TEST_REPLACEMENT __attribute__((weak))
#endif

KVOI_TEST_REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  const long n = target.load();
  if (n > 0 && uncounted == 0) {
    if (counted.fetch_add(1) + 1 == n) {
      failed = true;
      return nullptr;
    }
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace kvoi_test {

void failNthAllocation(long n) {
  target = 0;
  counted = 0;
  failed = false;
  target = n;
}

long allocationsCounted() { return counted.load(); }

UncountedAllocations::UncountedAllocations() { ++uncounted; }

UncountedAllocations::~UncountedAllocations() { --uncounted; }

bool allocationFailed() { return failed.load(); }

bool allocationFailuresReachLibrary() {
  static const bool reaches = [] {
    KvoCac probe;
    FailingAllocation fail(1);
    return !probe.resizeBuffer(1);
  }();
  return reaches;
}

} // namespace kvoi_test
