// The C++ run-time support that the Windows DLL carries itself, so that no
// failure inside the library can end the process that loaded it.
//
// The DLL links the C++ run time statically, and the run time's own versions of
// these few functions bring its exception machinery with them: a terminate
// handler that calls abort, and exception state kept in emulated thread-local
// storage, which allocates on a thread's first use and aborts when that fails.
// The library throws nothing and is compiled without exceptions; with the
// definitions below the linker needs nothing of that machinery, and the DLL
// imports neither abort nor emulated TLS (a test checks its imports).
//
// Built with KVOI_FAULT_INJECTION (the test-only kvoi_testing DLL, never the
// one that is installed), the array allocation first asks a hook that a test
// installs whether to fail.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(KVOI_FAULT_INJECTION)
#include "../../internal/fault_hook.hpp"

namespace {
kvoi_internal::AllocationFilter allocationFilter = nullptr;
} // namespace

void kvoSetAllocationFilter(kvoi_internal::AllocationFilter filter) { allocationFilter = filter; }
#endif

// Every allocation of the library is an array allocation that reports failure
// by a null result. The storage comes from the C run time's heap, as the
// run time's own operators take it.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
#if defined(KVOI_FAULT_INJECTION)
  if (allocationFilter != nullptr && allocationFilter(size)) {
    return nullptr;
  }
#endif
  return std::malloc(size != 0 ? size : 1);
}

void operator delete[](void* storage) noexcept { std::free(storage); }
void operator delete[](void* storage, std::size_t) noexcept { std::free(storage); }
// Deleting destructors refer to these, although the library never deletes a
// single object.
void operator delete(void* storage) noexcept { std::free(storage); }
void operator delete(void* storage, std::size_t) noexcept { std::free(storage); }

// Guards of function-local statics (the library-wide lock, the default
// records), after the Itanium C++ ABI: the compiler tests the guard's first byte
// itself and calls acquire only while it is 0. The second word holds the
// thread that runs the initialiser; other threads wait for it to finish.
namespace {
struct Guard {
  unsigned char done;
  unsigned char unused[3];
  std::uint32_t owner;
};
static_assert(sizeof(Guard) == 8, "the ABI's guard is 64 bits wide");
} // namespace

extern "C" int __cxa_guard_acquire(std::uint64_t* guardWord) {
  auto* guard = reinterpret_cast<Guard*>(guardWord);
  const std::uint32_t self = GetCurrentThreadId();
  for (;;) {
    if (__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE) != 0) {
      return 0;
    }
    std::uint32_t expected = 0;
    if (__atomic_compare_exchange_n(&guard->owner, &expected, self, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_ACQUIRE)) {
      if (__atomic_load_n(&guard->done, __ATOMIC_ACQUIRE) != 0) {
        __atomic_store_n(&guard->owner, 0u, __ATOMIC_RELEASE);
        return 0;
      }
      return 1;
    }
    // Another thread runs the initialiser, which takes microseconds.
    Sleep(0);
  }
}

extern "C" void __cxa_guard_release(std::uint64_t* guardWord) {
  auto* guard = reinterpret_cast<Guard*>(guardWord);
  __atomic_store_n(&guard->done, static_cast<unsigned char>(1), __ATOMIC_RELEASE);
  __atomic_store_n(&guard->owner, 0u, __ATOMIC_RELEASE);
}

// Only an initialiser that throws abandons its guard; none in this library does.
extern "C" void __cxa_guard_abort(std::uint64_t* guardWord) {
  auto* guard = reinterpret_cast<Guard*>(guardWord);
  __atomic_store_n(&guard->owner, 0u, __ATOMIC_RELEASE);
}

// Reached only through a call of a pure virtual operation while an item or
// header is being constructed or destroyed, which the library never makes: a
// fault in the program, which stops here at once.
extern "C" void __cxa_pure_virtual() { __builtin_trap(); }

// The run time's start-up would patch references to data imported from other
// DLLs; this library imports none (the link refuses any with
// --disable-runtime-pseudo-reloc), and the run time's patcher would abort the
// process on a fault.
extern "C" void _pei386_runtime_relocator() {}
