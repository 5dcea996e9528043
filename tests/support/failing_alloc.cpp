#include "support/failing_alloc.hpp"

#include <atomic>
#include <cstddef>
#include <new>

#include <kvoi/kvocac.hpp>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <kvoi/internal/fault_hook.hpp>
#endif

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

namespace {
// Counts one nothrow array allocation; true when it is the one to fail.
bool failThisAllocation() {
  const long n = target.load();
  if (n > 0 && uncounted == 0) {
    if (counted.fetch_add(1) + 1 == n) {
      failed = true;
      return true;
    }
  }
  return false;
}
} // namespace

KVOI_TEST_REPLACEMENT void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (failThisAllocation()) {
    return nullptr;
  }
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

#if defined(_WIN32) && defined(KVOI_TEST_FAULTABLE_LIBRARY)
// A Windows DLL allocates with its own operator new[]; the test-only build of
// the library (kvoi_testing) asks a filter first, which counts the
// library's allocations in the same sequence as the program's. The installed
// library has no filter to install: its allocations cannot be made to fail.
namespace {
bool libraryAllocationFails(std::size_t) { return failThisAllocation(); }

const bool libraryFilterInstalled = [] {
  const HMODULE library = GetModuleHandleA(KVOI_TEST_FAULTABLE_LIBRARY);
  if (library == nullptr) {
    return false;
  }
  const auto install = reinterpret_cast<decltype(&kvoSetAllocationFilter)>(
      reinterpret_cast<void (*)()>(GetProcAddress(library, "kvoSetAllocationFilter")));
  if (install == nullptr) {
    return false;
  }
  install(&libraryAllocationFails);
  return true;
}();
} // namespace
#endif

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
