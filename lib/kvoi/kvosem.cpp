#include "kvosem.hpp"

#include <cstddef>
#include <new>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace {

#if defined(_WIN32)

// Critical sections count their owner's re-entries themselves. Since Windows
// Vista InitializeCriticalSection cannot fail, and entering or leaving one has
// no result to report.
using NativeLock = CRITICAL_SECTION;

bool initialise(NativeLock* lock) {
  InitializeCriticalSection(lock);
  return true;
}

void destroy(NativeLock* lock) { DeleteCriticalSection(lock); }

bool enter(NativeLock* lock) {
  EnterCriticalSection(lock);
  return true;
}

bool leave(NativeLock* lock) {
  LeaveCriticalSection(lock);
  return true;
}

#else

// A recursive mutex gives the re-entry of a critical section, and checks its
// owner, so that an unlock by another thread is refused.
using NativeLock = pthread_mutex_t;

bool initialise(NativeLock* lock) {
  pthread_mutexattr_t attributes;
  if (pthread_mutexattr_init(&attributes) != 0) {
    return false;
  }
  const bool initialised = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                           pthread_mutex_init(lock, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  return initialised;
}

void destroy(NativeLock* lock) { pthread_mutex_destroy(lock); }

bool enter(NativeLock* lock) { return pthread_mutex_lock(lock) == 0; }

bool leave(NativeLock* lock) { return pthread_mutex_unlock(lock) == 0; }

#endif

NativeLock* nativeLock(unsigned char* storage) {
  return std::launder(reinterpret_cast<NativeLock*>(storage));
}

} // namespace

// The platform lock lives in the object's opaque storage, which comes first in
// the object and so has the object's alignment.
KvoSem::KvoSem() : keep_(0), ready_(0) {
  static_assert(sizeof(NativeLock) <= sizeof(lock_), "the platform lock does not fit KvoSem");
  static_assert(offsetof(KvoSem, lock_) == 0 && alignof(NativeLock) <= alignof(KvoSem),
                "KvoSem's storage is not aligned for the platform lock");
  ready_ = initialise(::new (static_cast<void*>(lock_)) NativeLock) ? 1 : 0;
}

// A lock that could not be set up has nothing to delete.
KvoSem::~KvoSem() {
  if (ready_ && !keep_) {
    destroy(nativeLock(lock_));
  }
}

bool KvoSem::lock() { return ready_ && enter(nativeLock(lock_)); }

bool KvoSem::unlock() { return ready_ && leave(nativeLock(lock_)); }
