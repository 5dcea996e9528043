// Load, unload and thread-end hooks of the POSIX shared library: the same
// per-thread flag, thread-end counter and heap trimming at every N-th thread
// end as the Windows entry routine.
//
// Which thread ends are counted: POSIX tells a shared library nothing when a
// thread starts, and it runs a key's destructor only for a thread that holds a
// non-null value in that key and ends through pthread_exit or by returning from
// its start routine (a process that ends through exit() or a signal runs none).
// So the ends counted here are those of the threads on which the library has
// stored a value in its key: the thread that loaded the library (flag 0: it
// existed before the load), and, in the test-only build, each thread that
// announced its start through kvoMainThreadAttach (flag 1). Any other thread
// ends unseen.

#include <pthread.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>

#include "../../internal/entry_routine.hpp"

#if defined(KVOI_ENTRY_PROBE)
#include "../../internal/entry_probe.hpp"
#endif

namespace {

// glibc gives free heap memory back to the system with malloc_trim; other C
// libraries have no such call, and trimming is then left to them. glibc frees
// its own per-thread data, so an ending thread needs nothing else of it.
void trimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// The two key values: both non-null, so that the key's destructor runs for
// either kind of thread.
char startedMarker;
char existedMarker;
void* const startedFlag = &startedMarker;
void* const existedFlag = &existedMarker;

// Written only by the load and unload hooks; the key is not usable (it may
// belong to someone else) unless it was created.
pthread_key_t threadFlagKey;
bool threadFlagKeyCreated = false;
pthread_key_t threadCodesKey;
bool threadCodesKeyCreated = false;
kvoi_internal::MainState state;

// The key's destructor: the platform has already cleared the thread's value
// and passes the value it held.
void threadEnded(void* flag) {
  if (state.threadEnded(flag == startedFlag)) {
    trimHeap();
    state.heapTrimmed();
  }
}

__attribute__((constructor)) void libraryLoaded() {
  threadFlagKeyCreated = pthread_key_create(&threadFlagKey, threadEnded) == 0;
  threadCodesKeyCreated = pthread_key_create(&threadCodesKey, nullptr) == 0;
  state.start(std::getenv("KVR_RT_HEAPMIN"));
  if (threadFlagKeyCreated) {
    pthread_setspecific(threadFlagKey, existedFlag);
  }
}

// Deleting the key stops the platform from calling threadEnded, whose code is
// about to be unmapped, for the threads that still hold a value.
__attribute__((destructor)) void libraryUnloaded() {
  if (threadCodesKeyCreated) {
    threadCodesKeyCreated = false;
    pthread_key_delete(threadCodesKey);
  }
  if (threadFlagKeyCreated) {
    threadFlagKeyCreated = false;
    pthread_key_delete(threadFlagKey);
  }
}

} // namespace

// Referred to by every program that links a static build of the library, so
// that the linker keeps this file, and with it the library's set-up
// (lib/kvoi/CMakeLists.txt).
extern "C" void kvoMainLinked() {}

#if defined(KVOI_ENTRY_PROBE)
// The test-only build's window on the state above.

void kvoMainCounts(kvoi_internal::MainCounts* counts) {
  if (counts != nullptr) {
    *counts = state.counts(threadFlagKeyCreated ? static_cast<std::uint32_t>(threadFlagKey) : 0);
  }
}

long kvoMainThreadFlag() {
  return threadFlagKeyCreated && pthread_getspecific(threadFlagKey) == startedFlag ? 1 : 0;
}

void kvoMainThreadAttach() {
  if (threadFlagKeyCreated) {
    pthread_setspecific(threadFlagKey, startedFlag);
  }
}
#endif

bool kvoi_internal::setThreadCodes(long completion, long reason) {
  return threadCodesKeyCreated &&
         pthread_setspecific(threadCodesKey, kvoi_internal::packCodes(completion, reason)) == 0;
}

// A key that the thread has not stored into reads as null, the pair 0 and 0.
bool kvoi_internal::threadCodes(long& completion, long& reason) {
  if (!threadCodesKeyCreated) {
    return false;
  }
  kvoi_internal::unpackCodes(pthread_getspecific(threadCodesKey), completion, reason);
  return true;
}
