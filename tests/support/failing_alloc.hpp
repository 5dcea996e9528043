#ifndef KVOI_TESTS_FAILING_ALLOC_HPP
#define KVOI_TESTS_FAILING_ALLOC_HPP

// The test executables replace operator new[](size_t, const std::nothrow_t&),
// the allocation that the library uses for all its storage, with one that can
// be told to fail. On ELF platforms the replacement also serves the shared
// library. A Windows DLL keeps its own: there the failures reach the library
// only in the test programs linked with its test-only build, kvoi_testing,
// whose allocations ask the same count (tests/CMakeLists.txt says which).
namespace kvoi_test {

// True when a failure armed here reaches the library's allocations.
bool allocationFailuresReachLibrary();

// Counts nothrow array allocations from now on and makes the n-th of them
// (1 = the next one) return null; n = 0 disarms.
void failNthAllocation(long n);
// Nothrow array allocations counted since the last failNthAllocation.
long allocationsCounted();
// Whether the armed failure has happened.
bool allocationFailed();

// Leaves the allocations that this thread makes during its scope out of the
// count, so that none of them fails: for checks between the operations under
// test, which must not move the armed failure.
class UncountedAllocations {
public:
  UncountedAllocations();
  ~UncountedAllocations();
  UncountedAllocations(const UncountedAllocations&) = delete;
  UncountedAllocations& operator=(const UncountedAllocations&) = delete;
};

// Arms a failure for its scope and disarms it at the end.
class FailingAllocation {
public:
  explicit FailingAllocation(long n) { failNthAllocation(n); }
  ~FailingAllocation() { failNthAllocation(0); }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

} // namespace kvoi_test

// Skips the current test where injected failures would not reach the library.
#define KVOI_REQUIRE_ALLOCATION_FAILURES()                                               \
  do {                                                                                   \
    if (!kvoi_test::allocationFailuresReachLibrary())                                    \
      GTEST_SKIP() << "allocation failures cannot be injected into this platform's library"; \
  } while (0)

#endif
