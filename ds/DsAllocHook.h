// Test-only allocation hook of the DocumentSystem library (built with DS_TEST_ALLOC_HOOK).
//
// On Windows each DLL binds its own global operator new and delete, so a test
// program's replacement does not see the library's allocations. A build with
// DS_TEST_ALLOC_HOOK=ON compiles into the library its own allocation
// functions, which forward to the functions set here; a test program sets them
// to its counting and failing allocator. Neither this header nor the hook is
// part of an installed package.
#pragma once

#include <cstddef>

#include "DsExport.h"

extern "C" {

/// Allocates size bytes (size may be 0) or returns null when it fails; must
/// not throw. The library's operator new turns null into std::bad_alloc.
typedef void* (*DsAllocateFn)(std::size_t size);
/// Frees memory from DsAllocateFn or from std::malloc (null is allowed).
typedef void (*DsReleaseFn)(void* memory);

/// Routes the library's global operator new and delete (all ordinary, array,
/// nothrow and sized forms) through allocate and release. Both null restores
/// the default, std::malloc and std::free. Memory may be freed by the other
/// side of the DLL boundary and may outlive the hook, so both functions must
/// use the C runtime's std::malloc and std::free underneath. Set it before
/// other threads use the library; setting only one of the two is ignored.
DS_API void DsAllocHookSet(DsAllocateFn allocate, DsReleaseFn release);
}
