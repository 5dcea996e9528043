#ifndef KVOI_PC_KVOFAULT_HPP
#define KVOI_PC_KVOFAULT_HPP

// Internal, not installed: the allocation hook of the test-only kvoi_faultable
// build of the Windows DLL, through which the tests make the library's own
// allocations fail. A Windows DLL keeps its own allocator, which a test
// program's replacement of operator new[] does not reach. The installed library
// has neither the hook nor this function.

#include <cstddef>

#include "../kvoexp.hpp"

// Asked before each of the library's array allocations, with its size: true
// makes that allocation fail (return null).
using KvoAllocationFilter = bool (*)(std::size_t size);

extern "C" {
// Installs the filter; null removes it.
KVOI_EXPORT void kvoSetAllocationFilter(KvoAllocationFilter filter);
}

#endif
