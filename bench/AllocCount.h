// Counts the library's own heap memory through its test allocation hook,
// leaving out what the stand-in platform allocates inside its calls.
#pragma once

namespace bench {

/// What the library holds on the heap while counting: the usable bytes of
/// its blocks and their number.
struct HeapUse {
    long long bytes;
    long long blocks;
};

/// Routes the library's allocations through the counter (once, at start).
void installAllocationCounter();
/// Counts from now on, or stops counting; counting adds a little to every
/// allocation, so timed parts run with it off.
void countAllocations(bool on);
/// The library's blocks allocated and not freed while counting was on.
HeapUse heapUse();

}  // namespace bench
