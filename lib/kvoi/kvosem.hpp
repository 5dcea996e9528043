#ifndef KVOI_KVOSEM_HPP
#define KVOI_KVOSEM_HPP

/// \file
/// KvoSem, the lock.

#include "kvoexp.hpp"

/// A lock: the platform's critical section on Windows, a recursive mutex
/// elsewhere. The thread that holds it may lock it again without blocking and
/// must then unlock it as often. lock() waits as long as another thread holds
/// the lock.
///
/// On Windows lock() and unlock() always return true. Elsewhere they return
/// false, and change nothing, when the platform refuses: the mutex could not be
/// set up by the constructor, or unlock() is called by a thread that does not
/// hold the lock.
///
/// The keep flag, cleared by the constructor, makes the destructor leave the
/// platform lock in place; nothing in this library sets it. Destroying a lock
/// that a thread still holds is not allowed.
class KVOI_EXPORT KvoSem {
public:
  /// Sets up the platform lock, keep flag cleared.
  KvoSem();
  /// Removes the platform lock unless the keep flag is set.
  ~KvoSem();
  ///@{
  /// A lock is not copied.
  KvoSem(const KvoSem&) = delete;
  KvoSem& operator=(const KvoSem&) = delete;
  ///@}

  /// Takes the lock, waiting as long as another thread holds it.
  KVOI_NODISCARD bool lock();
  /// Gives up one hold of the lock by the calling thread.
  KVOI_NODISCARD bool unlock();

private:
  // Storage for the platform lock, kept opaque so that this header needs no
  // platform headers; the source checks that the platform type fits.
#if defined(_WIN32)
  alignas(void*) unsigned char lock_[sizeof(void*) == 4 ? 24 : 40];
#else
  alignas(8) unsigned char lock_[64];
#endif
  unsigned keep_ : 1;
  /// Set once the platform lock has been set up; only a POSIX mutex can fail to.
  unsigned ready_ : 1;
};

#endif
