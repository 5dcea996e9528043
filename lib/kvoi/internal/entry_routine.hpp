#ifndef KVOI_INTERNAL_ENTRY_ROUTINE_HPP
#define KVOI_INTERNAL_ENTRY_ROUTINE_HPP

// The thread-end counting and heap-trim rules that the entry routines of every
// platform share, and the per-thread codes that they keep.

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "../kvoexp.hpp"

namespace kvoi_internal {

// The heap is trimmed after this many thread ends unless "KVR_RT_HEAPMIN" says otherwise.
constexpr std::uint32_t kDefaultHeapTrimInterval = 100;

// The heap-trim interval that a value of "KVR_RT_HEAPMIN" gives; null stands for
// an unset variable and gives the default.
//
// The number is read as atol reads it (leading white space, an optional sign,
// decimal digits; anything else ends it) and taken as unsigned 32-bit, so a
// negative value becomes a very long interval. It is converted in 64 bits, so
// that the width of long (32 bits on Windows, 64 on Linux) cannot change the
// result and an out-of-range number is not undefined: a number beyond the
// 32-bit range gives the longest interval, 4294967295.
//
// An interval of 0 (the text "0", or text that does not start with a number)
// would divide the thread-end counter by zero. It keeps the default instead of
// switching trimming off: the value cannot tell a deliberate "0" from a typing
// error, and an unusable setting should behave like no setting. A long interval
// (a large number, or -1) turns trimming practically off for those who want it.
inline std::uint32_t heapTrimInterval(const char* value) {
  if (value == nullptr) {
    return kDefaultHeapTrimInterval;
  }
  const long long number = std::strtoll(value, nullptr, 10);
  constexpr long long kLowest = -2147483647LL - 1;
  constexpr long long kHighest = 4294967295LL;
  if (number < kLowest || number > kHighest) {
    return 4294967295u;
  }
  const auto interval = static_cast<std::uint32_t>(number);
  return interval == 0 ? kDefaultHeapTrimInterval : interval;
}

// The calling thread's pair of codes of the fixed-width writer without an error
// object (KvoStr::copy), kept in a thread-local slot that the entry routine
// allocates at load. The pair is packed into the slot's value itself, so a
// thread needs no storage of its own for it: nothing is allocated, nothing is
// freed at thread end, and getting the pair cannot fail once the library has
// its slot. The pair holds completion codes 0 to 3 and reason codes below
// 2^29, which every code of the library is.
//
// setThreadCodes stores the pair; threadCodes reads it (0 and 0 until the
// thread's first store). Both return false, and leave the pair or the
// arguments as they were, when the platform gave the library no slot at load
// or refuses to store the value.
KVOI_NODISCARD bool setThreadCodes(long completion, long reason);
KVOI_NODISCARD bool threadCodes(long& completion, long& reason);

// The slot value that holds a pair, and back.
inline void* packCodes(long completion, long reason) {
  const std::uintptr_t packed = (static_cast<std::uintptr_t>(reason) & 0x1FFFFFFFu) << 2 |
                                (static_cast<std::uintptr_t>(completion) & 3u);
  return reinterpret_cast<void*>(packed);
}
inline void unpackCodes(const void* value, long& completion, long& reason) {
  const auto packed = reinterpret_cast<std::uintptr_t>(value);
  completion = static_cast<long>(packed & 3u);
  reason = static_cast<long>(packed >> 2 & 0x1FFFFFFFu);
}

// The entry routine's counts, as its test interface reports them.
struct MainCounts {
  std::uint32_t threadEnds;        // thread-end counter; wraps at 2^32
  std::uint32_t heapTrimInterval;  // interval read at load
  std::uint32_t heapTrims;         // calls of the run time's heap trim
  std::uint32_t startedThreadEnds; // thread ends that found the thread's flag set
  std::uint32_t threadFlagIndex;   // the thread-local slot (Windows) or key (POSIX)
};

// The process-wide state of one loaded library's entry routine. The counters
// are atomic: Windows delivers thread ends one at a time, but POSIX runs the
// thread-end hook on each ending thread concurrently, and tests read the counts
// from other threads.
class MainState {
public:
  // Called once at load, with the value of "KVR_RT_HEAPMIN" (null when unset).
  void start(const char* heapMin) { interval_ = heapTrimInterval(heapMin); }

  // Counts one thread end (started: the thread's flag was set); true when the
  // heap is due to be trimmed at this end, which is the case for exactly one
  // thread end out of every interval.
  bool threadEnded(bool started) {
    if (started) {
      ++startedThreadEnds_;
    }
    const std::uint32_t count = ++threadEnds_;
    return count % interval_.load() == 0;
  }

  // Records one call of the run time's heap trim.
  void heapTrimmed() { ++heapTrims_; }

  // The counts, with the slot that the platform's entry routine holds.
  MainCounts counts(std::uint32_t threadFlagIndex) const {
    return {threadEnds_.load(), interval_.load(), heapTrims_.load(), startedThreadEnds_.load(),
            threadFlagIndex};
  }

private:
  std::atomic<std::uint32_t> threadEnds_{0};
  std::atomic<std::uint32_t> interval_{kDefaultHeapTrimInterval};
  std::atomic<std::uint32_t> heapTrims_{0};
  std::atomic<std::uint32_t> startedThreadEnds_{0};
};

} // namespace kvoi_internal

#endif
