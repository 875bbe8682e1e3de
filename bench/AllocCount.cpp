// Counts the library's own heap memory through its test allocation hook.
#include "AllocCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>

#include "DsAllocHook.h"
#include "StandIn.h"

namespace bench {

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long long> g_bytes{0};
std::atomic<long long> g_blocks{0};

// The usable size of a block from std::malloc.
std::size_t blockSize(void* memory) {
#if defined(_WIN32)
    return _msize(memory);
#else
    return malloc_usable_size(memory);
#endif
}

// A platform call's own allocations are the platform's, not the library's.
bool counted() {
    return g_counting.load(std::memory_order_relaxed) && StandIn::platformDepth() == 0;
}

void* allocate(std::size_t size) {
    void* memory = std::malloc(size ? size : 1);
    if (memory && counted()) {
        g_bytes += static_cast<long long>(blockSize(memory));
        ++g_blocks;
    }
    return memory;
}

void release(void* memory) {
    if (memory && counted()) {
        g_bytes -= static_cast<long long>(blockSize(memory));
        --g_blocks;
    }
    std::free(memory);
}

}  // namespace

void installAllocationCounter() {
    DsAllocHookSet(&allocate, &release);
}

void countAllocations(bool on) {
    g_counting = on;
}

HeapUse heapUse() {
    return HeapUse{g_bytes.load(), g_blocks.load()};
}

}  // namespace bench
