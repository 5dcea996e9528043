#ifndef KVOI_INTERNAL_FAULT_HOOK_HPP
#define KVOI_INTERNAL_FAULT_HOOK_HPP

// The allocation hook of the test-only kvoi_testing build of the Windows DLL,
// through which the tests make the library's own allocations fail. A Windows DLL keeps its own allocator, which a test
// program's replacement of operator new[] does not reach. The installed library
// has neither the hook nor this function.

#include <cstddef>

#include "../kvoexp.hpp"

// Asked before each of the library's array allocations, with its size: true
// makes that allocation fail (return null).
namespace kvoi_internal {
using AllocationFilter = bool (*)(std::size_t size);
} // namespace kvoi_internal

extern "C" {
// Installs the filter; null removes it.
KVOI_EXPORT void kvoSetAllocationFilter(kvoi_internal::AllocationFilter filter);
}

#endif
