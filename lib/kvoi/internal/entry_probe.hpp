#ifndef KVOI_INTERNAL_ENTRY_PROBE_HPP
#define KVOI_INTERNAL_ENTRY_PROBE_HPP

// The test interface of the entry routine. Only the test-only build of the
// library has it (kvoi_testing, which defines KVOI_ENTRY_PROBE); the library
// that is installed exports none of it.

#include "../kvoexp.hpp"
#include "entry_routine.hpp"

// Exported under unmangled names, so that a test can look them up in each
// separately loaded copy of the library (GetProcAddress, dlsym).
extern "C" {
// Fills counts with this library's entry-routine state; nothing for null.
KVOI_EXPORT void kvoMainCounts(kvoi_internal::MainCounts* counts);
// The calling thread's flag: 1 for a thread that started while the library was
// loaded, 0 otherwise.
KVOI_EXPORT long kvoMainThreadFlag();
#if !defined(_WIN32)
// POSIX has no thread-start notification: the calling thread announces its start
// here and its flag becomes 1, as a Windows thread's does at DLL_THREAD_ATTACH;
// its end is then counted.
KVOI_EXPORT void kvoMainThreadAttach();
#endif
}

#endif
